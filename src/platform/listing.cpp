#include "platform/listing.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/ascii.hpp"

namespace {

std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder.empty() ? std::string(".") : folder;
    if (path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

}  // namespace

const std::vector<FolderListings::Entry>& FolderListings::entries(const std::string& folder) {
    const auto known = folders_.find(folder);
    if (known != folders_.end()) return known->second;
    std::vector<Entry>& list = folders_[folder];
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (d == nullptr) return list;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        Entry entry;
        entry.name.assign(name);
        // The kind the listing gives, where it gives one and it is no link.
        if (e->d_type == DT_REG || e->d_type == DT_DIR) {
            entry.file = e->d_type == DT_REG;
            entry.folder = e->d_type == DT_DIR;
        } else {
            struct stat st;
            if (::stat(joined(folder, name).c_str(), &st) == 0) {
                entry.file = S_ISREG(st.st_mode);
                entry.folder = S_ISDIR(st.st_mode);
            }
        }
        list.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return list;
}

const FolderListings::Entry* FolderListings::entryNamed(const std::string& folder, std::string_view name) {
    const std::vector<Entry>& list = entries(folder);
    const auto exact = std::lower_bound(list.begin(), list.end(), name,
                                        [](const Entry& e, std::string_view n) { return e.name < n; });
    if (exact != list.end() && exact->name == name) return &*exact;
    const Entry* only = nullptr;
    for (const Entry& e : list) {
        if (!equalsIgnoringCase(e.name, name)) continue;
        if (only != nullptr) return nullptr;  // two names of it: neither is the one
        only = &e;
    }
    return only;
}

bool FolderListings::findFile(const std::string& root, std::string_view path, std::string& found) {
    found.clear();
    std::string folder = root;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        const Entry* entry = entryNamed(folder, part);
        if (entry == nullptr) return false;
        if (!found.empty()) found.push_back('/');
        found.append(entry->name);
        if (slash == std::string_view::npos) return entry->file;
        if (!entry->folder) return false;
        folder = joined(folder, entry->name);
        start = slash + 1;
    }
}

std::vector<std::string> FolderListings::filesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::set<std::pair<dev_t, ino_t>> seen;
    // Breadth first: a folder's files, then the folders inside it in turn.
    std::vector<std::pair<std::string, std::string>> queue{{folder, std::string()}};  // host path, path below
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::string host = queue[next].first;
        const std::string below = queue[next].second;
        struct stat st;
        if (::stat(host.empty() ? "." : host.c_str(), &st) != 0 || !seen.emplace(st.st_dev, st.st_ino).second) continue;
        for (const Entry& e : entries(host)) {
            const std::string path = below.empty() ? e.name : below + "/" + e.name;
            if (e.file) files.push_back(path);
            if (e.folder) queue.emplace_back(joined(host, e.name), path);
        }
    }
    return files;
}
