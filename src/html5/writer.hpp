// The translated document: written as the walk of the HTML tree goes, in
// the vocabulary that the translator accepts and always inside its content
// models. The walk says what the HTML has (a block of some role, inline
// formatting, text, a line break, a jump target); the writer decides where
// it may stand: it opens the containers that running text needs, closes
// formatting before a block and reopens it inside, turns blocks inside
// running-text containers into line breaks, keeps each blank where the
// translator keeps white space, and counts the source line of every line
// it writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/images.hpp"
#include "html5/elements.hpp"

namespace html5 {

enum class Align : unsigned char { None, Left, Right, Center };

// The looks of inline formatting, in the order in which the translator's
// elements may nest: a link may hold formatting, coloured text holds only
// characters, so it is always innermost.
enum class Look : unsigned char { Bold, Italic, Typewriter, Link, Colour };
constexpr int kLooks = 5;

struct CharacterNote {
    unsigned line;
    char32_t character;
    std::string writtenAs;  // the ASCII form written, "?" when there is none
};

class DocumentWriter {
public:
    explicit DocumentWriter(int maxColumns);

    // The source line of what the walk hands over next.
    void setLine(unsigned line) { line_ = line; }
    unsigned line() const { return line_; }

    // A block-level element of the given role begins or ends; the calls nest.
    // level is a heading's level, 1 for an ordered list, a table's columns
    // (the most that the cells of one row span), the columns a cell spans.
    void begin(Role role, Align align = Align::None, int level = 0);
    void end();
    // An empty block element: a horizontal rule.
    void rule();

    // Inline formatting begins or ends; the calls nest. `tag` is the
    // translator's element, `value` a link's target or a colour number.
    void pushInline(Look look, std::string_view tag, std::string_view value = {});
    void popInline();

    // Text of the document in UTF-8, its white space as HTML renders it
    // (kept inside preformatted text).
    void text(std::string_view utf8);
    void lineBreak();
    // A picture: the translator's image of this source, its alt text kept
    // where the translator can read it back.
    void picture(std::string_view source, std::string_view alt, ImageSide side);
    // A jump target at this place; each label once.
    void target(const std::string& label);
    // The labels of the jump targets so far, each once, in order.
    const std::vector<std::string>& targets() const { return targets_; }

    // Closes everything and gives the body's content; lines()[k] is the
    // source line of the body's line k + 1.
    std::string finish();
    const std::vector<unsigned>& lines() const { return lines_; }
    const std::vector<CharacterNote>& characterNotes() const { return notes_; }

    // Appends a character of running text in its translated form (the
    // escapes and entities, the Windows-1252 byte, or an ASCII form with a
    // note); shared with the title.
    void appendCharacter(std::string& out, char32_t c);

private:
    // The translator's elements that the writer opens as containers.
    enum class Box : unsigned char {
        Body, Blockquote, Ul, Ol, Li, Dl, Dt, Dd, Pre, P, H, Address, Table, Caption, Tr, Td, Th,
    };
    struct OpenBox {
        Box box;
        int level = 0;         // a heading's level
        bool hasText = false;  // something visible has been written into it
        int cells = 0;         // cells opened in a row, rows in a table
        int columns = 0;       // a table: the cells that each of its rows gets
        int span = 1;          // a cell: the columns it spans
    };
    // What the writer made of one block-level element of the walk.
    struct Frame {
        Role role;
        std::size_t depth = 0;       // the boxes open when it began; its end closes those above
        std::size_t inlineMark = 0;  // the inline formatting open when it began
        int table = -1;              // the frame of the innermost table, or -1
        bool asText = false;         // written as running text (line breaks around it)
        bool tableOpen = false;      // a table frame: its box has been opened
        bool captionSeen = false;    // a table frame: its caption has been written
        int columns = 0;             // a table frame: its columns, at most the limit
        bool pre = false;            // inside preformatted text: white space is kept
        bool preAsText = false;      // preformatted text inside running text
        Align align = Align::None;
    };
    struct InlineFormat {
        Look look;
        std::string tag;
        std::string value;
        std::uint32_t id;  // tells two elements of the same look and value apart
    };
    // Where the paragraph open in a text container may be split, and the
    // formatting open there: a line break, a sentence's end, a blank.
    enum class Cut : unsigned char { Break, Sentence, Blank };
    static constexpr int kCuts = 3;
    struct CutPlace {
        std::size_t at = 0;   // in body_; 0: none
        std::size_t size = 0;  // the bytes that the cut replaces
        bool newline = false;  // they hold a line end of the translation
        std::vector<InlineFormat> open;
    };
    // The paragraph of the text container on top: its start tag, where its
    // text begins, what it weighs besides its bytes, its places to cut.
    struct Paragraph {
        std::size_t depth = 0;  // boxes_.size() of its container; 0: none
        std::string start;
        std::size_t from = 0;
        std::size_t extra = 0;  // bytes the RTF adds: escapes, line breaks
        CutPlace cuts[kCuts];
    };
    // Which element of desired_ stands for each look: the outermost for the
    // formatting looks, the innermost for links and colours.
    struct LookChoice {
        int of[kLooks];
    };

    static bool isRunningText(Box b);
    static const char* tagOf(Box b);

    Frame& frame() { return frames_.back(); }
    Box top() const { return boxes_.back().box; }

    // Output of tags and text.
    void raw(std::string_view s);
    void maybeNewline();
    void startTag(std::string_view tag, std::string_view attributes = {});
    void endTag(std::string_view tag);
    void openBox(Box b, int level = 0, Align align = Align::None);
    void closeBox();
    void emptyCell();

    // Paragraphs within the help compiler's limit.
    bool inParagraph() const { return paragraph_.depth != 0 && paragraph_.depth == boxes_.size(); }
    std::size_t paragraphWeight() const { return body_.size() - paragraph_.from + paragraph_.extra; }
    void noteCut(Cut kind, std::size_t at, std::size_t size, bool newline);
    void room(std::size_t n);
    void cutParagraph();
    void weigh(std::size_t from);
    void breakTag();
    void appendText(std::string_view run);
    void closeBoxesAbove(std::size_t depth);
    void closeParagraph();
    bool blockCanOpen() const;

    // Running text.
    void textBreak();
    void ensureTextContainer();
    void prepareContent(bool forBreak);
    void reconcileInline(bool forBreak);
    void closeInline(std::size_t keep);
    void effectiveInline(std::vector<const InlineFormat*>& out, bool forBreak) const;
    void flushTargets();
    void flushPreNewlines(bool atEnd);
    void flushPreBreaks();
    void writeRunningText(std::string_view utf8);
    void writePreText(std::string_view utf8);
    void writePreAsText(std::string_view utf8);
    void content(char32_t c);

    int maxColumns_;
    unsigned line_ = 1;
    std::string body_;
    std::vector<unsigned> lines_;
    bool newlineOk_ = true;  // a line end here is skipped by the translator

    std::vector<OpenBox> boxes_;
    std::vector<Frame> frames_;
    std::vector<InlineFormat> desired_;
    std::vector<LookChoice> choices_;  // choices_[k]: the choice for desired_[0..k]
    std::vector<InlineFormat> open_;     // the inline elements open in the output
    std::vector<const InlineFormat*> want_;  // prepareContent's working list
    std::uint32_t nextInlineId_ = 1;

    bool ready_ = false;          // everything is in place for more running text
    bool atLineStart_ = true;     // nothing written on this line of the container yet
    bool pendingSpace_ = false;   // a blank is due before the next content
    bool spaceHadNewline_ = false;
    bool pendingBreak_ = false;   // a line break is due before the next content
    int pendingPreNewlines_ = 0;  // line ends of preformatted text not yet written
    int preColumn_ = 0;
    std::vector<std::string> pendingTargets_;
    std::unordered_set<std::string> targetsSeen_;  // labels, in lower case (context strings ignore case)
    std::vector<std::string> targets_;

    Paragraph paragraph_;
    char lastContent_ = ' ';  // the last character of text written

    std::unordered_set<char32_t> noted_;
    std::vector<CharacterNote> notes_;
};

// The Windows-1252 bytes of UTF-8 text, each character as appendCharacter
// writes it but without the escapes of HTML (the title of a help project,
// a keyword): a character the set lacks in its usual ASCII form, or "?".
std::string ansiText(std::string_view utf8);

}  // namespace html5
