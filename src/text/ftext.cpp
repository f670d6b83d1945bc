#include "text/ftext.hpp"

#include <array>
#include <climits>
#include <cstring>
#include <new>

namespace {

// A page of the given capacity with len 0 and no successor, or none when
// memory runs out (then nothing stays allocated).
TextPage* allocatePage(unsigned size) {
    auto* page = new (std::nothrow) TextPage;
    if (page == nullptr) return nullptr;
    page->data = new (std::nothrow) char[size + 1];
    if (page->data == nullptr) {
        delete page;
        return nullptr;
    }
    page->data[0] = '\0';
    page->size = size;
    return page;
}

void freePage(TextPage* page) {
    delete[] page->data;
    delete page;
}

void releaseChain(TextPage* page) {
    while (page != nullptr) {
        TextPage* next = page->next;
        freePage(page);
        page = next;
    }
}

// ---- widths -------------------------------------------------------------

struct CharWidth {
    char c;
    int units;
};

// The width of every printable character, in width units; a digit is 100.
constexpr CharWidth kWidths[] = {
    {' ', 50},  {'!', 60},  {'"', 80},  {'#', 100}, {'$', 100}, {'%', 169}, {'&', 150}, {'\'', 40},
    {'(', 70},  {')', 70},  {'*', 90},  {'+', 110}, {',', 50},  {'-', 70},  {'.', 50},  {'/', 60},
    {'0', 100}, {'1', 100}, {'2', 100}, {'3', 100}, {'4', 100}, {'5', 100}, {'6', 100}, {'7', 100},
    {'8', 100}, {'9', 100}, {':', 60},  {';', 50},  {'<', 110}, {'=', 110}, {'>', 110}, {'?', 90},
    {'@', 180}, {'A', 140}, {'B', 130}, {'C', 130}, {'D', 140}, {'E', 120}, {'F', 110}, {'G', 140},
    {'H', 140}, {'I', 60},  {'J', 80},  {'K', 140}, {'L', 110}, {'M', 169}, {'N', 140}, {'O', 140},
    {'P', 110}, {'Q', 140}, {'R', 130}, {'S', 110}, {'T', 120}, {'U', 130}, {'V', 130}, {'W', 180},
    {'X', 140}, {'Y', 140}, {'Z', 110}, {'[', 70},  {'\\', 0},  {']', 70},  {'^', 80},  {'_', 100},
    {'`', 60},  {'a', 90},  {'b', 100}, {'c', 90},  {'d', 100}, {'e', 90},  {'f', 60},  {'g', 90},
    {'h', 90},  {'i', 60},  {'j', 60},  {'k', 90},  {'l', 60},  {'m', 140}, {'n', 90},  {'o', 100},
    {'p', 100}, {'q', 100}, {'r', 70},  {'s', 80},  {'t', 50},  {'u', 90},  {'v', 100}, {'w', 150},
    {'x', 90},  {'y', 90},  {'z', 80},  {'{', 100}, {'|', 30},  {'}', 0},   {'~', 110},
};
static_assert(sizeof(kWidths) / sizeof(kWidths[0]) == 95, "one width for each code from 32 to 126");

constexpr bool widthsInCodeOrder() {
    for (std::size_t i = 0; i < 95; ++i) {
        if (static_cast<unsigned char>(kWidths[i].c) != 32 + i) return false;
    }
    return true;
}
static_assert(widthsInCodeOrder(), "the widths are indexed by code minus 32");

// Units: the width table indexed by code minus 32.
constexpr std::array<int, 95> makeUnits() {
    std::array<int, 95> u{};
    for (std::size_t i = 0; i < 95; ++i) u[i] = kWidths[i].units;
    return u;
}
constexpr std::array<int, 95> Units = makeUnits();

// The width of each byte as the measurement counts it: backslash and the
// braces, which become two characters in the RTF, and every character
// outside 32..126 count as much as the tilde, the last entry of Units.
constexpr std::array<int, 256> makeByteWidths() {
    std::array<int, 256> w{};
    for (int c = 0; c < 256; ++c) {
        bool table = c >= 32 && c <= 126 && c != '\\' && c != '{' && c != '}';
        w[static_cast<std::size_t>(c)] = table ? Units[static_cast<std::size_t>(c - 32)] : Units[94];
    }
    return w;
}
constexpr std::array<int, 256> kByteWidth = makeByteWidths();
static_assert(kByteWidth['A'] == 140 && kByteWidth['W'] == 180 && kByteWidth['\\'] == 110 &&
                  kByteWidth['{'] == 110 && kByteWidth['\t'] == 110 && kByteWidth[255] == 110,
              "measurement classes");

// ---- editing --------------------------------------------------------------

// The longest replacement text: its overflow (at most one character shorter)
// must fit in one new page of kEditPageSize.
constexpr std::size_t kMaxReplacement = kEditPageSize + 1;

// The page behind `page` has room for k more characters.
bool successorTakes(const TextPage* page, unsigned k) {
    return page->next != nullptr && page->next->size - page->next->len >= k;
}

// Puts the k characters of `overflow` behind `page`: in front of the
// successor's text when it has the room, else in `spare` (a new page of
// kEditPageSize, which the caller allocated for this case) linked directly
// behind `page`. A page that ends the chain gets the new page even for an
// overflow of none (a replacement one longer than the free room).
void carryOver(HandleEntry& entry, TextPage* page, const char* overflow, unsigned k, TextPage* spare) {
    TextPage* next = page->next;
    if (successorTakes(page, k)) {
        std::memmove(next->data + k, next->data, next->len);
        std::memcpy(next->data, overflow, k);
        next->len += k;
        return;
    }
    std::memcpy(spare->data, overflow, k);
    spare->len = k;
    spare->next = next;
    page->next = spare;
    if (spare->next == nullptr) entry.last = spare;
}

}  // namespace

// Where the search goes on after one occurrence has been handled.
struct TextBuffers::Resume {
    TextPage* page;
    unsigned pos;
};

TextPage* TextBuffers::newPage(unsigned size) {
    if (budget_ != nullptr && !budget_->allowPage()) return nullptr;
    return allocatePage(size);
}

// Replaces the occurrence at position p of page P by s, by the first rule
// that applies, and says where the search resumes; false when memory runs
// out (nothing changed then).
bool TextBuffers::replaceAt(HandleEntry& entry, TextPage* P, unsigned p, std::string_view s, Resume* resume) {
    const unsigned L = static_cast<unsigned>(s.size());
    const unsigned r = P->size - P->len;  // free room
    const unsigned t = P->len - p;        // from the occurrence to the end of the text
    char* d = P->data;

    if (L == 1) {  // substitution
        d[p] = s[0];
        *resume = {P, p + 1};
        return true;
    }
    if (L == 0) {  // deletion: the character that moves to p is examined next
        std::memmove(d + p, d + p + 1, t - 1);
        --P->len;
        *resume = {P, p};
        return true;
    }
    if (L <= r) {  // fits in the free room
        std::memmove(d + p + L, d + p + 1, t - 1);
        std::memcpy(d + p, s.data(), L);
        P->len += L - 1;
        *resume = {P, p + L};
        return true;
    }

    // P overflows by k characters, which go to the next page.
    const unsigned k = L - r - 1;
    TextPage* spare = nullptr;
    if (!successorTakes(P, k)) {
        spare = newPage(kEditPageSize);
        if (spare == nullptr) return false;
    }
    char overflow[kMaxReplacement];
    if (L <= t + r) {
        // The last k characters of P move out; s goes in at p.
        std::memcpy(overflow, d + P->len - k, k);
        std::memmove(d + p + L, d + p + 1, P->len - k - p - 1);
        std::memcpy(d + p, s.data(), L);
        P->len = P->size;
        carryOver(entry, P, overflow, k, spare);
        *resume = {P, p + L};
        return true;
    }
    // s is longer than the place from p to P's capacity: its head fills P,
    // its tail and the text behind the occurrence overflow.
    const unsigned head = t + r;
    std::memcpy(overflow, s.data() + head, L - head);
    std::memcpy(overflow + (L - head), d + p + 1, t - 1);
    std::memcpy(d + p, s.data(), head);
    P->len = P->size;
    carryOver(entry, P, overflow, k, spare);
    *resume = {P->next, L - head};
    return true;
}

// The search of replace and replace_with_out_end; `keepLast` leaves an
// occurrence that is the last character of the last page alone and ends.
int TextBuffers::replaceAll(int h, char c, std::string_view s, bool keepLast) {
    if (s.size() > kMaxReplacement) return -1;
    HandleEntry& entry = handleList[h];
    int count = 0;
    TextPage* page = entry.first;
    unsigned pos = 0;
    while (page != nullptr) {
        const void* hit = pos < page->len ? std::memchr(page->data + pos, c, page->len - pos) : nullptr;
        if (hit == nullptr) {
            page = page->next;
            pos = 0;
            continue;
        }
        unsigned p = static_cast<unsigned>(static_cast<const char*>(hit) - page->data);
        if (keepLast && page->next == nullptr && p + 1 == page->len) break;
        ++count;
        Resume resume{};
        if (!replaceAt(entry, page, p, s, &resume)) return -1;
        page = resume.page;
        pos = resume.pos;
    }
    return count;
}

TextBuffers::TextBuffers(PageBudget* budget) : budget_(budget) {}

TextBuffers::~TextBuffers() {
    for (HandleEntry& entry : handleList) releaseChain(entry.first);
}

int TextBuffers::create() {
    if (initFlag == 0) {
        for (HandleEntry& e : handleList) e = HandleEntry{};
        initFlag = 1;
    }
    for (int h = 0; h < kHandleCount; ++h) {
        if (handleList[h].first != nullptr) continue;
        TextPage* page = newPage(kPageSize);
        if (page == nullptr) return -2;
        handleList[h].first = page;
        handleList[h].last = page;
        return h;
    }
    return -1;
}

int TextBuffers::add(int h, char c) {
    HandleEntry& entry = handleList[h];
    TextPage* last = entry.last;
    if (last->len >= last->size) {
        TextPage* page = newPage(kPageSize);
        if (page == nullptr) return 1;
        last->next = page;
        entry.last = page;
        last = page;
    }
    last->data[last->len++] = c;
    return 0;
}

char* TextBuffers::appendSpace(int h, unsigned* room) {
    HandleEntry& entry = handleList[h];
    TextPage* last = entry.last;
    if (last->len >= last->size) {
        TextPage* page = newPage(kPageSize);
        if (page == nullptr) return nullptr;
        last->next = page;
        entry.last = page;
        last = page;
    }
    *room = last->size - last->len;
    return last->data + last->len;
}

int TextBuffers::addstr(int h, std::string_view s) {
    HandleEntry& entry = handleList[h];
    TextPage* last = entry.last;
    const std::size_t n = s.size();
    const std::size_t r = last->size - last->len;
    if (n <= r) {
        std::memcpy(last->data + last->len, s.data(), n);
        last->len += static_cast<unsigned>(n);
        return 0;
    }
    const std::size_t k = n - r;
    if (k > kPageSize) return 2;
    TextPage* page = newPage(kPageSize);
    if (page == nullptr) return 1;
    std::memcpy(last->data + last->len, s.data(), r);
    last->len = last->size;
    std::memcpy(page->data, s.data() + r, k);
    page->len = static_cast<unsigned>(k);
    last->next = page;
    entry.last = page;
    return 0;
}

int TextBuffers::addftext(int dst, int src) {
    HandleEntry& to = handleList[dst];
    const TextPage* end = handleList[src].last;  // copy no further, even if dst is src
    for (const TextPage* from = handleList[src].first; from != nullptr; from = from->next) {
        TextPage* copy = newPage(from->size);
        if (copy == nullptr) return 1;
        std::memcpy(copy->data, from->data, from->len);
        copy->len = from->len;
        to.last->next = copy;
        to.last = copy;
        if (from == end) break;
    }
    return 0;
}

int TextBuffers::writeText(DosFile* fp, int h) const {
    for (const TextPage* page = handleList[h].first; page != nullptr; page = page->next) {
        if (page->len > 0 && dosWrite(fp, page->data, page->len) != 0) return 1;
    }
    return 0;
}

void TextBuffers::deleteText(int h) {
    HandleEntry& entry = handleList[h];
    releaseChain(entry.first->next);
    entry.first->next = nullptr;
    entry.first->len = 0;
    entry.first->data[0] = '\0';
    entry.last = entry.first;
}

void TextBuffers::deleteAll(int h) {
    HandleEntry& entry = handleList[h];
    releaseChain(entry.first);
    entry = HandleEntry{};
}

int TextBuffers::ftextlen(int h) const {
    // A text of some twelve million wide letters passes what an int holds:
    // the width stops at INT_MAX, as a column stops at its limit anyway.
    long long width = 0;
    for (const TextPage* page = handleList[h].first; page != nullptr && width < INT_MAX; page = page->next) {
        for (unsigned i = 0; i < page->len; ++i) width += kByteWidth[static_cast<unsigned char>(page->data[i])];
    }
    return width < INT_MAX ? static_cast<int>(width) : INT_MAX;
}

int TextBuffers::replace(int h, char c, std::string_view s) { return replaceAll(h, c, s, false); }

int TextBuffers::replace_with_out_end(int h, char c, std::string_view s) {
    if (s.empty()) return 0;  // there is no deletion rule here: nothing to do
    return replaceAll(h, c, s, true);
}

unsigned TextBuffers::charClasses(int h, const std::array<unsigned char, 256>& classes) const {
    unsigned found = 0;
    for (const TextPage* page = handleList[h].first; page != nullptr; page = page->next) {
        const unsigned char* d = reinterpret_cast<const unsigned char*>(page->data);
        for (unsigned i = 0; i < page->len; ++i) found |= classes[d[i]];
    }
    return found;
}

long long lineWidth(std::string_view chars) {
    long long width = 0;
    for (char c : chars) {
        if (c != '\r' && c != '\n') width += kByteWidth[static_cast<unsigned char>(c)];
    }
    return width;
}

void insert(char* dst, const char* src) {
    std::size_t n = std::strlen(src);
    std::size_t m = std::strlen(dst);
    std::memmove(dst + n, dst, m + 1);
    std::memcpy(dst, src, n);
}
