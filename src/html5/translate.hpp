// The HTML5 front end: reads a document as browsers read it (its encoding
// sniffed, its markup parsed by the HTML5 tree construction) and translates
// it into the vocabulary that the translator accepts. The translated
// document always meets the translator's content models; what is left to
// report is what the author can fix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "html5/outline.hpp"
#include "html5/tagscan.hpp"

// A counted warning of the front end, with the line of the HTML source.
struct Html5Note {
    unsigned line;
    std::string message;
};

// The pictures of a run, as the front end meets the images of a page.
class Html5Pictures {
public:
    virtual ~Html5Pictures() = default;
    // The picture of an image's source (its src attribute, whole) at the
    // size the page shows it (0: its own): true, with the text that stands
    // for it as the source of the translation's image; false, with the
    // warning of why it is no picture.
    virtual bool picture(std::string_view source, unsigned width, unsigned height, std::string& key,
                         std::string& warning) = 0;
};

struct Html5Options {
    std::string documentName;  // the document's file name: links to "#" or "" lead to it, and it is the last title
    int maxColumns = 100;      // the most cells of a table row (the run's -a)
    bool outline = false;      // note the page's outline besides (a manual's run)
    bool addresses = true;     // an external link keeps its address as text (--no-urls: not)
    Html5Pictures* pictures = nullptr;  // none: every image is the text that stands in for it
    // A document is parsed in pieces of about this many bytes where it can
    // be, so that the parser's memory is that of a piece; 0: parsed whole.
    std::size_t pieceSize = html5::kPieceSize;
};

struct Html5Translation {
    bool noText = false;               // the bytes are no text (isNoText): nothing is translated
    std::string document;             // the accepted vocabulary, in Windows-1252
    std::vector<unsigned> sourceLine;  // sourceLine[k]: the source line of line k + 1 of document
    std::vector<Html5Note> notes;
    Html5Outline outline;  // with Html5Options::outline
};

// Seconds spent in each phase, for the measurements of the development tool.
struct Html5Timing {
    double decode = 0;   // sniffing the encoding, decoding into UTF-8
    double parse = 0;    // gumbo's tree construction
    double walk = 0;     // the walk of the tree and the writing of the translation
    double release = 0;  // releasing the tree
    std::size_t trees = 0;  // the trees built: one, or one per piece of the document
};

Html5Translation translateHtml5(std::string_view bytes, const Html5Options& options, Html5Timing* timing = nullptr);
