// The types that cross subsystems: the attribute list of an element, and
// the names of the document that a run converts.
#pragma once

#include <string>
#include <vector>

#include "common/text.hpp"

// A name or value of a tag, or the name of an entity, as the scanner reads
// it: at most 79 characters.
using NameText = Text<80>;

// One node of an element attribute list.
struct ElementEntry {
    NameText name;   // as written in the tag; lower-cased in place by whichValue
    NameText value;  // as written, quotation marks included; empty without a value
    ElementEntry* next = nullptr;
};

// A file name as the host allows it: up to 255 characters.
using FileNameText = Text<256>;

// The names of the document, as the driver derives them from the command
// line; handed down to the modules that make labels and measure tables.
struct DocumentNames {
    FileNameText name;                        // file-name part of the input file name
    Text<256> path;                           // its directory part with the trailing backslash, or -f
    Text<64> HeadLabel{"top_of_file_label"};  // the anchor name of the document's first topic
    int SpaltenMax = 100;                     // (maximum column) the most cells of a table row (-a)
    bool addresses = true;                    // --html5: a link to the web keeps its address as text (--no-urls: not)
    // A page of a manual: the texts of its topic's keyword footnotes, as
    // RTF with ";" between the keywords (none: the title), and its place in
    // the browse sequence (empty: none).
    std::vector<std::string> keywords;
    std::string browse;
};
