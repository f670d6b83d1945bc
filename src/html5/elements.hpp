// What every HTML element becomes for the translator: one table, by tag.
#pragma once

#include <gumbo.h>

namespace html5 {

// What an element becomes; the writer turns each role into the vocabulary
// that the translator accepts, as its place in the document allows.
enum class Role : unsigned char {
    Unwrap,      // the element goes, its content stays where it was
    Drop,        // the element goes with all its content
    Boundary,    // a paragraph boundary around its content (div, section, p ...)
    Heading,     // h1 .. h6 (the row gives the level)
    List,        // ul, ol and their forerunners
    Item,        // li
    DefList,     // dl
    Term,        // dt
    Description, // dd
    Pre,         // preformatted text
    Quote,       // blockquote
    Address,     // address
    Rule,        // hr
    Table,       // table
    Caption,     // caption
    Row,         // tr
    DataCell,    // td
    HeaderCell,  // th
    LineBreak,   // br
    Bold,        // b, strong: {\b}
    Italic,      // i, em, cite, dfn, var: {\i}
    Typewriter,  // tt, code, kbd, samp: font 1
    Font,        // font: coloured text when it has a colour, else unwrapped
    Anchor,      // a: a jump, a jump target, or its text alone
    Image,       // img: its alternative text
    QuoteMarks,  // q: its content between quotation marks
    Title,       // title: the document's title, nothing in the body
    Body,        // body: walked through
};

struct ElementMapping {
    Role role = Role::Unwrap;
    const char* as = nullptr;  // the translator's tag of a kept or renamed formatting element ("tt" for kbd)
};

// What an HTML element becomes; every tag the table does not name is unwrapped.
ElementMapping mappingOf(GumboTag tag);

// The level of a heading tag, 1 to 6 (0 for other tags).
int headingLevel(GumboTag tag);

}  // namespace html5
