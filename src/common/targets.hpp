// Jump targets as a help compiler finds them: by their labels, the case of
// their letters ignored. The one rule of a link to a fragment that its page
// lacks, for the front end (a page's links to itself) and for a manual's
// page map (its pages' links to one another).
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

// Lower-case ASCII letters, as a help compiler compares names.
std::string foldedCase(std::string_view text);

// Whether a page of those jump targets (their labels in folded case)
// defines the target of a link's fragment: an empty fragment names the
// page's top, which every page has. A link to a fragment that its page
// lacks is reported with kFragmentNotFound and the target as the link
// names it, and leads to the page's top, where a browser stays.
bool definesFragment(const std::unordered_set<std::string>& foldedTargets, std::string_view fragment);
inline constexpr std::string_view kFragmentNotFound = "Fragment not found: ";

// A part of a URL with its "%" escapes decoded; a "%" not followed by two
// hexadecimal digits stays as it is.
std::string percentDecoded(std::string_view s);
