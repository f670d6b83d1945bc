#include "helpc/rtfread.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <thread>

#include "helpc/pipe.hpp"
#include "helpc/rtftokens.hpp"
#include "helpc/rtfwords.hpp"
#include "platform/ascii.hpp"
#include "platform/blocks.hpp"
#include "platform/threads.hpp"

namespace helpc {

void IgnoredWords::add(std::string_view name, const Place& place) {
    ++total_;
    const auto it = index_.find(name);
    if (it != index_.end()) {
        ++words_[it->second].count;
        return;
    }
    if (words_.size() == kListedMost) return;
    index_.emplace(std::string(name), words_.size());
    words_.push_back(Word{std::string(name), 1, place});
}

namespace {

// Bytes of topic text collected before they go to the sink: the last one
// is held back while it may be the mark of a footnote that follows.
constexpr std::size_t kPendingMost = 4096;
// The file names of a picture reference {bmc file}.
constexpr std::size_t kPictureNameMost = 259;

// What the text of a group is.
enum class Dest : std::uint8_t {
    Topic,        // the topic's text
    Footnote,     // a footnote's text
    FontTable,    // the names of the fonts
    ColourTable,  // the colours, each ended by ";"
    Skip,         // passed over
};

// The character formatting that a font descriptor of the help file holds.
// Its numbers are those of control words, which RTF writes in 16 bits.
struct Look {
    std::int16_t font = 0;
    std::int16_t size = 24;  // half-points
    std::int16_t colour = 0;
    std::uint8_t attributes = 0;  // FontAttribute bits
    std::uint8_t unused = 0;      // so that the eight bytes are all set
    // One test of all eight bytes: text switches look often.
    friend bool operator==(const Look& a, const Look& b) {
        std::uint64_t x, y;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return x == y;
    }
    friend bool operator!=(const Look& a, const Look& b) { return !(a == b); }
};
static_assert(sizeof(Look) == 8, "a look compares as one number");

struct CharState {
    Look look;
    bool hidden = false;  // \v
};

struct Group {
    CharState chars;
    Dest dest = Dest::Topic;
    long openedAt = 0;  // the byte offset of its "{"
};

// The attributes that make the text a hotspot when hidden text follows,
// and so are no part of its font.
constexpr std::uint8_t kHotspotAttributes = kUnderline | kDoubleUnderline | kStrike;

enum class HotspotLook : std::uint8_t { None, Jump, Popup };
HotspotLook hotspotLook(const Look& look) {
    if ((look.attributes & (kDoubleUnderline | kStrike)) != 0) return HotspotLook::Jump;
    if ((look.attributes & kUnderline) != 0) return HotspotLook::Popup;
    return HotspotLook::None;
}

// The pieces of a paragraph: its text, and what stands in it besides.
enum class PieceKind : std::uint8_t { Text, LineBreak, Tab, NbSpace, NbHyphen, Picture };

struct FontEntry {
    int number = 0;
    std::string face;
    FontFamily family = FontFamily::Nil;
};

// The picture references: {bmc file}, {bml file}, {bmr file}.
struct PictureWord {
    char letter;
    PictureAlign align;
};
constexpr PictureWord kPictureWords[] = {
    {'c', PictureAlign::Character},
    {'l', PictureAlign::Left},
    {'r', PictureAlign::Right},
};

// The footnotes that a topic's parts are made of, by their mark.
constexpr std::string_view kFootnoteMarks = "#$K+!@*";

// The characters by name, in the help file's code page (Windows 1252).
struct NamedCharacter {
    RtfWord word;
    char byte;
};
constexpr NamedCharacter kNamedCharacters[] = {
    {RtfWord::Bullet, '\x95'},     {RtfWord::EmDash, '\x97'},          {RtfWord::EnDash, '\x96'},
    {RtfWord::LeftQuote, '\x91'},  {RtfWord::RightQuote, '\x92'},      {RtfWord::LeftDoubleQuote, '\x93'},
    {RtfWord::RightDoubleQuote, '\x94'},
};
// The character a word names; 0 for a word that names none.
char namedCharacter(RtfWord word) {
    for (const NamedCharacter& n : kNamedCharacters) {
        if (n.word == word) return n.byte;
    }
    return 0;
}

// A colour's part, 0 to 255.
std::uint8_t component(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

class RtfReader {
public:
    RtfReader(RtfTokenStream& tokens, const std::string& rtfFile, TopicSink& sink, Messages& messages,
              IgnoredWords& ignored)
        : tokens_(tokens), sink_(sink), messages_(messages), ignored_(ignored) {
        place_.file = rtfFile;
        fileName_ = rtfFile;
    }

    bool read();

private:
    // --- messages
    const Place& here() {
        place_.line = line_;
        return place_;
    }
    void warning(std::string_view message) { messages_.warning(here(), message); }
    void error(std::string_view message) { messages_.error(here(), message); }
    void fatal(std::string_view message, long offset);

    // --- the tokens
    void textRun(std::string_view run);
    void controlSymbol(unsigned char c);
    void word(const RtfWordRow* row, std::string_view name, bool hasParam, int param);
    void topicWord(const RtfWordRow* row, std::string_view name, bool hasParam, int param);
    void openGroup(long offset);
    void closeGroup();
    void destination(Dest dest);
    Group& group() { return groups_[depth_ - 1]; }

    // --- text by destination
    bool inVisibleText() { return group().dest == Dest::Topic && !group().chars.hidden; }
    void piece(PieceKind kind, char elsewhere);
    void text(std::string_view s);
    void byte(char c) { text(std::string_view(&c, 1)); }
    void fontTableText(std::string_view s);
    void colourTableText(std::string_view s);
    void commitFont();
    void footnoteText(std::string_view s);

    // --- the topic's text
    void topicText(std::string_view s);
    void visible(PieceKind kind, std::string_view s, const PictureRef* picture);
    void hiddenText(std::string_view s);
    void scanPicture(std::string_view s);
    void abortPicture();
    void escapedBrace(char brace);
    void settle();
    void flushPending(bool holdLast = false);
    void appendPending(std::string_view s);
    void appendRun(std::string_view run);
    void emitPiece(PieceKind kind, std::string_view s, const PictureRef* picture, const Look& look);
    void emitFont(const Look& look);
    Font fontOf(const Look& look);
    const FontEntry* fontEntry(int number);
    bool retractMark(char& mark);

    // --- hotspots
    void startCandidate(HotspotLook look);
    void addToCandidate(PieceKind kind, std::string_view s, const PictureRef* picture);
    void failCandidate();
    void finishHotspot();
    void replayCandidate(bool asHotspot);

    // --- footnotes
    void beginFootnote();
    void endFootnote();
    bool startFootnote(const char* kind, bool* given);
    void contextFootnote(std::string_view name);
    void keywordFootnote(std::string_view keywords);

    // --- paragraphs, topics and rows
    void beforeContent();
    void ensureTopic();
    bool topicHasParts() const;
    bool textBegan() const;
    void paragraphEnd();
    void endParagraphAs(const ParagraphFormat& format);
    void markScrolling(bool nonScrolling);
    void topicEnd();
    void resetPara();
    void cellEnd();
    void rowEnd();
    void beginRowNow();
    void closeRow();
    bool rowDefined() const { return !rowDef_.rightEdges.empty(); }

    RtfTokenStream& tokens_;
    TopicSink& sink_;
    Messages& messages_;
    IgnoredWords& ignored_;
    std::string fileName_;
    Place place_;
    unsigned line_ = 1;
    bool fatal_ = false;

    std::array<Group, kGroupDepthMost> groups_{};
    std::size_t depth_ = 0;
    bool groupStart_ = false;  // nothing read yet behind the last "{"
    bool isStarNext_ = false;  // "\*" read: the word behind it opens the group

    // The tables.
    int deff_ = 0;
    std::vector<FontEntry> fonts_;
    FontEntry fontDraft_;
    bool fontDraftOpen_ = false;
    std::vector<Rgb> colours_;
    Rgb colourDraft_;
    const FontEntry* lastFont_ = nullptr;
    struct CachedFont {
        bool made = false;
        Look look;
        Font font;
    };
    // A slot from the top bits of a product; the sink is told the slot.
    std::array<CachedFont, kFontSlots> fontCache_;
    void forgetFonts() {
        for (CachedFont& c : fontCache_) c.made = false;
    }
    std::vector<int> fontsWarned_;

    // The paragraph's formatting.
    ParagraphFormat para_;
    TabKind tabKind_ = TabKind::Left;
    bool keepNext_ = false;
    bool inTable_ = false;

    // The text held before it goes to the sink.
    char pending_[kPendingMost + kBlock];  // the room behind takes what a block copy brings beyond a run
    std::size_t pendingSize_ = 0;
    Look pendingLook_;
    Look emittedLook_;
    bool fontEmitted_ = false;

    // A picture reference being read: the text behind "\{".
    bool scanning_ = false;
    std::string scanned_;

    // A hotspot's text, held until its hidden target is read.
    struct CandidatePiece {
        PieceKind kind;
        Look look;
        std::uint32_t offset;
        std::uint32_t length;
    };
    bool candidate_ = false;
    HotspotLook candidateLook_ = HotspotLook::None;
    std::string candidateText_;
    std::vector<CandidatePiece> candidatePieces_;
    std::vector<PictureRef> candidatePictures_;
    bool targetOpen_ = false;
    std::string target_;
    bool targetCut_ = false;
    Hotspot hotspot_;

    // The footnote being read.
    std::size_t footnoteDepth_ = 0;
    char footnoteMark_ = 0;
    std::string footnote_;
    bool footnoteCut_ = false;
    std::size_t footnoteFirstDepth_ = 0;  // the group of its first character, for a mark repeated inside
    unsigned footnoteLine_ = 0;

    // The topic.
    bool topicBegun_ = false;
    TopicStart start_;
    bool titleGiven_ = false;
    bool browseGiven_ = false;
    std::vector<std::pair<std::string, unsigned>> earlyContexts_;
    std::vector<std::pair<std::string, unsigned>> earlyKeywords_;
    bool paraHasContent_ = false;
    bool scrolled_ = false;
    bool keepnWarned_ = false;
    bool hiddenWarned_ = false;
    bool tableWarned_ = false;

    // Rows.
    RowFormat rowDef_;
    std::vector<bool> rowMerged_;   // per cell of the definition: merged with the one before
    bool mergeNext_ = false;
    RowFormat row_;                 // the row open, as the sink has it
    std::vector<bool> cellEndsColumn_;
    bool inRow_ = false;
    std::size_t cellIndex_ = 0;     // the RTF cell of the open row
    std::size_t columnIndex_ = 0;   // the sink's cell of the open row
    bool cellDeferred_ = false;     // a merged cell's end, held until its last part
    ParagraphFormat deferredFormat_;
    bool extraCellsWarned_ = false;
};

// The message names the byte offset where it puts a "#".
void RtfReader::fatal(std::string_view message, long offset) {
    std::string text(message);
    const std::size_t at = text.find('#');
    if (at != std::string::npos) text.replace(at, 1, std::to_string(offset));
    place_.line = line_;
    messages_.error(place_, text);
    fatal_ = true;
}

// ---------------------------------------------------------------------------
// The tokens.

bool RtfReader::read() {
    sink_.beginFile(fileName_);
    while (!fatal_) {
        const RtfToken kind = tokens_.next();
        const bool groupStart = groupStart_;
        groupStart_ = false;
        // The two kinds of token most met first, each by a test of its own.
        if (kind == RtfToken::Word) {
            const RtfWordToken w = tokens_.word();
            word(w.row, w.name, w.hasParam, w.param);
            continue;
        }
        if (kind == RtfToken::Text) {
            textRun(tokens_.text());
            continue;
        }
        switch (kind) {
            case RtfToken::Text:
            case RtfToken::Word: break;  // taken in front of the switch
            case RtfToken::Symbol:
                groupStart_ = groupStart;  // "\*" looks at it
                controlSymbol(tokens_.character());
                if (!isStarNext_) groupStart_ = false;
                isStarNext_ = false;
                break;
            case RtfToken::Byte: {
                const auto b = static_cast<char>(tokens_.character());
                if (b != '\0' && group().dest != Dest::Skip) byte(b);
                break;
            }
            case RtfToken::Open:
                openGroup(tokens_.offset());
                groupStart_ = true;
                break;
            case RtfToken::Close:
                closeGroup();  // the file's first one ends the RTF: the End token follows
                break;
            case RtfToken::LineEnd:
                ++line_;
                groupStart_ = groupStart;
                break;
            case RtfToken::Tab: piece(PieceKind::Tab, ' '); break;
            case RtfToken::Nul: break;  // no text
            case RtfToken::End: {
                long at = 0;
                switch (tokens_.end(&at)) {
                    case RtfEnd::Closed: return true;
                    case RtfEnd::More:
                        fatal("unbalanced braces: the file's first group is closed in front of byte #, and more follows", at);
                        return false;
                    case RtfEnd::Cut:
                        fatal("unbalanced braces: the group opened at byte # is not closed at the end of the file",
                              group().openedAt);
                        return false;
                    case RtfEnd::NotRtf:
                        error("not an RTF file: it does not begin with \"{\\rtf\"; left out");
                        return true;
                    case RtfEnd::Unread:
                        // No fault of the RTF: the topic ends with what was
                        // read, and the caller tells of the read error.
                        if (depth_ > 0) topicEnd();
                        return true;
                }
                return false;
            }
        }
    }
    return false;
}

void RtfReader::textRun(std::string_view run) {
    const Dest dest = group().dest;
    if (dest == Dest::Skip) return;
    // Most text of a topic is plain: it goes straight behind the text held.
    const Group& g = group();
    if (kFastRoads && dest == Dest::Topic && !g.chars.hidden && !scanning_ && !candidate_ && !targetOpen_ &&
        (g.chars.look.attributes & kHotspotAttributes) == 0) {
        if (pendingSize_ != 0 && pendingLook_ != g.chars.look) flushPending();
        pendingLook_ = g.chars.look;
        appendRun(run);
        return;
    }
    text(run);
}

void RtfReader::controlSymbol(unsigned char c) {
    const Dest dest = group().dest;
    switch (c) {
        case '\'': return;  // no hexadecimal digits behind it: nothing
        case '\\': byte('\\'); return;
        case '{':
        case '}':
            if (inVisibleText()) {
                escapedBrace(static_cast<char>(c));
            } else {
                byte(static_cast<char>(c));
            }
            return;
        case '*':
            // Only as the first thing in its group: a destination that a
            // reader which does not know it passes over.
            if (groupStart_) {
                destination(Dest::Skip);
                isStarNext_ = true;
            }
            return;
        case '~': piece(PieceKind::NbSpace, ' '); return;
        case '_': piece(PieceKind::NbHyphen, '-'); return;
        case '-': return;  // an optional hyphen: the viewer breaks lines at blanks only
        case '\n':
        case '\r':
            // A backslash at a line's end is a paragraph's end.
            ++line_;
            if (dest == Dest::Topic) paragraphEnd();
            return;
        default:
            if (dest == Dest::Topic) {
                const char symbol[2] = {'\\', static_cast<char>(c)};
                ignored_.add(std::string_view(symbol, 2), here());
            }
            return;
    }
}

// A destination word makes its group a destination; the file's first
// group stays the topic's text, whatever stands in it.
void RtfReader::destination(Dest dest) {
    if (depth_ > 1) group().dest = dest;
}

void RtfReader::openGroup(long offset) {
    if (depth_ == kGroupDepthMost) {
        fatal("groups nested more than 512 deep at byte #", offset);
        return;
    }
    Group g;
    if (depth_ > 0) g = group();
    g.openedAt = offset;
    groups_[depth_++] = g;
}

// The group closed; the file's first one ends the topic.
void RtfReader::closeGroup() {
    const Dest dest = group().dest;
    if (dest == Dest::FontTable) commitFont();
    if (dest == Dest::Footnote && footnoteFirstDepth_ == depth_ && depth_ > footnoteDepth_ && footnote_.size() == 1 &&
        footnote_[0] == footnoteMark_) {
        // The mark repeated as the footnote's first character, in a group
        // of its own, as word processors write it.
        footnote_.clear();
        footnoteFirstDepth_ = 0;
    }
    if (depth_ == 1) {
        // The topic ends while its group still stands: what it holds back
        // (a picture reference cut short, a hotspot) goes out as its text.
        topicEnd();
        --depth_;
        return;
    }
    const bool endsFootnote = dest == Dest::Footnote && depth_ == footnoteDepth_;
    --depth_;
    if (endsFootnote) endFootnote();
}

void RtfReader::word(const RtfWordRow* row, std::string_view name, bool hasParam, int param) {
    Group& g = group();
    const RtfWord w = row != nullptr ? row->word : RtfWord::Skip;
    switch (g.dest) {
        case Dest::Skip: return;
        case Dest::FontTable:
            if (row == nullptr) return;
            switch (w) {
                case RtfWord::FontNumber:
                    commitFont();
                    fontDraft_ = FontEntry{};
                    fontDraft_.number = hasParam ? param : 0;
                    fontDraftOpen_ = true;
                    return;
                case RtfWord::FamilyNil: fontDraft_.family = FontFamily::Nil; return;
                case RtfWord::FamilyRoman: fontDraft_.family = FontFamily::Roman; return;
                case RtfWord::FamilySwiss: fontDraft_.family = FontFamily::Swiss; return;
                case RtfWord::FamilyModern: fontDraft_.family = FontFamily::Modern; return;
                case RtfWord::FamilyScript: fontDraft_.family = FontFamily::Script; return;
                case RtfWord::FamilyDecor: fontDraft_.family = FontFamily::Decorative; return;
                case RtfWord::FamilyTech: fontDraft_.family = FontFamily::Nil; return;
                case RtfWord::Skip: destination(Dest::Skip); return;
                default: return;
            }
        case Dest::ColourTable:
            if (row == nullptr) return;
            switch (w) {
                case RtfWord::Red: colourDraft_.red = component(param); return;
                case RtfWord::Green: colourDraft_.green = component(param); return;
                case RtfWord::Blue: colourDraft_.blue = component(param); return;
                case RtfWord::Skip: destination(Dest::Skip); return;
                default: return;
            }
        case Dest::Footnote:
            // A footnote is read for its text; its formatting means nothing.
            if (row == nullptr) return;
            if (w == RtfWord::Skip) {
                destination(Dest::Skip);
            } else if (w == RtfWord::Tab) {
                footnoteText(" ");
            } else if (const char c = namedCharacter(w); c != 0) {
                footnoteText(std::string_view(&c, 1));
            }
            return;
        case Dest::Topic: topicWord(row, name, hasParam, param); return;
    }
}

void RtfReader::topicWord(const RtfWordRow* row, std::string_view name, bool hasParam, int param) {
    if (row == nullptr) {
        ignored_.add(name, here());
        return;
    }
    Group& g = group();
    Look& look = g.chars.look;
    // A switch that a 0 turns off.
    const bool on = !hasParam || param != 0;
    const auto attribute = [&](std::uint8_t bits) {
        look.attributes = static_cast<std::uint8_t>(on ? look.attributes | bits : look.attributes & ~bits);
    };
    switch (row->word) {
        case RtfWord::Rtf:
        case RtfWord::Ansi:
        case RtfWord::Mac: break;
        case RtfWord::Deff:
            deff_ = hasParam ? param : 0;
            look.font = static_cast<std::int16_t>(deff_);
            break;
        case RtfWord::FontTable:
            destination(Dest::FontTable);
            fontDraftOpen_ = false;
            break;
        case RtfWord::ColourTable:
            destination(Dest::ColourTable);
            colourDraft_ = Rgb{};
            break;
        case RtfWord::Footnote:
            if (depth_ > 1) beginFootnote();
            break;
        case RtfWord::FontNumber: look.font = static_cast<std::int16_t>(hasParam ? param : 0); break;
        case RtfWord::FamilyNil:
        case RtfWord::FamilyRoman:
        case RtfWord::FamilySwiss:
        case RtfWord::FamilyModern:
        case RtfWord::FamilyScript:
        case RtfWord::FamilyDecor:
        case RtfWord::FamilyTech:
        case RtfWord::Red:
        case RtfWord::Green:
        case RtfWord::Blue: break;  // only their tables read them
        case RtfWord::Plain:
            g.chars = CharState{};
            g.chars.look.font = static_cast<std::int16_t>(deff_);
            break;
        case RtfWord::Bold: attribute(kBold); break;
        case RtfWord::Italic: attribute(kItalic); break;
        case RtfWord::Underline: attribute(kUnderline); break;
        case RtfWord::DoubleUl: attribute(kDoubleUnderline); break;
        case RtfWord::NoUnderline:
            look.attributes = static_cast<std::uint8_t>(look.attributes & ~(kUnderline | kDoubleUnderline));
            break;
        case RtfWord::Strike: attribute(kStrike); break;
        case RtfWord::SmallCaps: attribute(kSmallCaps); break;
        case RtfWord::Hidden: g.chars.hidden = on; break;
        case RtfWord::FontSize: look.size = static_cast<std::int16_t>(hasParam ? param : 24); break;
        case RtfWord::Colour: look.colour = static_cast<std::int16_t>(hasParam ? param : 0); break;
        case RtfWord::Pard:
            // The text read so far stands where the paragraph stood.
            settle();
            flushPending();
            resetPara();
            break;
        case RtfWord::SpaceBefore: para_.spaceBefore = param; break;
        case RtfWord::SpaceAfter: para_.spaceAfter = param; break;
        case RtfWord::LineSpacing: para_.lineSpacing = param; break;
        case RtfWord::LeftIndent: para_.leftIndent = param; break;
        case RtfWord::RightIndent: para_.rightIndent = param; break;
        case RtfWord::FirstIndent: para_.firstIndent = param; break;
        case RtfWord::AlignLeft: para_.alignment = Alignment::Left; break;
        case RtfWord::AlignCentre: para_.alignment = Alignment::Centre; break;
        case RtfWord::AlignRight: para_.alignment = Alignment::Right; break;
        case RtfWord::Justify: para_.alignment = Alignment::Justify; break;
        case RtfWord::Keep: para_.keep = on; break;
        case RtfWord::KeepNext: keepNext_ = on; break;
        case RtfWord::TabStop:
            para_.tabs.push_back(TabStop{param, tabKind_});
            tabKind_ = TabKind::Left;
            break;
        case RtfWord::TabRight: tabKind_ = TabKind::Right; break;
        case RtfWord::TabCentre: tabKind_ = TabKind::Centre; break;
        case RtfWord::InTable:
            if (!inTable_) {
                // Text in front of \intbl, as topicc writes a table's
                // caption, is a paragraph of its own before the table.
                settle();
                flushPending();
                if (paraHasContent_) paragraphEnd();
            }
            inTable_ = true;
            break;
        case RtfWord::Par: paragraphEnd(); break;
        case RtfWord::Line: piece(PieceKind::LineBreak, 0); break;
        case RtfWord::Tab: piece(PieceKind::Tab, 0); break;
        case RtfWord::Page: topicEnd(); break;
        case RtfWord::RowDefaults:
            rowDef_ = RowFormat{};
            rowMerged_.clear();
            mergeNext_ = false;
            break;
        case RtfWord::RowGap: rowDef_.gap = param; break;
        case RtfWord::RowLeft: rowDef_.left = param; break;
        case RtfWord::CellRight:
            rowDef_.rightEdges.push_back(param);
            rowMerged_.push_back(mergeNext_ && rowDef_.rightEdges.size() > 1);
            mergeNext_ = false;
            break;
        case RtfWord::MergeFirst: mergeNext_ = false; break;
        case RtfWord::MergeNext: mergeNext_ = true; break;
        case RtfWord::Cell: cellEnd(); break;
        case RtfWord::Row: rowEnd(); break;
        case RtfWord::Bullet:
        case RtfWord::EmDash:
        case RtfWord::EnDash:
        case RtfWord::LeftQuote:
        case RtfWord::RightQuote:
        case RtfWord::LeftDoubleQuote:
        case RtfWord::RightDoubleQuote:
            byte(namedCharacter(row->word));
            break;
        case RtfWord::Binary: break;  // passed over by the tokenizer
        case RtfWord::Skip: destination(Dest::Skip); break;
    }
}

// ---------------------------------------------------------------------------
// Text by destination.

// A piece of the topic's visible text; elsewhere (a footnote, hidden
// text) the character that stands for it, if any.
void RtfReader::piece(PieceKind kind, char elsewhere) {
    if (inVisibleText()) {
        visible(kind, {}, nullptr);
    } else if (elsewhere != 0) {
        byte(elsewhere);
    }
}

void RtfReader::text(std::string_view s) {
    if (s.empty()) return;
    const Group& g = group();
    switch (g.dest) {
        case Dest::Topic:
            if (g.chars.hidden) {
                hiddenText(s);
            } else {
                topicText(s);
            }
            return;
        case Dest::Footnote: footnoteText(s); return;
        case Dest::FontTable: fontTableText(s); return;
        case Dest::ColourTable: colourTableText(s); return;
        case Dest::Skip: return;
    }
}

// A font's name runs to its ";".
void RtfReader::fontTableText(std::string_view s) {
    while (!s.empty()) {
        const std::size_t semicolon = s.find(';');
        if (fontDraftOpen_ && fontDraft_.face.size() < 255) {
            fontDraft_.face.append(s.substr(0, std::min(semicolon, 255 - fontDraft_.face.size())));
        }
        if (semicolon == std::string_view::npos) return;
        commitFont();
        s.remove_prefix(semicolon + 1);
    }
}

void RtfReader::commitFont() {
    if (!fontDraftOpen_) return;
    fontDraftOpen_ = false;
    fontDraft_.face = std::string(trimBlanks(fontDraft_.face));
    forgetFonts();
    for (FontEntry& f : fonts_) {
        if (f.number == fontDraft_.number) {
            f = fontDraft_;
            return;
        }
    }
    if (fonts_.size() == kFontsMost) {
        warning("font table with more than 1,000 fonts: the rest ignored");
        return;
    }
    fonts_.push_back(fontDraft_);
    lastFont_ = nullptr;  // the vector may have moved
}

// Each colour ends with its ";", the first (the default colour) often
// without any value.
void RtfReader::colourTableText(std::string_view s) {
    for (char c : s) {
        if (c != ';') continue;
        if (colours_.size() == kColoursMost) {
            warning("colour table with more than 1,000 colours: the rest ignored");
            colourDraft_ = Rgb{};
            continue;
        }
        colours_.push_back(colourDraft_);
        colourDraft_ = Rgb{};
        forgetFonts();
    }
}

void RtfReader::footnoteText(std::string_view s) {
    if (footnote_.empty()) {
        // Blanks in front of the text are no part of it.
        while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
        if (s.empty()) return;
        if (footnoteFirstDepth_ == 0) footnoteFirstDepth_ = depth_;
    }
    const std::size_t room = kFootnoteMost - std::min(footnote_.size(), kFootnoteMost);
    if (s.size() > room) footnoteCut_ = true;
    footnote_.append(s.substr(0, room));
}

// ---------------------------------------------------------------------------
// The topic's text.

void RtfReader::topicText(std::string_view s) {
    if (scanning_) {
        scanPicture(s);
        return;
    }
    visible(PieceKind::Text, s, nullptr);
}

// A visible piece goes where the hotspot state sends it: into the text of
// a hotspot whose target may follow, or to the paragraph.
void RtfReader::visible(PieceKind kind, std::string_view s, const PictureRef* picture) {
    if (scanning_) abortPicture();
    if (targetOpen_) finishHotspot();
    const Look& look = group().chars.look;
    const HotspotLook hot = hotspotLook(look);
    if (hot != HotspotLook::None) {
        if (candidate_ && candidateLook_ != hot) failCandidate();
        if (!candidate_) startCandidate(hot);
        addToCandidate(kind, s, picture);
        return;
    }
    if (candidate_) failCandidate();
    emitPiece(kind, s, picture, look);
}

// Text goes out through the pending buffer, so that the last character in
// front of a footnote can still be taken back as its mark.
void RtfReader::emitPiece(PieceKind kind, std::string_view s, const PictureRef* picture, const Look& look) {
    if (kind == PieceKind::Text) {
        if (pendingSize_ != 0 && pendingLook_ != look) flushPending();
        pendingLook_ = look;
        appendPending(s);
        return;
    }
    flushPending();
    beforeContent();
    switch (kind) {
        case PieceKind::Text: break;
        case PieceKind::LineBreak: sink_.lineBreak(); break;
        case PieceKind::Tab: sink_.tab(); break;
        case PieceKind::NbSpace:
            emitFont(look);
            sink_.nonBreakingSpace();
            break;
        case PieceKind::NbHyphen:
            emitFont(look);
            sink_.nonBreakingHyphen();
            break;
        case PieceKind::Picture: sink_.picture(*picture); break;
    }
}

// A run of a piece of tokens: copied in blocks of sixteen bytes, the last
// reaching into both buffers' room behind, where the run fits the room left.
void RtfReader::appendRun(std::string_view run) {
    if (!kFastRoads || run.size() > kPendingMost - pendingSize_) {
        appendPending(run);
        return;
    }
    char* to = pending_ + pendingSize_;
    for (std::size_t i = 0; i < run.size(); i += kBlock) std::memcpy(to + i, run.data() + i, kBlock);
    pendingSize_ += run.size();
}

void RtfReader::appendPending(std::string_view s) {
    while (!s.empty()) {
        if (pendingSize_ == kPendingMost) flushPending(true);
        const std::size_t n = std::min(kPendingMost - pendingSize_, s.size());
        std::memcpy(pending_ + pendingSize_, s.data(), n);
        pendingSize_ += n;
        s.remove_prefix(n);
    }
}

void RtfReader::flushPending(bool holdLast) {
    const std::size_t n = holdLast ? pendingSize_ - 1 : pendingSize_;
    if (pendingSize_ == 0 || n == 0) return;
    beforeContent();
    emitFont(pendingLook_);
    sink_.text(std::string_view(pending_, n));
    if (holdLast) pending_[0] = pending_[pendingSize_ - 1];
    pendingSize_ -= n;
}

void RtfReader::emitFont(const Look& look) {
    if (fontEmitted_ && emittedLook_ == look) return;
    emittedLook_ = look;
    fontEmitted_ = true;
    // A document switches between a few looks: each is made into a font
    // once, and kept in the slot its numbers choose.
    std::uint64_t numbers;
    std::memcpy(&numbers, &look, sizeof numbers);
    const std::size_t slot = static_cast<std::size_t>((numbers * 0x9E3779B97F4A7C15u) >> (64 - kFontSlotBits));
    CachedFont& c = fontCache_[slot];
    const bool fresh = !c.made || c.look != look;
    if (fresh) {
        c.font = fontOf(look);
        c.look = look;
        c.made = true;
    }
    sink_.slotFont(c.font, static_cast<unsigned>(slot), fresh);
}

const FontEntry* RtfReader::fontEntry(int number) {
    if (lastFont_ != nullptr && lastFont_->number == number) return lastFont_;
    for (const FontEntry& f : fonts_) {
        if (f.number == number) return lastFont_ = &f;
    }
    return nullptr;
}

Font RtfReader::fontOf(const Look& look) {
    Font font;
    const FontEntry* entry = fontEntry(look.font);
    if (entry == nullptr && !fonts_.empty()) {
        bool warned = false;
        for (int n : fontsWarned_) warned = warned || n == look.font;
        if (!warned && fontsWarned_.size() < 64) {
            fontsWarned_.push_back(look.font);
            warning("font " + std::to_string(look.font) + " is not in the font table: the default font is used");
        }
        entry = fontEntry(deff_);
        if (entry == nullptr && !fonts_.empty()) entry = &fonts_.front();
    }
    if (entry != nullptr) {
        font.face = entry->face;
        font.family = entry->family;
    } else {
        font.face = "Helv";  // the viewer's own face, for a file without a font table
        font.family = FontFamily::Swiss;
    }
    font.halfPoints = look.size;
    font.attributes = look.attributes;
    if (look.colour > 0 && static_cast<std::size_t>(look.colour) < colours_.size()) {
        font.colour = colours_[static_cast<std::size_t>(look.colour)];
    }
    return font;
}

// "\{" starts what may be a picture reference, "{bmc file}".
void RtfReader::escapedBrace(char brace) {
    if (brace == '{') {
        if (scanning_) abortPicture();
        scanning_ = true;
        scanned_.clear();
        return;
    }
    if (!scanning_) {
        visible(PieceKind::Text, "}", nullptr);
        return;
    }
    const std::string_view s = scanned_;
    PictureRef picture;
    bool matched = s.size() > 4 && lowerAscii(s[0]) == 'b' && lowerAscii(s[1]) == 'm' && isBlank(s[3]);
    if (matched) {
        matched = false;
        for (const PictureWord& w : kPictureWords) {
            if (lowerAscii(s[2]) == w.letter) {
                picture.align = w.align;
                matched = true;
            }
        }
    }
    const std::string_view file = matched ? trimBlanks(s.substr(4)) : std::string_view();
    if (file.empty()) {
        abortPicture();
        visible(PieceKind::Text, "}", nullptr);
        return;
    }
    scanning_ = false;
    picture.file = std::string(file);
    picture.place = here();
    visible(PieceKind::Picture, {}, &picture);
}

// The text behind "\{" while it may still be a picture reference.
void RtfReader::scanPicture(std::string_view s) {
    scanned_.append(s);
    static constexpr std::string_view kPrefix = "bm";
    bool possible = scanned_.size() <= 4 + kPictureNameMost;
    for (std::size_t i = 0; possible && i < scanned_.size() && i < 4; ++i) {
        const char c = lowerAscii(scanned_[i]);
        if (i < 2) {
            possible = c == kPrefix[i];
        } else if (i == 2) {
            possible = c == 'c' || c == 'l' || c == 'r';
        } else {
            possible = isBlank(c);
        }
    }
    if (!possible) abortPicture();
}

// What was read behind "\{" is text after all.
void RtfReader::abortPicture() {
    scanning_ = false;
    std::string s = "{";
    s += scanned_;
    scanned_.clear();
    visible(PieceKind::Text, s, nullptr);
}

void RtfReader::hiddenText(std::string_view s) {
    if (scanning_) abortPicture();
    if (candidate_) {
        targetOpen_ = true;
        const std::size_t room = kTargetMost - std::min(target_.size(), kTargetMost);
        if (s.size() > room) targetCut_ = true;
        target_.append(s.substr(0, room));
        return;
    }
    if (!hiddenWarned_) {
        hiddenWarned_ = true;
        warning("hidden text that follows no hotspot: ignored");
    }
}

// Before anything but text: a picture reference, a hotspot and its
// target that are open are taken as they stand.
void RtfReader::settle() {
    if (scanning_) abortPicture();
    if (targetOpen_) {
        finishHotspot();
    } else if (candidate_) {
        failCandidate();
    }
}

// ---------------------------------------------------------------------------
// Hotspots.

void RtfReader::startCandidate(HotspotLook look) {
    flushPending();
    candidate_ = true;
    candidateLook_ = look;
    candidateText_.clear();
    candidatePieces_.clear();
    candidatePictures_.clear();
    target_.clear();
    targetCut_ = false;
}

void RtfReader::addToCandidate(PieceKind kind, std::string_view s, const PictureRef* picture) {
    const Look& look = group().chars.look;
    if (kind == PieceKind::Text) {
        if (candidateText_.size() + s.size() > kHotspotTextMost) {
            warning("hotspot text longer than 4,096 bytes: shown as text");
            failCandidate();
            emitPiece(kind, s, picture, look);
            return;
        }
        const auto offset = static_cast<std::uint32_t>(candidateText_.size());
        candidateText_.append(s);
        if (!candidatePieces_.empty()) {
            CandidatePiece& last = candidatePieces_.back();
            if (last.kind == PieceKind::Text && last.look == look) {
                last.length += static_cast<std::uint32_t>(s.size());
                return;
            }
        }
        candidatePieces_.push_back(CandidatePiece{kind, look, offset, static_cast<std::uint32_t>(s.size())});
        return;
    }
    std::uint32_t index = 0;
    if (kind == PieceKind::Picture) {
        index = static_cast<std::uint32_t>(candidatePictures_.size());
        candidatePictures_.push_back(*picture);
    }
    if (candidatePieces_.size() >= kHotspotTextMost) {
        warning("hotspot text longer than 4,096 bytes: shown as text");
        failCandidate();
        emitPiece(kind, s, picture, look);
        return;
    }
    candidatePieces_.push_back(CandidatePiece{kind, look, index, 0});
}

void RtfReader::replayCandidate(bool asHotspot) {
    candidate_ = false;
    targetOpen_ = false;
    for (const CandidatePiece& piece : candidatePieces_) {
        Look look = piece.look;
        if (asHotspot) look.attributes = static_cast<std::uint8_t>(look.attributes & ~kHotspotAttributes);
        const PictureRef* picture = piece.kind == PieceKind::Picture ? &candidatePictures_[piece.offset] : nullptr;
        const std::string_view s = piece.kind == PieceKind::Text
                                       ? std::string_view(candidateText_).substr(piece.offset, piece.length)
                                       : std::string_view();
        if (asHotspot && piece.kind == PieceKind::Text) {
            // A hotspot's text goes out at once: it is no mark.
            beforeContent();
            emitFont(look);
            sink_.text(s);
        } else {
            emitPiece(piece.kind, s, picture, look);
        }
    }
    candidatePieces_.clear();
    candidateText_.clear();
    candidatePictures_.clear();
}

// Text underlined and no hidden text behind it: formatted text.
void RtfReader::failCandidate() { replayCandidate(false); }

// The hidden text is read: the text in front of it is the hotspot, the
// hidden text its target: "ctx", "ctx>window", "ctx@file.hlp" (either
// order), or "!macro".
void RtfReader::finishHotspot() {
    std::string_view t = trimBlanks(target_);
    if (targetCut_) error("hotspot target longer than 1,023 bytes: cut");
    hotspot_.window.clear();
    hotspot_.file.clear();
    if (!t.empty() && t[0] == '!') {
        hotspot_.kind = HotspotKind::Macro;
        t = trimBlanks(t.substr(1));
    } else {
        hotspot_.kind = candidateLook_ == HotspotLook::Popup ? HotspotKind::Popup : HotspotKind::Jump;
        // "%" and "*" in front ask for a hotspot not drawn as one, which
        // the 3.1 viewer draws as every other.
        if (!t.empty() && (t[0] == '%' || t[0] == '*')) t.remove_prefix(1);
        const std::size_t window = t.find('>');
        const std::size_t file = t.find('@');
        if (window != std::string_view::npos) {
            const std::size_t end = file != std::string_view::npos && file > window ? file : t.size();
            hotspot_.window = std::string(trimBlanks(t.substr(window + 1, end - window - 1)));
        }
        if (file != std::string_view::npos) {
            const std::size_t end = window != std::string_view::npos && window > file ? window : t.size();
            hotspot_.file = std::string(trimBlanks(t.substr(file + 1, end - file - 1)));
        }
        t = trimBlanks(t.substr(0, std::min(window, file)));
    }
    if (t.empty()) {
        error("hotspot without a target: shown as text");
        failCandidate();
        return;
    }
    hotspot_.target = std::string(t);
    hotspot_.place = here();
    flushPending();
    beforeContent();
    sink_.beginHotspot(hotspot_);
    replayCandidate(true);
    sink_.endHotspot();
}

// ---------------------------------------------------------------------------
// Footnotes.

// The character in front of the footnote is its mark; it is no text.
bool RtfReader::retractMark(char& mark) {
    mark = 0;
    if (scanning_) abortPicture();
    if (candidate_ && !targetOpen_) {
        if (candidatePieces_.empty() || candidatePieces_.back().kind != PieceKind::Text) return false;
        CandidatePiece& last = candidatePieces_.back();
        const char c = candidateText_.back();
        if (kFootnoteMarks.find(c) == std::string_view::npos) return false;
        candidateText_.pop_back();
        if (--last.length == 0) candidatePieces_.pop_back();
        mark = c;
        return true;
    }
    if (pendingSize_ == 0) return false;
    const char c = pending_[pendingSize_ - 1];
    if (kFootnoteMarks.find(c) == std::string_view::npos) return false;
    --pendingSize_;
    mark = c;
    return true;
}

void RtfReader::beginFootnote() {
    char mark = 0;
    retractMark(mark);
    group().dest = Dest::Footnote;
    footnoteDepth_ = depth_;
    footnoteMark_ = mark;
    footnote_.clear();
    footnoteCut_ = false;
    footnoteFirstDepth_ = 0;
    footnoteLine_ = line_;
}

void RtfReader::endFootnote() {
    const unsigned line = line_;
    line_ = footnoteLine_;
    const std::string_view text = trimBlanks(footnote_);
    if (footnoteCut_) error("footnote longer than 1,023 bytes: cut");
    switch (footnoteMark_) {
        case '#':
            if (text.empty()) {
                error("context string footnote without a context string");
            } else {
                contextFootnote(text);
            }
            break;
        case '$':
            if (startFootnote("title", &titleGiven_)) {
                start_.title = std::string(text);
                place_.topic = start_.title;
            }
            break;
        case 'K': keywordFootnote(text); break;
        case '+':
            // An empty one puts the topic into the sequence where it stands.
            if (startFootnote("browse", &browseGiven_)) start_.browse = text.empty() ? "auto" : std::string(text);
            break;
        case '!':
            if (startFootnote("macro", nullptr) && !text.empty()) start_.macros.emplace_back(text);
            break;
        case '@':  // a comment
        case '*':  // build tags, which only BUILD reads
            break;
        default: warning("footnote without a mark #, $, K, +, !, @ or * in front of it: ignored"); break;
    }
    line_ = line;
    footnote_.clear();
    footnoteDepth_ = 0;
}

// A footnote of the topic's start: it stands in front of the text, and
// where given, once. False, with a warning, when it is ignored.
bool RtfReader::startFootnote(const char* kind, bool* given) {
    if (textBegan()) {
        warning(std::string(kind) + " footnote after the topic's text began: ignored");
        return false;
    }
    if (given != nullptr && *given) {
        warning(std::string("second ") + kind + " footnote of the topic: ignored");
        return false;
    }
    if (given != nullptr) *given = true;
    return true;
}

void RtfReader::contextFootnote(std::string_view name) {
    if (!textBegan()) {
        earlyContexts_.emplace_back(std::string(name), line_);
        return;
    }
    settle();
    flushPending();
    sink_.context(std::string(name), here());
}

void RtfReader::keywordFootnote(std::string_view keywords) {
    if (textBegan()) {
        settle();
        flushPending();
    }
    while (!keywords.empty()) {
        const std::size_t semicolon = keywords.find(';');
        const std::string_view k = trimBlanks(keywords.substr(0, semicolon));
        keywords.remove_prefix(semicolon == std::string_view::npos ? keywords.size() : semicolon + 1);
        if (k.empty()) continue;
        if (topicBegun_) {
            sink_.keyword(std::string(k), here());
        } else {
            earlyKeywords_.emplace_back(std::string(k), line_);
        }
    }
}

// ---------------------------------------------------------------------------
// Paragraphs, topics and rows.

// The topic's text has begun when any of it is read, blanks aside.
bool RtfReader::textBegan() const {
    if (topicBegun_ || candidate_ || scanning_) return true;
    for (std::size_t i = 0; i < pendingSize_; ++i) {
        if (!isBlank(pending_[i])) return true;
    }
    return false;
}

bool RtfReader::topicHasParts() const {
    return titleGiven_ || browseGiven_ || !start_.macros.empty() || !earlyContexts_.empty() || !earlyKeywords_.empty();
}

void RtfReader::ensureTopic() {
    if (topicBegun_) return;
    topicBegun_ = true;
    start_.place = here();
    start_.place.topic = start_.title;
    place_.topic = start_.title;
    sink_.beginTopic(start_);
    for (const auto& c : earlyContexts_) {
        place_.line = c.second;
        sink_.context(c.first, place_);
    }
    for (const auto& k : earlyKeywords_) {
        place_.line = k.second;
        sink_.keyword(k.first, place_);
    }
    earlyContexts_.clear();
    earlyKeywords_.clear();
}

// What comes before a piece of a paragraph goes out: the topic's start,
// the row it stands in, a merged cell's end held back.
void RtfReader::beforeContent() {
    // Inside a topic's paragraph outside tables nothing is due.
    if (topicBegun_ && !inTable_ && !inRow_ && !cellDeferred_) {
        paraHasContent_ = true;
        return;
    }
    ensureTopic();
    if (inTable_ && !rowDefined()) {
        if (!tableWarned_) {
            tableWarned_ = true;
            warning("table paragraph without a row definition (\\trowd ... \\cellx): read as a paragraph");
        }
        inTable_ = false;
    }
    if (inTable_ && !inRow_) beginRowNow();
    if (!inTable_ && inRow_) closeRow();
    if (cellDeferred_) {
        cellDeferred_ = false;
        sink_.endParagraph(deferredFormat_);
    }
    paraHasContent_ = true;
}

void RtfReader::resetPara() {
    para_.tabs.clear();  // its room is kept for the next paragraph's
    std::vector<TabStop> tabs = std::move(para_.tabs);
    para_ = ParagraphFormat{};
    para_.tabs = std::move(tabs);
    tabKind_ = TabKind::Left;
    keepNext_ = false;
    inTable_ = false;
}

void RtfReader::markScrolling(bool nonScrolling) {
    if (nonScrolling) {
        para_.nonScrolling = !scrolled_;
        if (scrolled_ && !keepnWarned_) {
            keepnWarned_ = true;
            warning("\\keepn after the topic's scrolling text began: the paragraph scrolls");
        }
    } else {
        para_.nonScrolling = false;
        scrolled_ = true;
    }
}

void RtfReader::paragraphEnd() {
    settle();
    flushPending();
    // Empty paragraphs in front of a topic that has nothing yet make none.
    if (!topicBegun_ && !paraHasContent_ && !topicHasParts()) return;
    beforeContent();
    markScrolling(keepNext_ && !inTable_);
    sink_.endParagraph(para_);
    paraHasContent_ = false;
}

void RtfReader::beginRowNow() {
    if (paraHasContent_) {
        // A paragraph open in front of the row ends there.
        markScrolling(false);
        sink_.endParagraph(para_);
        paraHasContent_ = false;
    }
    row_.gap = rowDef_.gap;
    row_.left = rowDef_.left;
    row_.rightEdges.clear();
    cellEndsColumn_.clear();
    const std::size_t cells = rowDef_.rightEdges.size();
    for (std::size_t i = 0; i < cells; ++i) {
        if (i > 0 && rowMerged_[i]) {
            row_.rightEdges.back() = rowDef_.rightEdges[i];
        } else {
            row_.rightEdges.push_back(rowDef_.rightEdges[i]);
        }
        cellEndsColumn_.push_back(!(i + 1 < cells && rowMerged_[i + 1]));
    }
    markScrolling(false);
    inRow_ = true;
    cellIndex_ = 0;
    columnIndex_ = 0;
    cellDeferred_ = false;
    extraCellsWarned_ = false;
    sink_.beginRow(row_);
}

void RtfReader::cellEnd() {
    settle();
    flushPending();
    if (!inTable_ || !rowDefined()) {
        paragraphEnd();
        return;
    }
    if (!inRow_) {
        ensureTopic();
        beginRowNow();
    }
    if (columnIndex_ >= row_.rightEdges.size()) {
        // More cells than the row defines: their text goes on in the last.
        if (!extraCellsWarned_) {
            extraCellsWarned_ = true;
            warning("table row with more cells than its definition: the rest joins the last cell");
        }
        beforeContent();
        sink_.endParagraph(para_);
        paraHasContent_ = false;
        return;
    }
    para_.nonScrolling = false;
    const bool endsColumn = cellIndex_ >= cellEndsColumn_.size() || cellEndsColumn_[cellIndex_];
    ++cellIndex_;
    if (!endsColumn) {
        // The next cell is merged into this one: its text follows in it.
        if (!cellDeferred_) {
            cellDeferred_ = true;
            deferredFormat_ = para_;
        }
        paraHasContent_ = false;
        return;
    }
    const ParagraphFormat& format = cellDeferred_ ? deferredFormat_ : para_;
    cellDeferred_ = false;
    ++columnIndex_;
    sink_.endCell(format);
    paraHasContent_ = false;
}

void RtfReader::rowEnd() {
    settle();
    flushPending();
    if (!inRow_) {
        // A row whose cells all are empty and unended is a row still.
        if (!inTable_ || !rowDefined()) return;
        ensureTopic();
        beginRowNow();
    }
    if (paraHasContent_ && columnIndex_ < row_.rightEdges.size()) cellEnd();
    closeRow();
}

// The row's cells that are not there are empty ones.
void RtfReader::closeRow() {
    if (cellDeferred_) {
        cellDeferred_ = false;
        ++columnIndex_;
        sink_.endCell(deferredFormat_);
    }
    if (paraHasContent_ && columnIndex_ < row_.rightEdges.size()) {
        ++columnIndex_;
        sink_.endCell(para_);
    }
    const ParagraphFormat empty;
    while (columnIndex_ < row_.rightEdges.size()) {
        ++columnIndex_;
        sink_.endCell(empty);
    }
    inRow_ = false;
    paraHasContent_ = false;
    sink_.endRow();
}

void RtfReader::topicEnd() {
    settle();
    flushPending();
    if (inRow_) {
        closeRow();
    } else if (paraHasContent_) {
        paragraphEnd();
    }
    if (!topicBegun_ && topicHasParts()) ensureTopic();
    if (topicBegun_) sink_.endTopic();
    topicBegun_ = false;
    start_ = TopicStart{};
    titleGiven_ = false;
    browseGiven_ = false;
    earlyContexts_.clear();
    earlyKeywords_.clear();
    paraHasContent_ = false;
    scrolled_ = false;
    keepnWarned_ = false;
    hiddenWarned_ = false;
    tableWarned_ = false;
    fontEmitted_ = false;
    place_.topic.clear();
}

}  // namespace

bool readRtf(DosFile* f, const std::string& rtfFile, TopicSink& sink, Messages& messages, IgnoredWords& ignored,
             bool tokensOnOwnThread) {
    RtfTokenizer tokenizer(f);
    const auto readHere = [&] {
        RtfTokenStream tokens(tokenizer);
        return RtfReader(tokens, rtfFile, sink, messages, ignored).read();
    };
    if (!tokensOnOwnThread) return readHere();
    // The bytes are taken apart on a thread of their own while the tokens
    // before are acted on; where the system starts no thread, here.
    Pipe pipe;
    std::exception_ptr tokenFailure;
    std::thread taker = startThread([&] {
        try {
            while (tokenizer.fill(pipe.piece())) pipe.send();
            pipe.send();
        } catch (const PipeStopped&) {
            // The reading ended first.
        } catch (...) {
            tokenFailure = std::current_exception();
        }
        pipe.close();
    });
    if (!taker.joinable()) return readHere();
    bool read = false;
    std::exception_ptr readFailure;
    try {
        RtfTokenStream tokens(pipe);
        read = RtfReader(tokens, rtfFile, sink, messages, ignored).read();
    } catch (...) {
        readFailure = std::current_exception();
    }
    // A reading that ends before the tokens do (a fatal fault) stops the
    // tokenizer at its next piece.
    pipe.stop();
    taker.join();
    if (readFailure) std::rethrow_exception(readFailure);
    if (tokenFailure) std::rethrow_exception(tokenFailure);
    return read;
}

}  // namespace helpc
