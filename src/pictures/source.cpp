#include "pictures/source.hpp"

#include <vector>

#include "common/targets.hpp"
#include "common/utils.hpp"
#include "platform/ascii.hpp"
#include "platform/dosfile.hpp"
#include "platform/dosread.hpp"

namespace {

constexpr std::size_t kShownDataUrl = 40;  // the characters of a data: URL in a warning


// The scheme of an absolute URL ("http" of "http://..."), empty when the
// address is relative. A single letter is a DOS drive, not a scheme.
std::string_view schemeOf(std::string_view address) {
    if (address.empty() || !isAsciiLetter(address[0])) return {};
    for (std::size_t i = 1; i < address.size(); ++i) {
        const char c = address[i];
        if (c == ':') return i == 1 ? std::string_view{} : address.substr(0, i);
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

// A path with "." and ".." segments resolved, as a browser resolves them: a
// ".." at the top stays at the top (of a relative path it is kept).
std::string withoutDotSegments(const std::string& path) {
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t to = path.find('/', from);
        if (to == std::string::npos) to = path.size();
        std::string part = path.substr(from, to - from);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!absolute) parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = to + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    return out;
}

// The forgiving base64 of browsers: blanks ignored, padding optional.
bool base64Decoded(std::string_view s, std::string& out) {
    unsigned bits = 0;
    int count = 0;
    std::size_t padding = 0;
    for (char c : s) {
        if (isHtmlSpace(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0) return false;  // data after the padding
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else return false;
        bits = bits << 6 | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>(bits >> count & 0xff));
        }
    }
    return count < 6 && padding <= 2;
}

}  // namespace

std::string resolvePictureAddress(std::string_view pageDosName, std::string_view address) {
    address = trimmedOfHtmlSpace(address);
    const std::string_view scheme = schemeOf(address);
    std::string path;
    if (!scheme.empty()) {
        if (!startsWithIgnoringCase(scheme, "file") || scheme.size() != 4) return {};
        address.remove_prefix(5);
        // file:///x and file://localhost/x name the file /x; another host is
        // no local file.
        if (address.substr(0, 2) == "//") {
            address.remove_prefix(2);
            const std::size_t slash = address.find('/');
            const std::string_view host = address.substr(0, slash);
            if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return {};
            if (slash == std::string_view::npos) return {};
            address.remove_prefix(slash);
        }
    } else if (address.substr(0, 2) == "//" || address.substr(0, 2) == "\\\\") {
        return {};  // another host, in the page's scheme
    }
    const std::size_t cut = address.find_first_of("?#");
    std::string name = percentDecoded(address.substr(0, cut));
    for (char& c : name)
        if (c == '\\') c = '/';
    // A DOS drive letter names the current drive.
    if (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':') name.erase(0, 2);
    if (name.empty()) return {};
    if (name[0] != '/') {
        const std::string page = dosHostName(pageDosName);
        const std::size_t slash = page.rfind('/');
        if (slash != std::string::npos) name = page.substr(0, slash + 1) + name;
    }
    path = withoutDotSegments(name);
    return path.empty() || path == "/" ? std::string{} : path;
}

PictureFault decodeDataUrl(std::string_view url, std::string& bytes, std::string* why) {
    bytes.clear();
    const auto fail = [&](PictureFault fault, const char* what) {
        if (why != nullptr) *why = what;
        bytes.clear();
        return fault;
    };
    url = trimmedOfHtmlSpace(url);
    url.remove_prefix(5);  // "data:"
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos) return fail(PictureFault::Unreadable, "a data: URL without its data");
    std::string_view type = trimmedOfHtmlSpace(url.substr(0, comma));
    const std::string_view data = url.substr(comma + 1);
    const bool base64 = type.size() >= 7 && startsWithIgnoringCase(type.substr(type.size() - 7), ";base64");
    // Every 4 characters of base64 hold 3 bytes, every character of the
    // other form one at most: the data's size is bounded before it is made.
    if ((base64 ? data.size() / 4 * 3 : data.size()) > kPictureMostFileBytes) return fail(PictureFault::TooLarge, "a data: URL beyond the size of a picture's file");
    if (base64) {
        if (!base64Decoded(percentDecoded(data), bytes)) return fail(PictureFault::Unreadable, "broken base64 in a data: URL");
    } else {
        bytes = percentDecoded(data);
    }
    return PictureFault::None;
}

PictureSource locatePictureSource(std::string_view pageDosName, std::string_view address) {
    PictureSource s;
    const std::string_view a = trimmedOfHtmlSpace(address);
    if (a.empty()) {
        s.fault = PictureFault::NoSource;
        return s;
    }
    if (startsWithIgnoringCase(a, "data:")) {
        s.identity = std::string(a);
        s.dataUrl = true;
        return s;
    }
    const std::string path = resolvePictureAddress(pageDosName, a);
    if (path.empty()) {
        s.fault = PictureFault::NotLocal;
        return s;
    }
    s.identity = path;
    const std::size_t slash = path.rfind('/');
    s.name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    s.stem = s.name.substr(0, s.name.rfind('.'));
    return s;
}

void readPictureBytes(PictureSource& s) {
    if (s.fault != PictureFault::None) return;
    if (s.dataUrl) {
        s.fault = decodeDataUrl(s.identity, s.bytes, &s.detail);
        return;
    }
    switch (dosReadHostFile(s.identity, kPictureMostFileBytes, s.bytes)) {
    case DosReadStatus::Read: break;
    case DosReadStatus::Missing: s.fault = PictureFault::Missing; break;
    case DosReadStatus::NotRegular: s.fault = PictureFault::Unreadable; s.detail = "not a regular file"; break;
    case DosReadStatus::TooLarge:
        s.fault = PictureFault::TooLarge;
        s.detail = "a file of more than " + std::to_string(kPictureMostFileBytes >> 20) + " megabytes";
        break;
    case DosReadStatus::Failed: s.fault = PictureFault::Unreadable; s.detail = "the file cannot be read"; break;
    }
}

PictureSource readPictureSource(std::string_view pageDosName, std::string_view address) {
    PictureSource s = locatePictureSource(pageDosName, address);
    readPictureBytes(s);
    return s;
}

std::string pictureShownName(std::string_view address) {
    address = trimmedOfHtmlSpace(address);
    if (startsWithIgnoringCase(address, "data:") && address.size() > kShownDataUrl) return std::string(address.substr(0, kShownDataUrl)) + "...";
    return std::string(address);
}
