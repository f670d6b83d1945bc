#include "html5/names.hpp"

#include <cstdint>

#include "common/labelchars.hpp"
#include "common/targets.hpp"
#include "platform/ascii.hpp"
#include "platform/hash.hpp"

namespace html5 {

namespace {

// A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
bool hasScheme(std::string_view url) {
    // "mailto:x" has a scheme; "a/b:c" has none, since the "/" ends the search. A drive letter as
    // in "C:/x.htm" counts as one too.
    if (url.empty() || !((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z'))) return false;
    for (std::size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':') return true;
        if (!isAsciiAlnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// Extensions of the documents that a help jump can lead to.
constexpr std::string_view kDocumentExtensions[] = {"htm", "html", "xhtml", "xht", "shtml"};

}  // namespace

bool isDocumentPath(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string ext;
    for (char c : file.substr(dot + 1)) ext.push_back(lowerAscii(c));
    for (std::string_view e : kDocumentExtensions)
        if (ext == e) return true;
    return false;
}

namespace {

// Whether the translator reads a path whole and resolves it as a relative
// target: printable ASCII without blanks, quotes, "<", ">", ":", "?" and
// "#", no "--" (which opens a comment inside a tag), beginning with a
// letter, digit, "/", "_", "-" or ".".
bool isWritablePath(std::string_view path) {
    if (path.empty()) return false;
    char first = path[0];
    if (!isAsciiAlnum(first) && first != '/' && first != '_' && first != '-' && first != '.') return false;
    for (char c : path) {
        unsigned char u = static_cast<unsigned char>(c);
        // Escapes are decoded by now, so a "%20" in the URL arrives here as a blank and is
        // refused.
        if (u <= 0x20 || u >= 0x7F) return false;
        if (c == '"' || c == '<' || c == '>' || c == ':' || c == '?' || c == '#' || c == '\'' || c == '`') return false;
    }
    return path.find("--") == std::string_view::npos;
}

}  // namespace

// The result is a view into documentName and lasts only as long as that text.
std::string_view fileNameOf(std::string_view documentName) {
    std::size_t cut = documentName.find_last_of("/\\");
    return cut == std::string_view::npos ? documentName : documentName.substr(cut + 1);
}

std::string labelOf(std::string_view name) {
    std::string label;
    label.reserve(name.size());
    bool changed = false;
    for (char c : name) {
        if (isAsciiAlnum(c) || c == '.' || c == '_') {
            label.push_back(c);
        } else if (labelchars::frontEndWritesUnderscore(c)) {  // as the translator's label writes it anyway
            label.push_back('_');
        } else {
            label.push_back('_');
            changed = true;
        }
    }
    if (!changed && label.size() <= kLabelMax) return label;
    static constexpr char kHex[] = "0123456789abcdef";
    constexpr std::size_t kSuffix = 9;  // "_" and eight hex digits
    if (label.size() > kLabelMax - kSuffix) label.resize(kLabelMax - kSuffix);
    std::uint32_t h = fnv1a32(name);
    label.push_back('_');
    for (int shift = 28; shift >= 0; shift -= 4) label.push_back(kHex[(h >> shift) & 0xF]);
    return label;
}

LinkTarget linkTarget(std::string_view href, std::string_view documentName) {
    // Browsers strip leading and trailing white space and drop tabs and
    // line ends inside a URL.
    while (!href.empty() && isHtmlSpace(href.front())) href.remove_prefix(1);
    while (!href.empty() && isHtmlSpace(href.back())) href.remove_suffix(1);
    std::string url;
    for (char c : href)
        if (c != '\t' && c != '\n' && c != '\r') url.push_back(c == '\\' ? '/' : c);

    LinkTarget none;
    // A path from the root belongs to a web site, not to the help project.
    if (hasScheme(url) || (!url.empty() && url[0] == '/')) return none;
    std::string fragment;
    if (std::size_t hash = url.find('#'); hash != std::string::npos) {
        fragment = url.substr(hash + 1);
        url.resize(hash);
    }
    if (std::size_t query = url.find('?'); query != std::string::npos) url.resize(query);
    std::string path = percentDecoded(url);
    std::string label = labelOf(percentDecoded(fragment));

    LinkTarget t;
    if (path.empty()) {
        if (!label.empty()) {
            t.jump = true;
            t.href = "#" + label;
            return t;
        }
        path = std::string(fileNameOf(documentName));  // the document itself: its first topic
    }
    if (path == "." || path == ".." || path.back() == '/') path += path.back() == '/' ? "index.html" : "/index.html";
    if (!isDocumentPath(path) || !isWritablePath(path) || path.size() > kValueMax) return none;
    t.jump = true;
    t.href = path;
    if (!label.empty() && path.size() + 1 + label.size() <= kValueMax) t.href += "#" + label;
    return t;
}

}  // namespace html5
