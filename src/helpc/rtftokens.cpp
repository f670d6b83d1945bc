#include "helpc/rtftokens.hpp"

#include <algorithm>
#include <climits>

#include "common/stopbytes.hpp"
#include "platform/ascii.hpp"
#include "platform/blocks.hpp"

namespace helpc {

namespace {

// Where a run of text ends: at a control word, a group, a line end, a tab
// character and a NUL.
using TextStops = StopBytes<'\\', '{', '}', '\r', '\n', '\t', '\0'>;

// Bytes looked at from the start of a token without a refill: a control
// word of kRtfWordMost letters, a sign, ten digits and its blank fit.
constexpr std::size_t kLookAhead = 64;
static_assert(kRtfWordMost + 1 + 10 + 1 < kLookAhead, "a control word is read in one look");
// The largest number of a control word, as RTF writes numbers: 16 bits
// with a sign. Distances of that size are far beyond any page.
constexpr long long kRtfNumberMost = 32767;

// A letter of either case: the case bit set, one compare.
bool isLetter(unsigned char c) { return static_cast<unsigned>((c | 0x20) - 'a') < 26; }

#if defined(TOPICC_BLOCKS)
// The letters from p on in the block at p (16 when all are), by one look.
inline std::size_t lettersInBlock(const char* p) {
    const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(0x20));
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
    const unsigned notLetters = ~static_cast<unsigned>(_mm_movemask_epi8(letters));
    return static_cast<std::size_t>(__builtin_ctz(notLetters));
}
#endif

// The bytes of a token: its kind, then its values.
char* token(Bytes& out, RtfToken kind, std::size_t values) {
    char* p = out.extend(1 + values);
    *p = static_cast<char>(kind);
    return p + 1;
}
template <typename T>
void put(char*& p, T v) {
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}

}  // namespace

RtfTokenizer::RtfTokenizer(DosFile* f) : f_(f) {
    const std::string_view ahead = dosAheadReading(f_);
    base_ = p_ = ahead.data();
    end_ = p_ + ahead.size();
}

RtfTokenizer::~RtfTokenizer() { dosSkip(f_, static_cast<std::size_t>(p_ - base_)); }

// At least n bytes from p_ on, fewer only at the end of the file; false
// when none is left.
bool RtfTokenizer::refill(std::size_t n) {
    dosSkip(f_, static_cast<std::size_t>(p_ - base_));
    dosFillAhead(f_, n);
    const std::string_view ahead = dosAheadReading(f_);
    base_ = p_ = ahead.data();
    end_ = p_ + ahead.size();
    return p_ < end_;
}

void RtfTokenizer::end(Bytes& out, RtfEnd how, long at) {
    char* p = token(out, RtfToken::End, 1 + sizeof(std::int64_t));
    *p++ = static_cast<char>(how);
    put(p, static_cast<std::int64_t>(at));
    ended_ = true;
}

bool RtfTokenizer::fill(Bytes& out) {
    if (ended_) return false;
    if (!begun_) {
        begun_ = true;
        if (!header(out)) {
            end(out, f_->readFailed ? RtfEnd::Unread : RtfEnd::NotRtf, 0);
            return false;
        }
    }
    while (out.size() < Pipe::kPieceBytes) {
        if (!ensure(kLookAhead)) {
            end(out, f_->readFailed ? RtfEnd::Unread : RtfEnd::Cut, offset());
            break;
        }
        const char c = *p_;
        // The two kinds of token most met first, each by a test of its own.
        if (c == '\\') {
            controlWord(out);
            continue;
        }
        if (!TextStops::contains(static_cast<unsigned char>(c))) {
            textRun(out);
            continue;
        }
        switch (c) {
            case '{': {
                char* p = token(out, RtfToken::Open, sizeof(std::int64_t));
                put(p, static_cast<std::int64_t>(offset()));
                ++p_;
                ++depth_;
                break;
            }
            case '}':
                ++p_;
                token(out, RtfToken::Close, 0);
                if (--depth_ == 0) trailing(out);  // the file's first group is closed: the RTF ends
                break;
            case '\r':
                // A line end of its own, or the first of CR LF: one line.
                ++p_;
                if (p_ < end_ && *p_ == '\n') ++p_;
                token(out, RtfToken::LineEnd, 0);
                break;
            case '\n':
                ++p_;
                token(out, RtfToken::LineEnd, 0);
                break;
            case '\t':
                ++p_;
                token(out, RtfToken::Tab, 0);
                break;
            default:
                ++p_;
                token(out, RtfToken::Nul, 0);
                break;
        }
        if (ended_) break;
    }
    // The room behind the bytes that a copy in blocks may read.
    out.extend(kBlock);
    out.cut(out.size() - kBlock);
    return !ended_;
}

// The file starts with "{\rtf", blanks and line ends in front of it allowed.
bool RtfTokenizer::header(Bytes& out) {
    while (ensure(kLookAhead)) {
        const char c = *p_;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (c == '\n') token(out, RtfToken::LineEnd, 0);
            ++p_;
            continue;
        }
        return end_ - p_ >= 5 && std::memcmp(p_, "{\\rtf", 5) == 0;
    }
    return false;
}

void RtfTokenizer::textRun(Bytes& out) {
    const char* p = p_;
    p_ = TextStops::findPadded(p, end_);
    const auto n = static_cast<std::uint32_t>(p_ - p);
    char* to = token(out, RtfToken::Text, sizeof n + n);
    put(to, n);
    std::memcpy(to, p, n);
}

void RtfTokenizer::controlWord(Bytes& out) {
    const char* p = ++p_;  // behind the backslash
    if (p == end_) return;
    const unsigned char first = static_cast<unsigned char>(*p);
    if (!isLetter(first)) {
        p_ = p + 1;
        unsigned char c = first;
        RtfToken kind = RtfToken::Symbol;
        if (c == '\'') {
            // \'hh: the byte of two hexadecimal digits; without them the
            // symbol stands for nothing.
            const int high = end_ - p_ >= 2 ? hexDigitValue(p_[0]) : -1;
            const int low = end_ - p_ >= 2 ? hexDigitValue(p_[1]) : -1;
            if (high >= 0 && low >= 0) {
                p_ += 2;
                c = static_cast<unsigned char>(high * 16 + low);
                kind = RtfToken::Byte;
            }
        } else if (c == '\r' && p_ < end_ && *p_ == '\n') {
            ++p_;  // a backslash and CR LF: one line end
        }
        *token(out, kind, 1) = static_cast<char>(c);
        return;
    }
    // The letters, and the key of the first of them, in one pass; a word
    // of fewer than a block of them in one look.
    std::size_t length = 0;
    std::uint64_t key = 0;
#if defined(TOPICC_BLOCKS)
    if (end_ - p >= static_cast<std::ptrdiff_t>(kBlock)) {
        length = lettersInBlock(p);
        if (length < kBlock) {
            std::memcpy(&key, p, sizeof key);
            if (length < kRtfKeyLetters) key &= (std::uint64_t{1} << (8 * length)) - 1;
        } else {
            length = 0;  // a long word: the general loop reads it
        }
    }
#endif
    if (length == 0) {
        for (; p + length < end_ && isLetter(static_cast<unsigned char>(p[length])); ++length) {
            if (length < kRtfKeyLetters) key |= std::uint64_t{static_cast<unsigned char>(p[length])} << (8 * length);
        }
    }
    // A name of more letters than any word has is no word the reader acts
    // on; its first letters are its name.
    const std::string_view letters(p, std::min(length, kRtfWordMost));
    const RtfWordRow* row = length <= kRtfWordMost ? findRtfWord(letters, key) : nullptr;
    char name[kRtfWordMost];  // kept: the buffer may be refilled behind it
    std::memcpy(name, letters.data(), letters.size());
    p_ = p + length;
    if (length > kRtfWordMost) {
        // No word is that long: the rest of its letters go with it.
        while (ensure(1) && isLetter(static_cast<unsigned char>(*p_))) ++p_;
        ensure(kLookAhead);
    }
    p = p_;
    const bool negative = p + 1 < end_ && *p == '-' && isAsciiDigit(p[1]);
    if (negative) ++p;
    // The digits and their value in one pass; only the first ten count.
    std::size_t digits = 0;
    long long value = 0;
    for (; p < end_ && isAsciiDigit(*p); ++p, ++digits) {
        if (digits < 10) value = value * 10 + (*p - '0');
    }
    if (digits > 0 && p == end_) {
        // A number that runs to the end of what is buffered.
        p_ = p;
        while (ensure(1) && isAsciiDigit(*p_)) {
            if (digits++ < 10) value = value * 10 + (*p_ - '0');
            ++p_;
        }
        p = p_;
    }
    if (p < end_ && *p == ' ') ++p;  // the blank that ends the word
    p_ = p;
    if (negative) value = -value;
    // A number of RTF is a signed 16-bit one; only \bin counts bytes beyond.
    const bool counts = row != nullptr && row->word == RtfWord::Binary;
    const long long most = counts ? INT_MAX : kRtfNumberMost;
    value = std::max(-most - 1, std::min(value, most));
    if (counts) {
        // \binN: N bytes of data, passed over, no token.
        if (digits > 0) skipBinary(static_cast<long>(value));
        return;
    }
    const std::size_t named = row == nullptr ? 1 + letters.size() : 0;
    char* to = token(out, RtfToken::Word, 2 + sizeof(std::int32_t) + named);
    *to++ = static_cast<char>(row == nullptr ? 0 : row - kRtfWords + 1);
    *to++ = digits > 0 ? 1 : 0;
    put(to, static_cast<std::int32_t>(value));
    if (row == nullptr) {
        *to++ = static_cast<char>(letters.size());
        std::memcpy(to, name, letters.size());
    }
}

// What follows the file's last "}": only blanks, line ends and NULs.
void RtfTokenizer::trailing(Bytes& out) {
    while (ensure(1)) {
        const char c = *p_;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0' && c != '\x1a') {
            end(out, RtfEnd::More, offset());
            return;
        }
        if (c == '\n') token(out, RtfToken::LineEnd, 0);
        ++p_;
    }
    end(out, RtfEnd::Closed, offset());
}

void RtfTokenizer::skipBinary(long count) {
    std::size_t left = count > 0 ? static_cast<std::size_t>(count) : 0;
    while (left > 0 && ensure(1)) {
        const std::size_t k = std::min(static_cast<std::size_t>(end_ - p_), left);
        p_ += k;
        left -= k;
    }
}

RtfTokenStream::~RtfTokenStream() {
    if (pipe_ != nullptr) pipe_->giveBack(std::move(piece_));
}

// The next piece of tokens: the tokenizer's next, or the pipe's.
bool RtfTokenStream::refill() {
    bool any;
    if (tokenizer_ != nullptr) {
        piece_.clear();
        if (more_) more_ = tokenizer_->fill(piece_);
        any = !piece_.empty();
    } else {
        pipe_->giveBack(std::move(piece_));
        any = pipe_->take(piece_);
    }
    p_ = piece_.view().data();
    end_ = p_ + piece_.size();
    return any;
}

}  // namespace helpc
