// Jump targets and links: the label that an id or anchor name becomes, and
// the target that a link becomes. Both are pure functions of their text, so
// a target and every link to it meet, in one document and across documents
// converted in separate runs.
#pragma once

#include <string>
#include <string_view>

#include "common/types.hpp"

namespace html5 {

// The longest label; with a file name in front of it a link still fits
// an attribute value (kValueMax).
constexpr std::size_t kLabelMax = 40;

// The label of an id or anchor name: its letters, digits, "." and "_" as
// they are, the separators of a label that the table of them lets it write
// so ("-" and ":", common/labelchars.hpp) as "_", as the translator's topic
// labels write them anyway; a name that holds any other character, or is longer than
// kLabelMax, keeps a cut of that form and ends in "_" and eight hex digits
// of a hash of the whole name, so that different names stay apart. Empty
// for an empty name.
std::string labelOf(std::string_view name);

// The value of an attribute the translator reads whole: at most what a
// name or value of a tag holds, no blank, quote, "<", ">" or "--".
constexpr std::size_t kValueMax = NameText::capacity;

struct LinkTarget {
    bool jump = false;  // false: the link's text stays plain text
    std::string href;   // the target in the translator's terms: "other.html#label", "#label"
};

// The target of a link in a document named documentName (the name of its
// file, with or without a directory). A link with a scheme ("http:",
// "mailto:" ...), to another host or to a path from the root of a web
// site stays plain text, and so does a link to
// a file that is no HTML document or that no attribute value can name; a
// local link keeps its path (query dropped, "%" escapes decoded, a
// directory taken as its index.html) and its fragment as a label. A
// fragment that does not fit beside the path goes: the link then leads to
// the document's first topic.
LinkTarget linkTarget(std::string_view href, std::string_view documentName);

// Whether the path names an HTML document, by its extension (htm, html,
// xhtml, xht, shtml, in any case).
bool isDocumentPath(std::string_view path);

// The file name of a document name: what follows its last "/" or "\".
std::string_view fileNameOf(std::string_view documentName);

}  // namespace html5
