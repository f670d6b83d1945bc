#include "platform/dosdir.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <set>
#include <utility>
#include <vector>

#include "platform/ascii.hpp"
#include "platform/dosfile.hpp"

namespace {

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
    if (equalsIgnoringCase(entry, component)) return true;
    std::string shortName;
    for (int form = 0; shortForm != nullptr && shortForm(entry, form, shortName); ++form) {
        if (equalsIgnoringCase(shortName, component)) return true;
    }
    return false;
}

// The host directories that the components read so far may name, each
// once: entries that lead to the same directory (links to it, "." and
// "..") count as one.
struct Directories {
    std::vector<std::string> paths;
    std::set<std::pair<dev_t, ino_t>> seen;

    void add(const std::string& path) {
        struct stat st;
        if (::stat(path.empty() ? "." : path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
        if (seen.emplace(st.st_dev, st.st_ino).second) paths.push_back(path);
    }
};

// The entries of dir that the DOS component names.
std::vector<std::string> matchingEntries(const std::string& dir, const std::string& component,
                                         DosShortForm shortForm) {
    std::vector<std::string> matches;
    if (component == "." || component == "..") {
        matches.push_back(component);
        return matches;
    }
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return matches;
    while (const dirent* e = ::readdir(d)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        if (entryMatches(entry, component, shortForm)) matches.emplace_back(entry);
    }
    ::closedir(d);
    return matches;
}

// Looks the components up one level at a time below start (a host
// directory; empty for the current one). Several entries may match one
// component (two long names with one short form), so every directory they
// lead to is searched, but each directory once per level: the work grows
// with the components and the directories there are, never with the ways
// through them. Returns the host name of the first file found, or empty.
std::string findBelow(const std::string& start, const std::vector<std::string>& components, DosShortForm shortForm) {
    if (components.empty()) return hostExists(start.empty() ? "." : start) ? (start.empty() ? "." : start) : "";
    Directories level;
    level.add(start);
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        Directories next;
        for (const std::string& dir : level.paths) {
            for (const std::string& m : matchingEntries(dir, components[i], shortForm)) next.add(join(dir, m));
        }
        if (next.paths.empty()) return {};
        level = std::move(next);
    }
    for (const std::string& dir : level.paths) {
        for (const std::string& m : matchingEntries(dir, components.back(), shortForm)) {
            std::string found = join(dir, m);
            if (hostExists(found)) return found;
        }
    }
    return {};
}

}  // namespace

std::string dosFindHostName(std::string_view dosName, DosShortForm shortForm) {
    std::string host = dosHostName(dosName);
    if (host.empty() || host.find('\0') != std::string::npos) return {};
    if (hostExists(host)) return host;

    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= host.size()) {
        std::size_t stop = host.find('/', start);
        if (stop == std::string::npos) stop = host.size();
        if (stop > start) components.push_back(host.substr(start, stop - start));
        start = stop + 1;
    }
    return findBelow(host[0] == '/' ? "/" : "", components, shortForm);
}

bool dosFindFile(std::string_view dosName, DosShortForm shortForm) { return !dosFindHostName(dosName, shortForm).empty(); }
