#include "html5/encoding.hpp"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

#include "html5/ansi.hpp"

namespace html5 {

namespace {

constexpr std::size_t kPrescanBytes = 1024;  // how far a charset declaration is looked for
constexpr char32_t kReplacement = 0xFFFD;

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerTrimmed(std::string_view s) {
    while (!s.empty() && isAsciiSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isAsciiSpace(s.back())) s.remove_suffix(1);
    std::string out;
    out.reserve(s.size());
    for (char c : s) out.push_back(lower(c));
    return out;
}

bool startsWithIgnoringCase(std::string_view s, std::size_t at, std::string_view prefix) {
    if (s.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[at + i]) != prefix[i]) return false;
    return true;
}

// Labels that browsers read as windows-1252 or as utf-8.
constexpr std::string_view kAnsiLabels[] = {
    "ansi_x3.4-1968", "ascii",      "cp1252",     "cp819",    "csisolatin1", "ibm819",
    "iso-8859-1",     "iso-ir-100", "iso8859-1",  "iso88591", "iso_8859-1",  "iso_8859-1:1987",
    "l1",             "latin1",     "us-ascii",   "windows-1252", "x-cp1252",
};
constexpr std::string_view kUtf8Labels[] = {
    "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8",
    // A meta element cannot declare UTF-16: the bytes it stands in are ASCII.
    "utf-16", "utf-16be", "utf-16le", "unicodefffe", "unicodefeff", "csunicode", "iso-10646-ucs-2",
    "ucs-2", "unicode",
};

// Labels that name a decoder under another name: the one browsers use.
struct Alias {
    std::string_view label;
    std::string_view decoder;
};
constexpr Alias kAliases[] = {
    {"gb2312", "gbk"},          {"x-gbk", "gbk"},          {"chinese", "gbk"},
    {"shift_jis", "cp932"},     {"sjis", "cp932"},         {"x-sjis", "cp932"},
    {"windows-31j", "cp932"},   {"euc-kr", "cp949"},       {"ks_c_5601-1987", "cp949"},
    {"iso-8859-9", "windows-1254"}, {"latin5", "windows-1254"}, {"iso-8859-11", "windows-874"},
    {"tis-620", "windows-874"}, {"x-mac-roman", "macintosh"}, {"mac", "macintosh"},
};

bool among(std::string_view label, const std::string_view* labels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (labels[i] == label) return true;
    return false;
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
    while (at < s.size() && (isAsciiSpace(s[at]) || s[at] == '/')) ++at;
    if (at >= s.size()) return false;
    if (s[at] == '>') {
        ++at;
        return false;
    }
    while (at < s.size()) {
        char c = s[at];
        if (c == '=' && !name.empty()) break;
        if (isAsciiSpace(c) || c == '/' || c == '>') break;
        name.push_back(lower(c));
        ++at;
    }
    while (at < s.size() && isAsciiSpace(s[at])) ++at;
    if (at >= s.size() || s[at] != '=') return true;
    ++at;
    while (at < s.size() && isAsciiSpace(s[at])) ++at;
    if (at >= s.size()) return true;
    if (s[at] == '"' || s[at] == '\'') {
        char quote = s[at++];
        while (at < s.size() && s[at] != quote) value.push_back(lower(s[at++]));
        if (at < s.size()) ++at;
        return true;
    }
    while (at < s.size() && !isAsciiSpace(s[at]) && s[at] != '>') value.push_back(lower(s[at++]));
    return true;
}

// The charset named in a content type such as "text/html; charset=utf-8".
std::string charsetOfContent(std::string_view content) {
    std::size_t at = 0;
    while ((at = content.find("charset", at)) != std::string_view::npos) {
        at += 7;
        std::size_t i = at;
        while (i < content.size() && isAsciiSpace(content[i])) ++i;
        if (i >= content.size() || content[i] != '=') continue;
        ++i;
        while (i < content.size() && isAsciiSpace(content[i])) ++i;
        if (i >= content.size()) return {};
        if (content[i] == '"' || content[i] == '\'') {
            char quote = content[i++];
            std::size_t end = content.find(quote, i);
            if (end == std::string_view::npos) return {};
            return std::string(content.substr(i, end - i));
        }
        std::size_t end = i;
        while (end < content.size() && !isAsciiSpace(content[end]) && content[end] != ';') ++end;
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
        } else if (startsWithIgnoringCase(s, at, "<meta") && at + 5 < s.size() &&
                   (isAsciiSpace(s[at + 5]) || s[at + 5] == '/')) {
            at += 5;
            std::string label = metaCharset(s, at);
            if (label.empty()) continue;
            std::string encoding = encodingForLabel(label);
            if (encoding == "utf-8" || encoding == "windows-1252") return encoding;
            iconv_t cd = iconv_open("UTF-8", encoding.c_str());
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                iconv_close(cd);
                return encoding;
            }
            if (unknown.empty()) unknown = label;
        } else if (s[at] == '<' && at + 1 < s.size() &&
                   ((s[at + 1] == '/' && at + 2 < s.size() && std::isalpha(static_cast<unsigned char>(s[at + 2]))) ||
                    std::isalpha(static_cast<unsigned char>(s[at + 1])))) {
            at += 1;
            while (at < s.size() && !isAsciiSpace(s[at]) && s[at] != '>') ++at;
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
    std::string l = lowerTrimmed(label);
    if (among(l, kAnsiLabels, sizeof kAnsiLabels / sizeof kAnsiLabels[0])) return "windows-1252";
    if (among(l, kUtf8Labels, sizeof kUtf8Labels / sizeof kUtf8Labels[0])) return "utf-8";
    for (const Alias& a : kAliases)
        if (a.label == l) return std::string(a.decoder);
    return l;
}

bool isValidUtf8(std::string_view bytes) {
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
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n;
        char32_t min;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1, min = 0x80, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2, min = 0x800, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= n) return false;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += n + 1;
    }
    return true;
}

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
    if (isValidUtf8(bytes)) {
        e.name = "utf-8";
        e.source = EncodingSource::ValidUtf8;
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
    return decodeWithIconv(body, encoding.name.c_str());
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
