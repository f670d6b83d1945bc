// The pages of a manual that one run converts, and the labels they give one
// another. Each page has a path below the manual's root folder and a label
// prefix of its own; the label of an anchor is the page's prefix, "." and
// the anchor's name. A prefix holds only letters, digits and "_", and no
// two prefixes are equal ignoring case, so no two pages share a label (a
// help compiler ignores the case of context strings). The map is made
// before the pages are converted and then only read, by every conversion
// at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/targets.hpp"
#include "links/links.hpp"

struct ManualPage {
    std::string path;                         // below the root, "/" between folders: "c3ref/intro.html"
    std::string prefix;                       // of its labels
    std::unordered_set<std::string> targets;  // its jump targets' labels, in lower case
};

// What a link of a page reaches.
enum class PageLink {
    Page,             // a page of the manual, and its target when the link names one
    MissingFragment,  // a page of the manual that has no target of the link's fragment
    Missing,          // a file below the root that is no page of the manual
    Outside,          // a file outside the root: the link leaves the manual
};

struct PageTarget {
    PageLink kind = PageLink::Missing;
    std::size_t page = 0;  // Page, MissingFragment: the page reached
    std::string path;      // the file's path below the root (Missing), or as far as it goes (Outside)
    std::string fragment;  // behind the "#", empty when there is none
};

class PageMap {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Adds a page of its path below the root; returns its number. A path
    // listed already keeps its number.
    std::size_t add(std::string_view path);
    std::size_t size() const { return pages_.size(); }
    const ManualPage& page(std::size_t n) const { return pages_[n]; }
    ManualPage& page(std::size_t n) { return pages_[n]; }

    // The page of a path below the root: the one of exactly that path, else
    // the only one whose path equals it ignoring case; npos when none.
    std::size_t find(std::string_view path) const;
    // The page of exactly that path; npos when none.
    std::size_t findExact(std::string_view path) const;

    // What a link of a page reaches: its target as the translation writes
    // it ("other.html#label", "../x.html", "#label"), taken from the page's
    // folder.
    PageTarget resolve(std::size_t fromPage, std::string_view href) const;

    // The label of an anchor of a page: its prefix, "." and the anchor's
    // name, each separator of a label text ("\", "/", "#", ":", "-") as "_";
    // cut at 255 characters.
    void label(std::size_t page, std::string_view anchor, LabelText& out) const;

private:
    std::vector<ManualPage> pages_;
    std::unordered_map<std::string, std::size_t> byPath_;
    std::unordered_map<std::string, std::size_t> byFoldedPath_;  // npos where two pages share it
};

// The path below the root of a link's target from a page of that path: its
// folder joined with the target's file part, "." and ".." steps taken;
// false when the target climbs above the root. The fragment (behind the
// first "#") goes into fragment; a target of a fragment alone names the
// page itself.
bool pathBelowRoot(std::string_view fromPage, std::string_view href, std::string& path, std::string& fragment);
