#include "html5/encoding.hpp"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

#include "html5/ansi.hpp"
#include "platform/ascii.hpp"

namespace html5 {

namespace {

constexpr std::size_t kPrescanBytes = 1024;  // how far a charset declaration is looked for
constexpr char32_t kReplacement = 0xFFFD;
// An undeclared document stays UTF-8 with a stray byte that is no UTF-8 for
// every this many valid sequences of it: a windows-1252 text has few byte
// pairs that UTF-8 would take, and many that it would not.
constexpr std::size_t kStrayBytesAmong = 4;

std::string lowerTrimmed(std::string_view s) {
    while (!s.empty() && isHtmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isHtmlSpace(s.back())) s.remove_suffix(1);
    std::string out;
    out.reserve(s.size());
    for (char c : s) out.push_back(lowerAscii(c));
    return out;
}

// The encodings of the web, by their names in lower case, and the decoder
// of each: iconv's name for it, or none for the ones decoded here (UTF-8,
// windows-1252, UTF-16, the replacement encoding). Only these are obeyed:
// a label of any other character set, even one that iconv knows (UTF-32,
// UTF-7, EBCDIC), is no encoding of a web page.
struct WebEncoding {
    std::string_view name;
    const char* decoder;  // null: decoded here
};
constexpr WebEncoding kWebEncodings[] = {
    {"utf-8", nullptr},          {"ibm866", "IBM866"},          {"iso-8859-2", "ISO-8859-2"},
    {"iso-8859-3", "ISO-8859-3"}, {"iso-8859-4", "ISO-8859-4"}, {"iso-8859-5", "ISO-8859-5"},
    {"iso-8859-6", "ISO-8859-6"}, {"iso-8859-7", "ISO-8859-7"}, {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-i", "ISO-8859-8"}, {"iso-8859-10", "ISO-8859-10"}, {"iso-8859-13", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"}, {"iso-8859-15", "ISO-8859-15"}, {"iso-8859-16", "ISO-8859-16"},
    {"koi8-r", "KOI8-R"},        {"koi8-u", "KOI8-RU"},          {"macintosh", "MACINTOSH"},
    {"windows-874", "CP874"},    {"windows-1250", "CP1250"},     {"windows-1251", "CP1251"},
    {"windows-1252", nullptr},   {"windows-1253", "CP1253"},     {"windows-1254", "CP1254"},
    {"windows-1255", "CP1255"},  {"windows-1256", "CP1256"},     {"windows-1257", "CP1257"},
    {"windows-1258", "CP1258"},  {"x-mac-cyrillic", "MAC-CYRILLIC"}, {"gbk", "GB18030"},
    {"gb18030", "GB18030"},      {"big5", "BIG5-HKSCS"},         {"euc-jp", "EUC-JP"},
    {"iso-2022-jp", "ISO-2022-JP"}, {"shift_jis", "CP932"},      {"euc-kr", "CP949"},
    {"replacement", nullptr},    {"utf-16be", nullptr},          {"utf-16le", nullptr},
    {"x-user-defined", nullptr},
};

// Every label of the web's encodings, with the encoding it names.
struct WebLabel {
    std::string_view label;
    std::string_view encoding;
};
constexpr WebLabel kWebLabels[] = {
    {"unicode-1-1-utf-8", "utf-8"}, {"unicode11utf8", "utf-8"}, {"unicode20utf8", "utf-8"}, {"utf-8", "utf-8"},
    {"utf8", "utf-8"}, {"x-unicode20utf8", "utf-8"},
    {"866", "ibm866"}, {"cp866", "ibm866"}, {"csibm866", "ibm866"}, {"ibm866", "ibm866"},
    {"csisolatin2", "iso-8859-2"}, {"iso-8859-2", "iso-8859-2"}, {"iso-ir-101", "iso-8859-2"},
    {"iso8859-2", "iso-8859-2"}, {"iso88592", "iso-8859-2"}, {"iso_8859-2", "iso-8859-2"},
    {"iso_8859-2:1987", "iso-8859-2"}, {"l2", "iso-8859-2"}, {"latin2", "iso-8859-2"},
    {"csisolatin3", "iso-8859-3"}, {"iso-8859-3", "iso-8859-3"}, {"iso-ir-109", "iso-8859-3"},
    {"iso8859-3", "iso-8859-3"}, {"iso88593", "iso-8859-3"}, {"iso_8859-3", "iso-8859-3"},
    {"iso_8859-3:1988", "iso-8859-3"}, {"l3", "iso-8859-3"}, {"latin3", "iso-8859-3"},
    {"csisolatin4", "iso-8859-4"}, {"iso-8859-4", "iso-8859-4"}, {"iso-ir-110", "iso-8859-4"},
    {"iso8859-4", "iso-8859-4"}, {"iso88594", "iso-8859-4"}, {"iso_8859-4", "iso-8859-4"},
    {"iso_8859-4:1988", "iso-8859-4"}, {"l4", "iso-8859-4"}, {"latin4", "iso-8859-4"},
    {"csisolatincyrillic", "iso-8859-5"}, {"cyrillic", "iso-8859-5"}, {"iso-8859-5", "iso-8859-5"},
    {"iso-ir-144", "iso-8859-5"}, {"iso8859-5", "iso-8859-5"}, {"iso88595", "iso-8859-5"},
    {"iso_8859-5", "iso-8859-5"}, {"iso_8859-5:1988", "iso-8859-5"},
    {"arabic", "iso-8859-6"}, {"asmo-708", "iso-8859-6"}, {"csiso88596e", "iso-8859-6"},
    {"csiso88596i", "iso-8859-6"}, {"csisolatinarabic", "iso-8859-6"}, {"ecma-114", "iso-8859-6"},
    {"iso-8859-6", "iso-8859-6"}, {"iso-8859-6-e", "iso-8859-6"}, {"iso-8859-6-i", "iso-8859-6"},
    {"iso-ir-127", "iso-8859-6"}, {"iso8859-6", "iso-8859-6"}, {"iso88596", "iso-8859-6"},
    {"iso_8859-6", "iso-8859-6"}, {"iso_8859-6:1987", "iso-8859-6"},
    {"csisolatingreek", "iso-8859-7"}, {"ecma-118", "iso-8859-7"}, {"elot_928", "iso-8859-7"},
    {"greek", "iso-8859-7"}, {"greek8", "iso-8859-7"}, {"iso-8859-7", "iso-8859-7"}, {"iso-ir-126", "iso-8859-7"},
    {"iso8859-7", "iso-8859-7"}, {"iso88597", "iso-8859-7"}, {"iso_8859-7", "iso-8859-7"},
    {"iso_8859-7:1987", "iso-8859-7"}, {"sun_eu_greek", "iso-8859-7"},
    {"csiso88598e", "iso-8859-8"}, {"csisolatinhebrew", "iso-8859-8"}, {"hebrew", "iso-8859-8"},
    {"iso-8859-8", "iso-8859-8"}, {"iso-8859-8-e", "iso-8859-8"}, {"iso-ir-138", "iso-8859-8"},
    {"iso8859-8", "iso-8859-8"}, {"iso88598", "iso-8859-8"}, {"iso_8859-8", "iso-8859-8"},
    {"iso_8859-8:1988", "iso-8859-8"}, {"visual", "iso-8859-8"},
    {"csiso88598i", "iso-8859-8-i"}, {"iso-8859-8-i", "iso-8859-8-i"}, {"logical", "iso-8859-8-i"},
    {"csisolatin6", "iso-8859-10"}, {"iso-8859-10", "iso-8859-10"}, {"iso-ir-157", "iso-8859-10"},
    {"iso8859-10", "iso-8859-10"}, {"iso885910", "iso-8859-10"}, {"l6", "iso-8859-10"}, {"latin6", "iso-8859-10"},
    {"iso-8859-13", "iso-8859-13"}, {"iso8859-13", "iso-8859-13"}, {"iso885913", "iso-8859-13"},
    {"iso-8859-14", "iso-8859-14"}, {"iso8859-14", "iso-8859-14"}, {"iso885914", "iso-8859-14"},
    {"csisolatin9", "iso-8859-15"}, {"iso-8859-15", "iso-8859-15"}, {"iso8859-15", "iso-8859-15"},
    {"iso885915", "iso-8859-15"}, {"iso_8859-15", "iso-8859-15"}, {"l9", "iso-8859-15"},
    {"iso-8859-16", "iso-8859-16"},
    {"cskoi8r", "koi8-r"}, {"koi", "koi8-r"}, {"koi8", "koi8-r"}, {"koi8-r", "koi8-r"}, {"koi8_r", "koi8-r"},
    {"koi8-ru", "koi8-u"}, {"koi8-u", "koi8-u"},
    {"csmacintosh", "macintosh"}, {"mac", "macintosh"}, {"macintosh", "macintosh"}, {"x-mac-roman", "macintosh"},
    {"dos-874", "windows-874"}, {"iso-8859-11", "windows-874"}, {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"}, {"tis-620", "windows-874"}, {"windows-874", "windows-874"},
    {"cp1250", "windows-1250"}, {"windows-1250", "windows-1250"}, {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"}, {"windows-1251", "windows-1251"}, {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"}, {"ascii", "windows-1252"}, {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"}, {"csisolatin1", "windows-1252"}, {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"}, {"iso-ir-100", "windows-1252"}, {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"}, {"iso_8859-1", "windows-1252"}, {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"}, {"latin1", "windows-1252"}, {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"}, {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"}, {"windows-1253", "windows-1253"}, {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"}, {"csisolatin5", "windows-1254"}, {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"}, {"iso8859-9", "windows-1254"}, {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"}, {"iso_8859-9:1989", "windows-1254"}, {"l5", "windows-1254"},
    {"latin5", "windows-1254"}, {"windows-1254", "windows-1254"}, {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"}, {"windows-1255", "windows-1255"}, {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"}, {"windows-1256", "windows-1256"}, {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"}, {"windows-1257", "windows-1257"}, {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"}, {"windows-1258", "windows-1258"}, {"x-cp1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"}, {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"chinese", "gbk"}, {"csgb2312", "gbk"}, {"csiso58gb231280", "gbk"}, {"gb2312", "gbk"}, {"gb_2312", "gbk"},
    {"gb_2312-80", "gbk"}, {"gbk", "gbk"}, {"iso-ir-58", "gbk"}, {"x-gbk", "gbk"},
    {"gb18030", "gb18030"},
    {"big5", "big5"}, {"big5-hkscs", "big5"}, {"cn-big5", "big5"}, {"csbig5", "big5"}, {"x-x-big5", "big5"},
    {"cseucpkdfmtjapanese", "euc-jp"}, {"euc-jp", "euc-jp"}, {"x-euc-jp", "euc-jp"},
    {"csiso2022jp", "iso-2022-jp"}, {"iso-2022-jp", "iso-2022-jp"},
    {"csshiftjis", "shift_jis"}, {"ms932", "shift_jis"}, {"ms_kanji", "shift_jis"}, {"shift-jis", "shift_jis"},
    {"shift_jis", "shift_jis"}, {"sjis", "shift_jis"}, {"windows-31j", "shift_jis"}, {"x-sjis", "shift_jis"},
    {"cseuckr", "euc-kr"}, {"csksc56011987", "euc-kr"}, {"euc-kr", "euc-kr"}, {"iso-ir-149", "euc-kr"},
    {"korean", "euc-kr"}, {"ks_c_5601-1987", "euc-kr"}, {"ks_c_5601-1989", "euc-kr"}, {"ksc5601", "euc-kr"},
    {"ksc_5601", "euc-kr"}, {"windows-949", "euc-kr"},
    {"csiso2022kr", "replacement"}, {"hz-gb-2312", "replacement"}, {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"}, {"iso-2022-kr", "replacement"}, {"replacement", "replacement"},
    {"unicodefffe", "utf-16be"}, {"utf-16be", "utf-16be"},
    {"csunicode", "utf-16le"}, {"iso-10646-ucs-2", "utf-16le"}, {"ucs-2", "utf-16le"}, {"unicode", "utf-16le"},
    {"unicodefeff", "utf-16le"}, {"utf-16", "utf-16le"}, {"utf-16le", "utf-16le"},
    {"x-user-defined", "x-user-defined"},
};

constexpr bool namesWebEncodings() {
    for (const WebLabel& l : kWebLabels) {
        bool found = false;
        for (const WebEncoding& e : kWebEncodings) found = found || e.name == l.encoding;
        if (!found) return false;
    }
    return true;
}
static_assert(namesWebEncodings(), "every label names an encoding of the table");

const WebEncoding* webEncoding(std::string_view name) {
    for (const WebEncoding& e : kWebEncodings)
        if (e.name == name) return &e;
    return nullptr;
}

// The attributes of one tag as the prescan reads them.
struct MetaAttributes {
    std::string httpEquiv;
    std::string content;
    std::string charset;
    bool hasCharset = false;
};

// Reads one attribute at `at`; false at the end of the tag (then `at` is
// behind its ">") or of the bytes.
bool readAttribute(std::string_view s, std::size_t& at, std::string& name, std::string& value) {
    name.clear();
    value.clear();
    while (at < s.size() && (isHtmlSpace(s[at]) || s[at] == '/')) ++at;
    if (at >= s.size()) return false;
    if (s[at] == '>') {
        ++at;
        return false;
    }
    while (at < s.size()) {
        char c = s[at];
        if (c == '=' && !name.empty()) break;
        if (isHtmlSpace(c) || c == '/' || c == '>') break;
        name.push_back(lowerAscii(c));
        ++at;
    }
    while (at < s.size() && isHtmlSpace(s[at])) ++at;
    if (at >= s.size() || s[at] != '=') return true;
    ++at;
    while (at < s.size() && isHtmlSpace(s[at])) ++at;
    if (at >= s.size()) return true;
    if (s[at] == '"' || s[at] == '\'') {
        char quote = s[at++];
        while (at < s.size() && s[at] != quote) value.push_back(lowerAscii(s[at++]));
        if (at < s.size()) ++at;
        return true;
    }
    while (at < s.size() && !isHtmlSpace(s[at]) && s[at] != '>') value.push_back(lowerAscii(s[at++]));
    return true;
}

// The charset named in a content type such as "text/html; charset=utf-8".
std::string charsetOfContent(std::string_view content) {
    std::size_t at = 0;
    while ((at = content.find("charset", at)) != std::string_view::npos) {
        at += 7;
        std::size_t i = at;
        while (i < content.size() && isHtmlSpace(content[i])) ++i;
        if (i >= content.size() || content[i] != '=') continue;
        ++i;
        while (i < content.size() && isHtmlSpace(content[i])) ++i;
        if (i >= content.size()) return {};
        if (content[i] == '"' || content[i] == '\'') {
            char quote = content[i++];
            std::size_t end = content.find(quote, i);
            if (end == std::string_view::npos) return {};
            return std::string(content.substr(i, end - i));
        }
        std::size_t end = i;
        while (end < content.size() && !isHtmlSpace(content[end]) && content[end] != ';') ++end;
        return std::string(content.substr(i, end - i));
    }
    return {};
}

// The charset label that a meta element declares, or empty.
std::string metaCharset(std::string_view s, std::size_t& at) {
    MetaAttributes meta;
    std::string name;
    std::string value;
    while (readAttribute(s, at, name, value)) {
        if (name == "http-equiv" && meta.httpEquiv.empty()) {
            meta.httpEquiv = value;
        } else if (name == "content" && meta.content.empty()) {
            meta.content = value;
        } else if (name == "charset" && !meta.hasCharset) {
            meta.charset = value;
            meta.hasCharset = true;
        }
    }
    if (meta.hasCharset) return meta.charset;
    if (meta.httpEquiv == "content-type") return charsetOfContent(meta.content);
    return {};
}

// The charset declaration of the first 1024 bytes, as the prescan of
// browsers finds it: comments and other tags are passed over.
std::string declaredCharset(std::string_view bytes, std::string& unknown) {
    std::string_view s = bytes.substr(0, kPrescanBytes);
    std::size_t at = 0;
    std::string name;
    std::string value;
    while (at < s.size()) {
        if (s.compare(at, 4, "<!--") == 0) {
            std::size_t end = s.find("-->", at + 2);
            if (end == std::string_view::npos) break;
            at = end + 3;
        } else if (startsWithIgnoringCase(s.substr(at), "<meta") && at + 5 < s.size() &&
                   (isHtmlSpace(s[at + 5]) || s[at + 5] == '/')) {
            at += 5;
            std::string label = metaCharset(s, at);
            if (label.empty()) continue;
            std::string encoding = encodingForLabel(label);
            // The bytes of a meta element are ASCII: one that names UTF-16
            // means UTF-8, and x-user-defined means windows-1252.
            if (encoding == "utf-16be" || encoding == "utf-16le") return "utf-8";
            if (encoding == "x-user-defined") return "windows-1252";
            if (!encoding.empty()) return encoding;
            if (unknown.empty()) unknown = label;
        } else if (s[at] == '<' && at + 1 < s.size() &&
                   ((s[at + 1] == '/' && at + 2 < s.size() && std::isalpha(static_cast<unsigned char>(s[at + 2]))) ||
                    std::isalpha(static_cast<unsigned char>(s[at + 1])))) {
            at += 1;
            while (at < s.size() && !isHtmlSpace(s[at]) && s[at] != '>') ++at;
            while (readAttribute(s, at, name, value)) {
            }
        } else if (s[at] == '<' && at + 1 < s.size() && (s[at + 1] == '!' || s[at + 1] == '/' || s[at + 1] == '?')) {
            std::size_t end = s.find('>', at);
            if (end == std::string_view::npos) break;
            at = end + 1;
        } else {
            ++at;
        }
    }
    return {};
}

// Decoding with iconv; every sequence it refuses becomes U+FFFD.
std::string decodeWithIconv(std::string_view bytes, const char* from) {
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char chunk[16384];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    for (;;) {
        char* dst = chunk;
        std::size_t dstLeft = sizeof chunk;
        std::size_t r = inLeft > 0 ? iconv(cd, &in, &inLeft, &dst, &dstLeft) : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        const bool refused = r == static_cast<std::size_t>(-1) && errno != E2BIG;
        out.append(chunk, static_cast<std::size_t>(dst - chunk));
        if (refused) {  // EILSEQ, or EINVAL for a sequence cut off at the end
            appendUtf8(out, kReplacement);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (inLeft == 0 && r != static_cast<std::size_t>(-1)) {
            break;
        }
    }
    iconv_close(cd);
    return out;
}

// UTF-16 as the web's decoder reads it: code units of two bytes; a lead
// surrogate with a trail surrogate behind it is one character, any other
// surrogate one U+FFFD, and the units around it stay in step; an odd byte
// or a lead surrogate at the end is one U+FFFD.
std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    const auto unitAt = [&](std::size_t i) {
        const unsigned first = static_cast<unsigned char>(bytes[i]);
        const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    const auto isLead = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto isTrail = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    char32_t lead = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = unitAt(i);
        if (lead != 0) {
            const char32_t pending = lead;
            lead = 0;
            if (isTrail(unit)) {
                appendUtf8(out, 0x10000 + ((pending - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            appendUtf8(out, kReplacement);
        }
        if (isLead(unit)) {
            lead = unit;
        } else {
            appendUtf8(out, isTrail(unit) ? kReplacement : unit);
        }
    }
    if (lead != 0 || i < bytes.size()) appendUtf8(out, kReplacement);
    return out;
}

std::string decodeAnsi(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char b : bytes) {
        unsigned char u = static_cast<unsigned char>(b);
        if (u < 0x80)
            out.push_back(b);
        else
            appendUtf8(out, ansiCharacter(u));
    }
    return out;
}

}  // namespace

std::string encodingForLabel(std::string_view label) {
    const std::string l = lowerTrimmed(label);
    for (const WebLabel& w : kWebLabels)
        if (w.label == l) return std::string(w.encoding);
    return {};
}

Utf8Census utf8Census(std::string_view bytes) {
    Utf8Census census;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time.
        while (end - p >= 8) {
            std::uint64_t block;
            std::memcpy(&block, p, 8);
            if ((block & 0x8080808080808080ULL) != 0) break;
            p += 8;
        }
        if (p >= end) break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The bytes that may follow a lead byte, as the web's UTF-8 decoder
        // takes them: a sequence ends as one error at the first byte that
        // may not follow, which is read again (no overlong forms, no
        // surrogates, nothing beyond U+10FFFF).
        int need;
        unsigned char lower = 0x80, upper = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0) lower = 0xA0;
            if (c == 0xED) upper = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0) lower = 0x90;
            if (c == 0xF4) upper = 0x8F;
        } else {
            ++census.invalid;
            ++p;
            continue;
        }
        ++p;
        bool complete = true;
        for (int k = 0; k < need; ++k, ++p) {
            if (p >= end || *p < lower || *p > upper) {
                complete = false;
                break;
            }
            lower = 0x80;
            upper = 0xBF;
        }
        if (complete) {
            ++census.valid;
        } else {
            ++census.invalid;
        }
    }
    return census;
}

bool isValidUtf8(std::string_view bytes) { return utf8Census(bytes).invalid == 0; }

Encoding sniffEncoding(std::string_view bytes) {
    Encoding e;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        e.name = "utf-8";
        e.source = EncodingSource::ByteOrderMark;
        e.bomLength = 3;
        return e;
    }
    if (bytes.substr(0, 2) == "\xFE\xFF" || bytes.substr(0, 2) == "\xFF\xFE") {
        e.name = bytes[0] == '\xFE' ? "utf-16be" : "utf-16le";
        e.source = EncodingSource::ByteOrderMark;
        e.bomLength = 2;
        return e;
    }
    std::string declared = declaredCharset(bytes, e.unknownLabel);
    if (!declared.empty()) {
        e.name = declared;
        e.source = EncodingSource::Declaration;
        return e;
    }
    const Utf8Census census = utf8Census(bytes);
    if (census.invalid == 0) {
        e.name = "utf-8";
        e.source = EncodingSource::ValidUtf8;
    } else if (census.invalid * kStrayBytesAmong <= census.valid) {
        e.name = "utf-8";
        e.source = EncodingSource::NearlyValidUtf8;
    } else {
        e.name = "windows-1252";
        e.source = EncodingSource::Fallback;
    }
    return e;
}

bool decodesInPlace(const Encoding& encoding) { return encoding.name == "utf-8" && encoding.bomLength == 0; }

std::string decodeToUtf8(std::string_view bytes, const Encoding& encoding) {
    std::string_view body = bytes.substr(encoding.bomLength);
    if (encoding.name == "utf-8") return std::string(body);
    if (encoding.name == "windows-1252") return decodeAnsi(body);
    if (encoding.name == "utf-16le" || encoding.name == "utf-16be") return decodeUtf16(body, encoding.name == "utf-16be");
    if (encoding.name == "replacement") {
        // A set whose escapes could hide markup from a reader: the whole
        // document is one replacement character, as browsers read it.
        std::string out;
        if (!body.empty()) appendUtf8(out, kReplacement);
        return out;
    }
    const WebEncoding* web = webEncoding(encoding.name);
    return decodeWithIconv(body, web != nullptr && web->decoder != nullptr ? web->decoder : "WINDOWS-1252");
}

namespace {

// The first bytes of files that are no text: packed, pictures, programs.
constexpr std::string_view kBinarySignatures[] = {
    {"\x1F\x8B", 2},                          // gzip
    {"PK\x03\x04", 4},                        // zip (and the formats built on it)
    {"%PDF-", 5},                               // PDF
    {"\x89PNG\r\n\x1A\n", 8},                  // PNG
    {"GIF87a", 6},        {"GIF89a", 6},        // GIF
    {"\xFF\xD8\xFF", 3},                       // JPEG
    {"BZh", 3},                                 // bzip2
    {"\xFD" "7zXZ\0", 6},                      // xz
    {"\x28\xB5\x2F\xFD", 4},                   // zstd
    {"7z\xBC\xAF\x27\x1C", 6},                 // 7-Zip
    {"Rar!\x1A\x07", 6},                       // RAR
    {"\x7F" "ELF", 4},                          // a program
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8},   // an office document of old
};

}  // namespace

bool isNoText(std::string_view bytes, std::string_view text) {
    for (std::string_view signature : kBinarySignatures) {
        if (bytes.substr(0, signature.size()) == signature) return true;
    }
    return text.substr(0, kPrescanBytes).find('\0') != std::string_view::npos;
}

char32_t decodeUtf8At(std::string_view s, std::size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    const int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (n < 0 || i + n >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = b & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        unsigned char cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (cont & 0x3F);
    }
    i += n + 1;
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace html5
