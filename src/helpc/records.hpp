// The pieces of |TOPIC's records: the commands that a text record's
// formatting data holds between the strings of its text, the paragraph
// info that leads each paragraph run and table cell, the column layout of a
// table row, and the fields of a topic header. The writer puts them
// together; the dump reads them by the same tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "helpc/hlpbytes.hpp"
#include "helpc/model.hpp"

namespace helpc {

// The commands of a record's formatting data. Each one stands for a NUL in
// the record's text: the viewer shows the next string, then runs the next
// command.
enum TopicCommand : unsigned char {
    kCmdFont = 0x80,          // u16 descriptor
    kCmdLineBreak = 0x81,
    kCmdParagraphEnd = 0x82,
    kCmdTab = 0x83,
    kCmdPictureInline = 0x86,  // picture, as a character
    kCmdPictureLeft = 0x87,
    kCmdPictureRight = 0x88,
    kCmdHotspotEnd = 0x89,
    kCmdNonBreakingSpace = 0x8B,   // the space is not in the text
    kCmdNonBreakingHyphen = 0x8C,  // the hyphen is
    kCmdMacro = 0xC8,              // u16 length, the macro and its NUL
    kCmdMacroPlain = 0xCC,         // the same, not drawn as a hotspot
    kCmdPopup = 0xE2,              // u32 context hash
    kCmdJump = 0xE3,
    kCmdPopupPlain = 0xE6,
    kCmdJumpPlain = 0xE7,
    kCmdPopupFar = 0xEA,  // u16 length, kind, u32 hash, then window and file as the kind says
    kCmdJumpFar = 0xEB,
    kCmdPopupFarPlain = 0xEE,
    kCmdJumpFarPlain = 0xEF,
    kCmdEnd = 0xFF,  // the end of the paragraph run, or of a table cell
};

// What follows a command's code, and how the dump marks it.
enum class CommandArgument : unsigned char {
    None,
    Font,     // u16 descriptor
    Picture,  // a kind byte, a compressed long size, then that many bytes (and a hotspot count first)
    Macro,    // u16 length, the macro
    Hash,     // u32
    Far,      // u16 length, then a far jump
};
struct CommandInfo {
    TopicCommand code;
    const char* mark;  // "" for the end of a run
    CommandArgument argument;
};
constexpr CommandInfo kTopicCommands[] = {
    {kCmdFont, "f", CommandArgument::Font},
    {kCmdLineBreak, "line", CommandArgument::None},
    {kCmdParagraphEnd, "par", CommandArgument::None},
    {kCmdTab, "tab", CommandArgument::None},
    {kCmdPictureInline, "bmc", CommandArgument::Picture},
    {kCmdPictureLeft, "bml", CommandArgument::Picture},
    {kCmdPictureRight, "bmr", CommandArgument::Picture},
    {kCmdHotspotEnd, "/", CommandArgument::None},
    {kCmdNonBreakingSpace, "~", CommandArgument::None},
    {kCmdNonBreakingHyphen, "_", CommandArgument::None},
    {kCmdMacro, "macro", CommandArgument::Macro},
    {kCmdMacroPlain, "macro-plain", CommandArgument::Macro},
    {kCmdPopup, "popup", CommandArgument::Hash},
    {kCmdJump, "jump", CommandArgument::Hash},
    {kCmdPopupPlain, "popup-plain", CommandArgument::Hash},
    {kCmdJumpPlain, "jump-plain", CommandArgument::Hash},
    {kCmdPopupFar, "popup", CommandArgument::Far},
    {kCmdJumpFar, "jump", CommandArgument::Far},
    {kCmdPopupFarPlain, "popup-plain", CommandArgument::Far},
    {kCmdJumpFarPlain, "jump-plain", CommandArgument::Far},
    {kCmdEnd, "", CommandArgument::None},
};
// The entry of a command code; null for a code no command has.
const CommandInfo* commandInfo(unsigned char code);

// How a far jump names its target's window and file.
enum FarJumpKind : unsigned char {
    kFarSameFile = 0,
    kFarWindowNumber = 1,  // one byte: the window's place among |SYSTEM's windows
    kFarOtherFile = 4,     // the file's name
    kFarOtherFileWindow = 6,  // the window's name, then the file's name
};

// A picture command's kind of data: a picture (with the count of its
// hotspots, which the text's character count includes), or the older form
// without that count.
constexpr unsigned char kPictureWithHotspots = 0x22;
constexpr unsigned char kPictureOld = 0x03;

// The bits of a paragraph info, each naming a value that follows (in this
// order) or a setting of its own.
enum ParagraphBit : unsigned {
    kParaUnknown = 0x0001,  // a compressed long of unknown meaning
    kParaSpaceBefore = 0x0002,
    kParaSpaceAfter = 0x0004,
    kParaLineSpacing = 0x0008,
    kParaLeftIndent = 0x0010,
    kParaRightIndent = 0x0020,
    kParaFirstIndent = 0x0040,
    kParaBorder = 0x0100,  // a byte of border bits and a u16 width
    kParaTabs = 0x0200,
    kParaAlignRight = 0x0400,
    kParaAlignCentre = 0x0800,
    kParaKeep = 0x1000,  // its lines are not wrapped
};

// The six distances of a paragraph info, in the order they follow its
// bits, with the RTF word each stands for.
struct ParagraphDistance {
    ParagraphBit bit;
    int ParagraphFormat::*field;
    const char* rtf;
};
constexpr ParagraphDistance kParagraphDistances[] = {
    {kParaSpaceBefore, &ParagraphFormat::spaceBefore, "sb"},
    {kParaSpaceAfter, &ParagraphFormat::spaceAfter, "sa"},
    {kParaLineSpacing, &ParagraphFormat::lineSpacing, "sl"},
    {kParaLeftIndent, &ParagraphFormat::leftIndent, "li"},
    {kParaRightIndent, &ParagraphFormat::rightIndent, "ri"},
    {kParaFirstIndent, &ParagraphFormat::firstIndent, "fi"},
};

// A tab stop's position (in half-points, the low 14 bits) and the bit that
// says a kind follows: 1 right, 2 centre.
constexpr unsigned kTabPositionMask = 0x3FFF;
constexpr unsigned kTabKindFollows = 0x4000;

// RTF twips in the help file's unit, the half-point (ten twips), rounded.
int halfPoints(int twips);

// The paragraph info of a paragraph of this format: the bytes 00 80, a u16
// 0, the bits and their values.
void putParagraphInfo(Bytes& out, const ParagraphFormat& format);

// A record's formatting data being made: the commands, and the text with
// one NUL for each command.
class RecordText {
public:
    void text(std::string_view bytes) { text_.bytes(bytes); }
    // A command of these bytes (the code first).
    void command(std::string_view bytes);
    void command(unsigned char code) {
        text_.u8(0);
        commands_.u8(code);
    }
    // A switch of font; one that follows another with no text between
    // takes its place.
    void font(unsigned descriptor);
    // The font in effect behind the last command: the last one switched
    // to, here or in a run appended; -1 when none has been.
    int endFont() const { return endFont_; }
    void append(const RecordText& other);
    void clear();

    const Bytes& commands() const { return commands_; }
    const Bytes& textBytes() const { return text_; }
    // The characters of the text for TOPICOFFSET: its bytes and the
    // hotspots of its pictures.
    std::size_t length() const { return text_.size() + hotspots_; }
    void addHotspots(unsigned n) { hotspots_ += n; }
    bool empty() const { return commands_.empty() && text_.empty(); }

private:
    Bytes commands_;
    Bytes text_;
    std::size_t hotspots_ = 0;
    std::size_t lastFont_ = 0;       // the offset of the last font command's descriptor, + 1
    std::size_t textAtLastFont_ = 0;
    int endFont_ = -1;
};

// A record's LinkData1 is made in a buffer that holds room for its two
// sizes in front (their lengths are known only once the rest is), then the
// rest: a text record's paragraph info and commands, or a table record's
// column layout and cells. The LinkData1 is then the buffer's end, from
// the sizes on.
constexpr std::size_t kSizesRoom = 6;  // a long TopicSize and a long TopicLength
// Starts the buffer: no bytes but the room.
void beginRecordData1(Bytes& out);
// Writes the sizes in front of the rest, of which textLength characters
// are text; the view of the LinkData1 is into out.
std::string_view finishRecordData1(Bytes& out, std::size_t textLength);

// LinkData1 of a text record, made in out: its two sizes, then the
// paragraph info and the commands.
std::string_view textRecordData1(const ParagraphFormat& format, const RecordText& body, Bytes& out);

// The column layout of a table row (the bytes behind the two sizes): the
// count of columns, the kind of table (absolute widths) and a width and a
// gap per column, as the 1992 compiler derives them from the row's
// \trgaph, \trleft and \cellx.
void putTableColumns(Bytes& out, const RowFormat& row, std::size_t columns);
constexpr unsigned char kTableAbsolute = 1;
// The header of a table cell's paragraph in a table record.
void putCellHeader(Bytes& out, unsigned column);
constexpr int kTableRowEnd = -1;

// LinkData1 of a topic header, 28 bytes: the topic's size, its browse
// neighbours (TOPICOFFSETs), its number, the first non-scrolling and
// scrolling records and the next topic header (TOPICPOSes).
struct TopicHeaderFields {
    std::uint32_t size = 0;
    std::uint32_t browsePrevious = 0xFFFFFFFF;
    std::uint32_t browseNext = 0xFFFFFFFF;
    std::uint32_t number = 0;
    std::uint32_t nonScroll = 0xFFFFFFFF;
    std::uint32_t scroll = 0xFFFFFFFF;
    std::uint32_t nextTopic = 0xFFFFFFFF;
};
// The offsets of its fields in LinkData1.
enum TopicHeaderField : std::size_t {
    kHeaderSize = 0,
    kHeaderBrowsePrevious = 4,
    kHeaderBrowseNext = 8,
    kHeaderNumber = 12,
    kHeaderNonScroll = 16,
    kHeaderScroll = 20,
    kHeaderNextTopic = 24,
};
constexpr std::size_t kTopicHeaderData1 = 28;
std::string topicHeaderData1(const TopicHeaderFields& fields);
// The fields read back from LinkData1 (the reader fails where it is short).
TopicHeaderFields readTopicHeaderFields(ByteReader& r);

}  // namespace helpc
