#include "platform/dosdir.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "platform/dosfile.hpp"

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

bool hostExists(const std::string& hostName) {
    struct stat st;
    return ::stat(hostName.c_str(), &st) == 0;
}

std::string join(const std::string& dir, std::string_view entry) {
    std::string joined = dir;
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += entry;
    return joined;
}

// The DOS component is the entry's name, or one of its short forms.
bool entryMatches(std::string_view entry, std::string_view component, DosShortForm shortForm) {
    if (sameIgnoringCase(entry, component)) return true;
    std::string shortName;
    for (int form = 0; shortForm != nullptr && shortForm(entry, form, shortName); ++form) {
        if (sameIgnoringCase(shortName, component)) return true;
    }
    return false;
}

// Looks components[i..] up below dir (a host directory; empty for the
// current one). Several entries may match one component (two long names
// with one short form), so each is followed until one leads to the file.
bool findBelow(const std::string& dir, const std::vector<std::string>& components, std::size_t i,
               DosShortForm shortForm) {
    if (i == components.size()) return hostExists(dir);
    const std::string& component = components[i];
    if (component == "." || component == "..") return findBelow(join(dir, component), components, i + 1, shortForm);

    std::vector<std::string> matches;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return false;
    while (const dirent* e = ::readdir(d)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        if (entryMatches(entry, component, shortForm)) matches.emplace_back(entry);
    }
    ::closedir(d);
    for (const std::string& m : matches) {
        if (findBelow(join(dir, m), components, i + 1, shortForm)) return true;
    }
    return false;
}

}  // namespace

bool dosFindFile(std::string_view dosName, DosShortForm shortForm) {
    std::string host = dosHostName(dosName);
    if (host.empty() || host.find('\0') != std::string::npos) return false;
    if (hostExists(host)) return true;

    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= host.size()) {
        std::size_t stop = host.find('/', start);
        if (stop == std::string::npos) stop = host.size();
        if (stop > start) components.push_back(host.substr(start, stop - start));
        start = stop + 1;
    }
    return findBelow(host[0] == '/' ? "/" : "", components, 0, shortForm);
}
