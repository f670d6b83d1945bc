// The help compiler's picture of a help project: the project file's
// settings as the project reader finds them, and the pieces of a topic that
// the RTF reader hands the help-file writer one after the other. Distances
// are in twips, as the RTF gives them; the writer turns them into the units
// of the help file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace helpc {

// Where a message points: the file, and the line or the topic.
struct Place {
    std::string file;   // the project file or an RTF file, as the project names it
    unsigned line = 0;  // the line of the project file, or of the RTF file; 0: none
    std::string topic;  // the title of the topic; empty: none, or a topic without one
};

// The road of the compiler's messages. The implementation counts them and
// writes each with its place.
class Messages {
public:
    virtual ~Messages() = default;
    virtual void warning(const Place& place, std::string_view message) = 0;
    virtual void error(const Place& place, std::string_view message) = 0;
    // A word that is no fault, shown at once: the run waits for another.
    virtual void note(std::string_view) {}
};

// A colour as the RTF's colour table or the project file gives it.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb& a, const Rgb& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
};

// One [WINDOWS] entry: the main window ("main") or a secondary one. A value
// the entry leaves out is not given: its bit of `given` is clear.
struct WindowDef {
    enum Given : std::uint16_t {
        kType = 0x0001,
        kName = 0x0002,
        kCaption = 0x0004,
        kX = 0x0008,
        kY = 0x0010,
        kWidth = 0x0020,
        kHeight = 0x0040,
        kMaximize = 0x0080,
        kColour = 0x0100,          // the scrolling region's
        kNonScrollColour = 0x0200,
        kOnTop = 0x0400,
    };
    std::uint16_t given = 0;
    std::string type;     // "MAIN" or "SECONDARY" as the file stores it, at most 9 characters
    std::string name;     // at most 8 characters
    std::string caption;  // at most 50 characters
    std::int16_t x = 0, y = 0, width = 0, height = 0;  // the viewer's virtual screen, 0 to 1023
    std::uint16_t maximize = 0;
    Rgb colour;
    Rgb nonScrollColour;
    bool onTop = false;
    Place place;
};

// A [CONFIG] macro, run when the help file opens.
struct Macro {
    std::string text;
    Place place;
};

// A [MAP] line: a context string and the number a program asks for it by.
struct MapEntry {
    std::string context;
    std::uint32_t number = 0;
    Place place;
};

// An [ALIAS] line: jumps to name go where jumps to target go.
struct Alias {
    std::string name;
    std::string target;
    Place place;
};

// What the project file says, with its names already found on the host.
struct HelpProject {
    std::string projectFile;  // as the command line names it, for messages
    std::string title;        // TITLE
    std::string copyright;    // COPYRIGHT
    std::string contents;     // CONTENTS: a context string; empty: the first topic
    Place contentsPlace;
    bool compress = false;    // COMPRESS: LZ77 blocks
    std::vector<std::string> rtfFiles;       // [FILES], host names, in their order
    std::vector<std::string> bitmapFolders;  // BMROOT, else ROOT, else the project's folder: host names
    std::vector<std::string> bitmapFiles;    // [BITMAPS]: host names, found before the folders are searched
    std::vector<Macro> config;               // [CONFIG]
    std::vector<WindowDef> windows;          // [WINDOWS]
    std::vector<MapEntry> map;               // [MAP]
    std::vector<Alias> aliases;              // [ALIAS]
};

// The start of a topic: what its footnotes before its first paragraph say.
struct TopicStart {
    std::string title;                // $; empty: none
    std::string browse;               // +: the browse sequence ("name:number", or a number); empty: none
    std::vector<std::string> macros;  // !: run when the topic opens
    Place place;                      // the topic's RTF file and its title
};

// Character formatting: the attribute bits of the help file's font
// descriptors.
enum FontAttribute : std::uint8_t {
    kBold = 0x01,
    kItalic = 0x02,
    kUnderline = 0x04,
    kStrike = 0x08,
    kDoubleUnderline = 0x10,
    kSmallCaps = 0x20,
};

// The family of a face, as the help file numbers it (not as Windows does).
enum class FontFamily : std::uint8_t {
    Nil = 0,         // \fnil: none given
    Modern = 1,      // \fmodern
    Roman = 2,       // \froman
    Swiss = 3,       // \fswiss
    Script = 4,      // \fscript
    Decorative = 5,  // \fdecor
};

// The font of the text that follows.
struct Font {
    std::string face;  // from the font table
    FontFamily family = FontFamily::Nil;
    int halfPoints = 24;           // \fs, as the RTF gives it: the writer keeps it to 1 to 255
    std::uint8_t attributes = 0;   // FontAttribute bits
    Rgb colour;                    // \cf through the colour table
    friend bool operator==(const Font& a, const Font& b) {
        // The face last: fonts differ mostly in the numbers.
        return a.halfPoints == b.halfPoints && a.attributes == b.attributes && a.colour == b.colour &&
               a.family == b.family && a.face == b.face;
    }
};

enum class Alignment : std::uint8_t {
    Left,     // \ql
    Right,    // \qr
    Centre,   // \qc
    Justify,  // \qj: shown as left by the 3.1 viewer
};

enum class TabKind : std::uint8_t {
    Left,    // \tx
    Right,   // \tqr \tx
    Centre,  // \tqc \tx
};

struct TabStop {
    int position = 0;  // twips from the left indent's origin
    TabKind kind = TabKind::Left;
};

// The formatting of one paragraph, as its properties stand at its \par.
struct ParagraphFormat {
    int spaceBefore = 0;   // \sb
    int spaceAfter = 0;    // \sa
    int lineSpacing = 0;   // \sl; 0: single, negative: exactly
    int leftIndent = 0;    // \li
    int rightIndent = 0;   // \ri
    int firstIndent = 0;   // \fi
    Alignment alignment = Alignment::Left;
    bool keep = false;          // \keep: its lines are not wrapped
    bool nonScrolling = false;  // \keepn at the topic's start: the non-scrolling region
    std::vector<TabStop> tabs;  // \tx, in their order
};

// The row definition of a table row: \trowd, \trgaph, \trleft, \cellx.
struct RowFormat {
    int gap = 0;                  // \trgaph: half the space between two cells
    int left = 0;                 // \trleft: the left edge of the first cell's text
    std::vector<int> rightEdges;  // \cellx, one per column, in their order
};

// A jump, a popup or a macro that the text between beginHotspot and
// endHotspot (or a picture) runs when it is clicked.
enum class HotspotKind : std::uint8_t {
    Jump,   // {\uldb text}{\v target}
    Popup,  // {\ul text}{\v target}
    Macro,  // {\uldb text}{\v !macro}
};
struct Hotspot {
    HotspotKind kind = HotspotKind::Jump;
    std::string target;  // a context string; the macro for Macro
    std::string window;  // ctx>window: a [WINDOWS] name; empty: the current window
    std::string file;    // ctx@file.hlp: another help file; empty: this one
    Place place;         // where the hotspot stands, for the report of a target nobody defines
};

// A picture by reference: {bmc file}, {bml file}, {bmr file}.
enum class PictureAlign : std::uint8_t {
    Character,  // bmc: in the line, as a character
    Left,       // bml: at the left margin, the text flowing round it
    Right,      // bmr: at the right margin
};
struct PictureRef {
    PictureAlign align = PictureAlign::Character;
    std::string file;  // as the RTF names it
    Place place;
};

}  // namespace helpc
