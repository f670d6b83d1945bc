#include "links/links.hpp"

#include <array>
#include <cstring>
#include <string>

#include "common/escapes.hpp"
#include "common/labelchars.hpp"
#include "common/stopbytes.hpp"
#include "common/targets.hpp"
#include "links/pagemap.hpp"
#include "platform/dosdir.hpp"

namespace {

constexpr std::size_t kNameMax = 8;       // characters of a DOS file name
constexpr std::size_t kExtensionMax = 3;  // characters of its extension, behind the dot

// A relative target must begin like a file or directory name, or with "/".
bool isTargetStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
           c == '-' || c == '.';
}

// A DOS path that starts with a drive: one letter and ":", as the host's
// file test takes it.
bool hasDrive(std::string_view dosPath) {
    return dosPath.size() >= 2 && dosPath[1] == ':' &&
           ((dosPath[0] >= 'a' && dosPath[0] <= 'z') || (dosPath[0] >= 'A' && dosPath[0] <= 'Z'));
}

// The path part of a label text ends at its first "#".
template <std::size_t N>
std::size_t pathPartEnd(const Text<N>& labelText) {
    std::size_t hash = labelText.view().find('#');
    return hash == std::string_view::npos ? labelText.size() : hash;
}

// Every piece of the path part between backslashes, the one in front of the
// first backslash included, keeps its first dot and at most three characters
// behind it.
template <std::size_t N>
void cutExtensions(Text<N>& labelText) {
    std::size_t end = pathPartEnd(labelText);
    std::size_t start = 0;
    while (start <= end) {
        std::size_t stop = start;
        while (stop < end && labelText[stop] != '\\') ++stop;
        for (std::size_t i = start; i < stop; ++i) {
            if (labelText[i] != '.') continue;
            std::size_t keep = i + 1 + kExtensionMax;
            if (stop > keep) {
                labelText.erase(keep, stop - keep);
                end -= stop - keep;
                stop = keep;
            }
            break;
        }
        start = stop + 1;
    }
}

// Every component behind a backslash of the path part keeps at most eight
// characters of its name; the text in front of the first backslash (a drive,
// or the first directory of a relative path) is no component.
template <std::size_t N>
void cutNames(Text<N>& labelText) {
    std::size_t end = pathPartEnd(labelText);
    for (std::size_t i = 0; i < end; ++i) {
        if (labelText[i] != '\\') continue;
        std::size_t from = i + 1;
        std::size_t stop = from;
        while (stop < end && labelText[stop] != '.' && labelText[stop] != '\\') ++stop;
        if (stop - from > kNameMax) {
            labelText.erase(from + kNameMax, stop - from - kNameMax);
            end -= stop - from - kNameMax;
        }
    }
}

// The short forms of a host directory entry as a label text holds them: form
// 0 with the extension cut (the piece in front of the first backslash), form
// 1 with the name cut too (every component behind a backslash).
bool shortEntry(std::string_view entry, int form, std::string& out) {
    if (form > 1) return false;
    Text<2 * LabelText::capacity> piece;  // a backslash and a host entry name
    if (!piece.push('\\') || !piece.append(entry)) return false;
    cutExtensions(piece);
    if (form == 1) cutNames(piece);
    out.assign(piece.view().substr(1));
    return true;
}

}  // namespace

Links::Links(const DocumentNames& names, Diagnostics& diag, LinkFileTest linkFileTest, ManualLinks manual)
    : names_(names), diag_(diag), linkFileTest_(linkFileTest), manual_(manual) {}

namespace {

// Appends the text as a topic label carries it.
void appendMapped(LabelText& label, std::string_view text) { label.appendMapped(text, kLabelChar); }

// The characters that the rules of a target read in its fragment, behind
// its first "#": those of a URL ("?", ":") and the path separators ("/",
// "\"). A target in whose fragment they find one is made the plain way,
// and its label is never learnt.
using UrlRules = StopBytes<'?', ':'>;
using PathRules = StopBytes<'/', '\\'>;
using FragmentRules = StopBytes<'?', ':', '/', '\\'>;  // UrlRules and PathRules

// The separators of a label text that the fragment of a learnt link can
// hold: the others are characters of the rules.
constexpr ByteFlags learntSeparatorFlags() {
    ByteFlags flags = labelchars::kSeparatorFlags;
    for (std::size_t c = 0; c < 256; ++c)
        if (FragmentRules::contains(static_cast<unsigned char>(c))) flags[c] = false;
    return flags;
}
constexpr ByteFlags kLearntSeparatorFlags = learntSeparatorFlags();
constexpr auto kLearntSeparatorBytes = bytesOf<countOf(kLearntSeparatorFlags)>(kLearntSeparatorFlags);
using LearntSeparators = StopBytesOf<kLearntSeparatorBytes>;

// appendMapped for the fragment of a target whose label is learnt, which
// lies in a buffer of Links::kTargetRoom bytes from `blocks` on, as learnt
// reads it; true where the fragment needs no escape (needsEscape). Of the
// separators, the fragment holds only the LearntSeparators. A fragment of
// at most a block's characters whose block from its start on lies in that
// buffer, behind a label with a block of room (most fragments), is mapped
// in one look at that block: each of them found at once and put as "_",
// every other byte as it is, as kLabelChar maps them; the block is stored
// behind the label, of which only the fragment counts. The same look finds
// what needs an escape. With no loop, no guess of where a fragment of this
// length ends.
__attribute__((always_inline)) inline bool appendMappedFragment(LabelText& label, std::string_view fragment,
                                                                const char* blocks) {
#if defined(TOPICC_BLOCKS)
    if (fragment.size() <= kBlock && fragment.data() + kBlock <= blocks + Links::kTargetRoom &&
        label.size() + kBlock <= LabelText::capacity) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fragment.data()));
        const __m128i separators = LearntSeparators::stopBytes(bytes);
        const __m128i mapped =
            _mm_or_si128(_mm_and_si128(separators, _mm_set1_epi8('_')), _mm_andnot_si128(separators, bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(label.data() + label.size()), mapped);
        label.appendWritten(fragment.size());
        const unsigned inside = (1u << fragment.size()) - 1;
        return (LabelEscapes::stopMask(fragment.data()) & inside) == 0;
    }
#else
    (void)blocks;
#endif
    appendMapped(label, fragment);
    return !needsEscape(fragment);
}

// Text::sameAs for the names that learnt compares on every link: a name of
// at most two blocks' characters (most) in one look at the first two blocks
// of both buffers, with no loop, only the bytes of the names counting; a
// longer one by sameAs.
template <std::size_t N>
__attribute__((always_inline)) inline bool sameName(const Text<N>& a, const Text<N>& b) {
#if defined(TOPICC_BLOCKS)
    static_assert(Text<N>::kWholeBlocks && N >= 2 * kBlock, "a name's buffer holds two whole blocks");
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n <= 2 * kBlock) {
        const auto same = [&a, &b](std::size_t at) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + at));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + at));
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))));
        };
        const std::uint64_t inside = (std::uint64_t{1} << n) - 1;
        return ((same(0) | same(kBlock) << kBlock) & inside) == inside;
    }
#endif
    return a.sameAs(b);
}

constexpr std::size_t npos = std::string_view::npos;

// What the learnt labels need to know of a target, from one look at it:
// where its first "#" is, and whether the URL rules ("?", ":") find
// anything in front of it, and the URL or the path rules ("/", "\")
// anything behind it.
struct TargetShape {
    std::size_t hash = npos;
    bool urlInFile = false;
    bool rulesInFragment = false;
};

// The target lies in a buffer of at least two whole blocks from `blocks` on
// (a Text of such a capacity), which is looked at a block at a time: in one
// look at a block, where its "#", its URL characters and its path
// separators stand. Behind the first "#", the first rule character
// other than "#" settles the shape. Inline wherever it is called: every anchor
// looks at its target once, and the record of a call would cost as much as
// the look at a short one.
__attribute__((always_inline)) inline TargetShape shapeOf(std::string_view target, const char* blocks) {
    using Hash = StopBytes<'#'>;
    using Url = UrlRules;
    using Separators [[maybe_unused]] = PathRules;
    using Rules = FragmentRules;
    TargetShape shape;
    const char* const start = target.data();
    const char* const end = start + target.size();
#if defined(TOPICC_BLOCKS)
    const char* block = blocks + (start - blocks) / kBlock * kBlock;
    if (end - block <= static_cast<std::ptrdiff_t>(2 * kBlock) && block == blocks) {
        // Most targets lie in the buffer's first two blocks: both are looked
        // at, with no loop whose end the machine would have to guess, and the
        // masks of the two are joined into one; the rules read them as the
        // loop below reads them a block at a time.
        const auto mask = [block](auto stops) {
            return stops.stopMask(block) | stops.stopMask(block + kBlock) << kBlock;
        };
        const unsigned to = static_cast<unsigned>(end - block);
        const unsigned inside = static_cast<unsigned>((std::uint64_t{1} << to) - 1) & (~0u << (start - block));
        const unsigned hashes = mask(Hash{}) & inside;
        const unsigned urls = mask(Url{}) & inside;
        if (hashes == 0) {
            shape.urlInFile = urls != 0;
            return shape;
        }
        const unsigned at = static_cast<unsigned>(__builtin_ctz(hashes));
        const unsigned before = (1u << at) - 1;
        const unsigned behind = inside & ~before & ~(1u << at);
        shape.hash = static_cast<std::size_t>(block + at - start);
        shape.urlInFile = (urls & before) != 0;
        shape.rulesInFragment = (mask(Rules{}) & behind) != 0;
        return shape;
    }
    unsigned inside = kBlockMask << (start - block);  // the bytes in front of the target do not count
    for (; block < end; block += kBlock, inside = kBlockMask) {
        if (end - block < static_cast<std::ptrdiff_t>(kBlock)) inside &= (1u << (end - block)) - 1;
        const unsigned url = Url::stopMask(block) & inside;
        const unsigned rules = url | (Separators::stopMask(block) & inside);
        if (shape.hash != npos) {
            if (rules != 0) {
                shape.rulesInFragment = true;
                return shape;
            }
            continue;
        }
        const unsigned hash = Hash::stopMask(block) & inside;
        if (hash == 0) {
            if (url != 0) shape.urlInFile = true;
            continue;
        }
        const unsigned at = static_cast<unsigned>(__builtin_ctz(hash));
        shape.hash = static_cast<std::size_t>(block + at - start);
        if ((url & ((1u << at) - 1)) != 0) shape.urlInFile = true;
        if ((rules & ~((2u << at) - 1)) != 0) {
            shape.rulesInFragment = true;
            return shape;
        }
    }
    return shape;
#else
    (void)blocks;
    static_assert(!Rules::contains('#'), "the first \"#\" is looked for on its own");
    for (const char* p = start; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (shape.hash == npos) {
            if (Hash::contains(c)) shape.hash = static_cast<std::size_t>(p - start);
            if (Url::contains(c)) shape.urlInFile = true;
        } else if (Rules::contains(c)) {
            shape.rulesInFragment = true;
            return shape;
        }
    }
    return shape;
#endif
}

// "#" and a name in which neither the path rules nor the URL rules find
// anything: a fragment of this document whose label is learnt.
bool learnableFragment(std::string_view target, const TargetShape& shape) {
    return shape.hash == 0 && target.size() >= 2 && !shape.rulesInFragment;
}

// The file part of a target to another file whose label is learnt by its
// file part (Links::FileLabel): no "?" or ":" in it, and behind it nothing
// or a learnable fragment; npos for any other target. The base directory holds
// no "#", so that the first "#" of the label text is the target's.
std::size_t learnableFilePart(std::string_view target, const TargetShape& shape, bool pathHasHash) {
    if (shape.hash == 0 || shape.urlInFile || pathHasHash) return npos;
    if (shape.hash == npos) return target.size();
    if (shape.hash + 1 == target.size() || shape.rulesInFragment) return npos;
    return shape.hash;
}

}  // namespace

inline void Links::followDocument() {
    if (!names_.path.sameAs(learntPath_) || !names_.name.sameAs(learntName_) ||
        !names_.HeadLabel.sameAs(learntHead_))
        forgetLearnt();
}

void Links::forgetLearnt() {
    learntPath_.assign(names_.path.view());
    learntPathHasHash_ = names_.path.view().find('#') != std::string_view::npos;
    learntName_.assign(names_.name.view());
    learntNameHasHash_ = names_.name.view().find('#') != std::string_view::npos;
    learntHead_.assign(names_.HeadLabel.view());
    anchorLabel_.known = false;
    fileLabels_.clear();
    ownFile_ = kNoFile;
}

namespace {

// Eight and four bytes from p on, as a number.
std::uint64_t wordAt(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}
std::uint64_t halfAt(const char* p) {
    std::uint32_t half;
    std::memcpy(&half, p, sizeof half);
    return half;
}
// The hash of a file part: its bytes, eight at a time, mixed by a multiply.
// The last word is the one that ends with the part (it may overlap the one
// in front of it), and a part shorter than a word is read in two halves
// that may overlap, so that no byte outside the part is read and the tail
// costs no loop.
inline std::uint32_t hashOf(std::string_view key) {
    constexpr std::uint64_t kMix = 0x9e3779b97f4a7c15u;
    const char* const p = key.data();
    const std::size_t n = key.size();
    std::uint64_t h = n * kMix;
    std::uint64_t last;
    if (n > 8 && n <= 16) {
        // Most file parts: the loop below, run once.
        h = (h ^ wordAt(p)) * kMix;
        h ^= h >> 29;
        last = wordAt(p + n - 8);
    } else if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            h = (h ^ wordAt(p + i)) * kMix;
            h ^= h >> 29;
        }
        last = wordAt(p + n - 8);
    } else if (n >= 4) {
        last = halfAt(p) | halfAt(p + n - 4) << 32;
    } else if (n > 0) {
        const auto byteAt = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
        last = byteAt(0) | byteAt(n / 2) << 8 | byteAt(n - 1) << 16;
    } else {
        last = 0;
    }
    h = (h ^ last) * kMix;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Whether the file parts are the same, read as hashOf reads them: a word
// at a time, the last word the one that ends with the parts.
__attribute__((always_inline)) inline bool sameFilePart(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* const p = a.data();
    const char* const q = b.data();
    if (n > 8 && n <= 16) return ((wordAt(p) ^ wordAt(q)) | (wordAt(p + n - 8) ^ wordAt(q + n - 8))) == 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (wordAt(p + i) != wordAt(q + i)) return false;
        }
        return wordAt(p + n - 8) == wordAt(q + n - 8);
    }
    if (n >= 4) return halfAt(p) == halfAt(q) && halfAt(p + n - 4) == halfAt(q + n - 4);
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != q[i]) return false;
    }
    return true;
}

}  // namespace

// The slot of the file part: where it stands, or the free slot where it
// would stand. Never called on a table without slots.
__attribute__((always_inline)) inline std::size_t Links::LearntFiles::slotOf(std::string_view filePart,
                                                                           std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& s = slots_[slot];
        if (s.file == 0 || (s.hash == hash && sameFilePart(files_[s.file - 1].filePart, filePart))) return slot;
    }
}

__attribute__((always_inline)) inline const Links::FileLabel* Links::LearntFiles::find(
    std::string_view filePart) const {
    if (files_.empty()) return nullptr;
    const Slot& s = slots_[slotOf(filePart, hashOf(filePart))];
    return s.file == 0 ? nullptr : &files_[s.file - 1];
}

std::size_t Links::LearntFiles::add(FileLabel file) {
    if (2 * (files_.size() + 1) > slots_.size()) {
        // The slots double, and every file takes its slot anew.
        slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), Slot{});
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const std::uint32_t hash = hashOf(files_[i].filePart);
            slots_[slotOf(files_[i].filePart, hash)] = Slot{hash, static_cast<std::uint32_t>(i + 1)};
        }
    }
    const std::uint32_t hash = hashOf(file.filePart);
    const std::size_t slot = slotOf(file.filePart, hash);
    files_.push_back(std::move(file));
    slots_[slot] = Slot{hash, static_cast<std::uint32_t>(files_.size())};
    return files_.size() - 1;
}

void Links::LearntFiles::clear() {
    files_.clear();
    slots_.clear();
}

// A link whose label is learnt, where the label text it makes fits: a
// fragment of this document, the label and the mapped fragment; a link to
// a learnt file, the label of the file and the fragment mapped behind it,
// or the mapped "#" and the head label where there is no fragment (which
// must fit too), or that the file does not exist. -1 when it must be made
// the plain way. The label needs no escape where what it was made of needs none.
// Inline in learntLink, the road of most anchors.
__attribute__((always_inline)) inline int Links::learnt(std::string_view target, const char* blocks, LabelText& out,
                                                         bool& escapeFree) {
    const TargetShape shape = shapeOf(target, blocks);
    if (learnableFragment(target, shape)) {
        // The name goes in front of the target as URL2relURL puts it there:
        // the label is that of a link to the document's own file by its
        // name. (A link into a document that does not exist is made the
        // plain way, whose warning shows the target with the name.)
        if (learntNameHasHash_ || !sameName(names_.name, learntName_) ||
            names_.path.size() + names_.name.size() + target.size() > LabelText::capacity)
            return -1;
        if (ownFile_ == kNoFile) return -1;
        const FileLabel& own = fileLabels_.file(ownFile_);
        if (own.result != 0) return -1;
        out.assignBlocks(own.label);
        out.truncate(own.prefixSize);
        const bool freePiece = appendMappedFragment(out, target, blocks);
        escapeFree = own.escapeFree && freePiece;
        return 0;
    }
    const std::size_t filePart = learnableFilePart(target, shape, learntPathHasHash_);
    if (filePart == npos || names_.path.size() + target.size() > LabelText::capacity) return -1;
    // The two kinds of link to a file take roads of their own from the
    // shape's one test on: a whole target names the file's first topic.
    const bool top = shape.hash == npos;
    if (top) {
        const FileLabel* file = fileLabels_.find(target);
        if (file == nullptr) return -1;
        if (file->result != 0) return file->result;
        if (!file->topFits || !sameName(names_.HeadLabel, learntHead_)) return -1;
        out.assignBlocks(file->label);
        escapeFree = file->escapeFree;
        return 0;
    }
    const FileLabel* file = fileLabels_.find(target.substr(0, filePart));
    if (file == nullptr) return -1;
    if (file->result != 0) return file->result;
    out.assignBlocks(file->label);
    out.truncate(file->prefixSize);
    const bool freePiece = appendMappedFragment(out, target.substr(filePart), blocks);
    escapeFree = file->escapeFree && freePiece;
    return 0;
}

// The labels of other files depend on the base directory alone, the label
// of a fragment alone also on the document's name, and that of a file's
// first topic also on the head label: learnt compares each name where a
// label depends on it, and a name that changed leaves the link to url2rlf,
// which forgets what was learnt for the old names.
int Links::learntLink(std::string_view target, const char* blocks, LabelText& out, bool& escapeFree) {
    if (!kFastRoads || !names_.path.sameAs(learntPath_)) return -1;
    return learnt(target, blocks, out, escapeFree);
}

// What the plain way made of a link to a file whose label can be learnt:
// the label in front of the mapped "#" of its fragment or head label.
void Links::learnFileLink(std::string_view target, std::size_t filePart, const LabelText& out, int result) {
    constexpr std::size_t kFilesRemembered = 4096;
    if (filePart == npos || fileLabels_.size() >= kFilesRemembered || (result != 0 && result != 2)) return;
    const std::string_view key = target.substr(0, filePart);
    if (fileLabels_.find(key) != nullptr) return;  // learnt, and this link's label did not fit
    FileLabel file;
    file.filePart.assign(key);
    file.result = result;
    if (result == 0) {
        const std::size_t tail = filePart == target.size() ? 1 + names_.HeadLabel.size() : target.size() - filePart;
        file.prefixSize = out.size() - tail;
        file.label.assign(out.view().substr(0, file.prefixSize));
        file.topFits = file.prefixSize + 1 + names_.HeadLabel.size() <= LabelText::capacity;
        if (file.topFits) {
            appendMapped(file.label, "#");
            appendMapped(file.label, names_.HeadLabel.view());
        }
        file.escapeFree = !needsEscape(file.label);
    }
    const std::size_t number = fileLabels_.add(std::move(file));
    if (key == names_.name.view()) ownFile_ = number;
}

// The label of an anchor was made the plain way and ends in the mapped "#"
// and name of mappedTail characters; a document name with a "#" of its own
// learns nothing.
void Links::learn(OwnLabel& own, const LabelText& label, std::size_t mappedTail) {
    if (names_.path.view().find('#') != std::string_view::npos || names_.name.view().find('#') != std::string_view::npos)
        return;
    own.prefix.assign(label.view().substr(0, label.size() - mappedTail));
    own.escapeFree = !needsEscape(own.prefix);
    own.known = true;
}

void Links::label2rlf(std::string_view anchor, LabelText& out) {
    if (manual_.map != nullptr) {
        manual_.map->label(manual_.page, anchor, out);
        return;
    }
    const std::size_t uncut = names_.path.size() + names_.name.size() + 1 + anchor.size();
    followDocument();
    if (kFastRoads && anchorLabel_.known && uncut <= 2 * LabelText::capacity &&
        anchorLabel_.prefix.size() + 1 + anchor.size() <= LabelText::capacity) {
        out.assignBlocks(anchorLabel_.prefix);
        appendMapped(out, "#");
        appendMapped(out, anchor);
        return;
    }
    // Its file names get the shortening that link targets get, so that the
    // long names of host files give the labels that links to them give; 8.3
    // names stay as they are. The text is shortened in full and then cut at
    // the label's capacity, with a warning: two anchors whose labels differ
    // only beyond it get one label.
    Text<2 * LabelText::capacity> labelText(names_.path.view());
    labelText.appendCut(names_.name.view());
    labelText.appendCut("#");
    labelText.appendCut(anchor);
    cutExtensions(labelText);
    cutNames(labelText);
    path2rlf(labelText.view().substr(0, LabelText::capacity), out);
    if (!anchorLabel_.known && uncut <= 2 * LabelText::capacity && labelText.size() <= LabelText::capacity) {
        learn(anchorLabel_, out, 1 + anchor.size());
    }
    if (labelText.size() > LabelText::capacity) {
        static_assert(LabelText::capacity == 255, "the warning names the capacity");
        constexpr std::string_view kCut = "topic label cut to 255 characters: ";
        Text<kCut.size() + LabelText::capacity + 1> message(kCut);
        message.append(out.view());
        diag_.warning(message);
    }
}

int Links::url2rlf(LabelText& target, LabelText& out) {
    if (manual_.map != nullptr) return manualLink(target, out);
    followDocument();
    if constexpr (!kFastRoads) return resolve(target, out);
    bool escapeFree = false;
    const int known = learnt(target, target.data(), out, escapeFree);
    if (known >= 0) {
        if (target[0] == '#') target.insert(0, names_.name.view());  // a fragment alone, as the plain way does
        return known;
    }
    const TargetShape shape = shapeOf(target, target.data());
    if (learnableFragment(target, shape)) {
        // Resolved as a link to the document's own file by its name, which
        // the rules put in front of the fragment.
        const int result = resolve(target, out);
        if (!learntNameHasHash_ && !learntPathHasHash_ && target.view().substr(0, names_.name.size()) == names_.name.view())
            learnFileLink(target, names_.name.size(), out, result);
        return result;
    }
    // The plain way leaves a target to another file as it was written (it
    // has no scheme, and is no fragment alone), and learns its label.
    const std::size_t filePart = learnableFilePart(target, shape, learntPathHasHash_);
    const int result = resolve(target, out);
    learnFileLink(target, filePart, out, result);
    return result;
}

// A link of a manual's page, by what the page map says it reaches: a page
// (its top where it lacks the fragment, as a browser goes there, with a
// warning), a file below the root that is no page, or a file outside.
int Links::manualLink(const LabelText& target, LabelText& out) {
    const PageTarget reached = manual_.map->resolve(manual_.page, target);
    PageTally* const tally = manual_.tally;
    switch (reached.kind) {
        case PageLink::MissingFragment: {
            constexpr std::string_view kMissing = kFragmentNotFound;
            Text<kMissing.size() + LabelText::capacity + 1> message(kMissing);
            message.appendCut(target.view());
            diag_.warning(message);
            manual_.map->label(reached.page, names_.HeadLabel, out);
            break;
        }
        case PageLink::Page:
            manual_.map->label(reached.page, reached.fragment.empty() ? names_.HeadLabel.view() : reached.fragment, out);
            break;
        case PageLink::Missing:
            if (tally != nullptr) tally->missing.push_back(PageTally::Missing{reached.path, diag_.line()});
            return 2;
        case PageLink::Outside:
            if (tally != nullptr) ++tally->leaving;
            return kLinkLeavesManual;
    }
    if (tally != nullptr) tally->jumps.push_back(PageTally::Jump{reached.page, diag_.line()});
    return 0;
}

// url2rlf the plain way: every rule on the whole target.
int Links::resolve(LabelText& target, LabelText& out) {
    if (URL2relURL(target) != 0) return 1;
    LabelText dosTarget;
    url2path(target, dosTarget);
    // A leading current-directory step names the directory that path names
    // already; it goes before path is put in front. The target itself keeps
    // it, so that a warning shows the target as written.
    while (dosTarget.size() >= 2 && dosTarget[0] == '.' && dosTarget[1] == '\\') dosTarget.erase(0, 2);
    // A base directory and target that do not fit the label text make the
    // link undefined: a cut text would name another file.
    LabelText labelText(names_.path.view());
    if (!labelText.append(dosTarget)) return 1;
    if (normPATH(labelText) != 0) return 1;
    cut_long_ext(labelText);
    cut_long_name(labelText);
    if (testFile(labelText) != 0) return 2;
    // A link without a fragment, or with an empty one ("x.htm#", "#"), goes
    // to the file's first topic, as a browser goes to the top of the page.
    const std::size_t hash = labelText.view().find('#');
    if (hash == std::string_view::npos || hash + 1 == labelText.size()) {
        const std::size_t sign = hash == std::string_view::npos ? 1 : 0;
        const std::string_view headLabel = names_.HeadLabel;
        if (headLabel.size() + sign > LabelText::capacity - labelText.size()) return 1;
        if (sign != 0) labelText.push('#');
        labelText.append(headLabel);
    }
    path2rlf(labelText, out);
    return 0;
}

int Links::testFile(const LabelText& labelText) {
    // Enough for the files of any help project; a document that names more
    // keeps its memory bounded and tests the others each time.
    constexpr std::size_t kFilesRemembered = 4096;
    fileKey_.assign(labelText.view().substr(0, pathPartEnd(labelText)));
    const auto known = fileAnswers_.find(fileKey_);
    if (known != fileAnswers_.end()) return known->second;
    const int answer = linkFileTest_(labelText);
    if (fileAnswers_.size() < kFilesRemembered) fileAnswers_.emplace(fileKey_, answer);
    return answer;
}

void path2rlf(std::string_view labelText, LabelText& out) {
    // Made in a buffer of its own: labelText may be a view into out.
    char label[LabelText::capacity];
    const std::size_t n = labelText.size() < sizeof label ? labelText.size() : sizeof label;
    for (std::size_t i = 0; i < n; ++i) label[i] = kLabelChar[static_cast<unsigned char>(labelText[i])];
    out.assign(std::string_view(label, n));
}

// target -> scheme ":" "//" host "/" path | ["/"] path | "#" fragment, with no "?"
int Links::URL2relURL(LabelText& target) const {
    std::string_view t = target.view();
    if (t.find('?') != std::string_view::npos) return 1;
    if (t.find(':') != std::string_view::npos) {
        // scheme://host/path: the path from the root stays.
        std::size_t first = t.find('/');
        if (first == std::string_view::npos) return 1;
        std::size_t second = t.find('/', first + 1);
        if (second == std::string_view::npos) return 1;
        std::size_t third = t.find('/', second + 1);
        if (third == std::string_view::npos || third + 1 >= t.size()) return 1;
        target.erase(0, third);
    }
    // A fragment alone names the current document.
    if (!target.empty() && target[0] == '#' && !target.insert(0, names_.name.view())) return 1;
    if (target.empty() || !isTargetStart(target[0])) return 1;
    return 0;
}

void url2path(std::string_view target, LabelText& out) {
    // Made in a buffer of its own: target may be a view into out.
    char dosPath[LabelText::capacity];
    const std::size_t n = target.size() < sizeof dosPath ? target.size() : sizeof dosPath;
    for (std::size_t i = 0; i < n; ++i) dosPath[i] = target[i] == '/' ? '\\' : target[i];
    out.assign(std::string_view(dosPath, n));
}

int normPATH(LabelText& dosPath) {
    // A doubled backslash starts the path anew: a root-relative target
    // replaces the whole base directory, drive included.
    for (std::size_t at; (at = dosPath.view().find("\\\\")) != std::string_view::npos;) dosPath.erase(0, at + 1);
    // A current-directory step leaves one backslash.
    for (std::size_t at; (at = dosPath.view().find("\\.\\")) != std::string_view::npos;) dosPath.erase(at + 1, 2);
    // A parent step takes the directory in front of it along, also the one
    // that starts the text (sub\..\x.htm, a document in a subdirectory
    // converted from the directory above, links to x.htm). One with no
    // directory in front of it, or only a drive or another parent step, is
    // left as undefined. A current-directory step that starts the text (a
    // path of ".", or ".\sub" climbed out of) is no directory: it goes, and
    // the parent step stays, as it stands in the text from then on.
    for (std::size_t at; (at = dosPath.view().find("\\..\\")) != std::string_view::npos;) {
        if (at == 0) return 1;
        std::size_t before = dosPath.view().rfind('\\', at - 1);
        if (before == std::string_view::npos) {
            const std::size_t drive = hasDrive(dosPath.view()) ? 2 : 0;
            const std::string_view folder = dosPath.view().substr(drive, at - drive);
            if (folder.empty() || folder == "..") return 1;
            dosPath.erase(drive, folder == "." ? 2 : at + 4 - drive);
            continue;
        }
        dosPath.erase(before, at + 3 - before);
    }
    return 0;
}

void cut_long_ext(LabelText& labelText) { cutExtensions(labelText); }

void cut_long_name(LabelText& labelText) { cutNames(labelText); }

int exist(const LabelText& labelText) {
    LabelText file(labelText.view().substr(0, pathPartEnd(labelText)));
    return dosFindFile(file.view(), shortEntry) ? 0 : 1;
}
