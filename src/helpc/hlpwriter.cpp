#include "helpc/hlpwriter.hpp"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <map>

#include "common/utils.hpp"
#include "helpc/fonts.hpp"
#include "helpc/hlpbytes.hpp"
#include "helpc/hlpfs.hpp"
#include "helpc/indexes.hpp"
#include "helpc/pictures.hpp"
#include "helpc/records.hpp"
#include "helpc/systemfile.hpp"
#include "helpc/topicstream.hpp"
#include "platform/blocks.hpp"
#include "platform/cores.hpp"
#include "platform/dosfile.hpp"

namespace helpc {

namespace {

// The limits of the 3.1 viewer, as its compiler states them.
constexpr std::size_t kTitleMost = 127;
constexpr std::size_t kContextMost = 255;
constexpr std::size_t kKeywordMost = 255;
constexpr std::size_t kParagraphMost = 32000;
// The bytes of commands in one record, which the 16-bit viewer reads into
// one segment.
constexpr std::size_t kCommandsMost = 0xFFFF;
constexpr std::size_t kColumnsMost = 32;
// The size field of the trailing empty topic header, as the 1992 compiler
// writes it.
constexpr std::uint32_t kLastHeaderSize = 0x18;

// The font of text for which the RTF names none.
const Font kDefaultFont{"Times New Roman", FontFamily::Roman, 24, 0, Rgb{}};

bool validContextChars(std::string_view name) {
    for (char c : name) {
        if (contextCharValue(static_cast<unsigned char>(c)) == 0) return false;
    }
    return true;
}

bool sameFormat(const ParagraphFormat& a, const ParagraphFormat& b) {
    if (a.spaceBefore != b.spaceBefore || a.spaceAfter != b.spaceAfter || a.lineSpacing != b.lineSpacing ||
        a.leftIndent != b.leftIndent || a.rightIndent != b.rightIndent || a.firstIndent != b.firstIndent ||
        a.alignment != b.alignment || a.keep != b.keep || a.nonScrolling != b.nonScrolling ||
        a.tabs.size() != b.tabs.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.tabs.size(); ++i) {
        if (a.tabs[i].position != b.tabs[i].position || a.tabs[i].kind != b.tabs[i].kind) return false;
    }
    return true;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::uint32_t generationTime() {
    // A build that must come out the same each time names its time.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const unsigned long long v = std::strtoull(epoch, &end, 10);
        if (end != epoch && *end == '\0') return static_cast<std::uint32_t>(v);
    }
    return static_cast<std::uint32_t>(std::time(nullptr));
}

// The threads that compress |TOPIC beside the one that reads: one per core
// but the reader's, at most seven; none in the plain build.
unsigned compressingThreads() {
    if (!kFastRoads) return 0;
    const unsigned cores = hostCores();
    return cores <= 1 ? 0 : std::min(cores - 1, 7u);
}

// Whether the help file's bytes go to the file on a thread of their own:
// where a core is there for it, not in the plain build.
bool writesOnOwnThread() { return kFastRoads && hostCores() > 1; }

// The blocks of |TOPIC go into the container as its first file.
class StreamedTopic final : public BlockOutput {
public:
    explicit StreamedTopic(HelpFileSystem& fs) : fs_(fs) {}
    void block(std::string_view bytes) override { fs_.write(bytes); }
    void patch(std::uint64_t at, unsigned char byte) override { fs_.patchStreamed(at, byte); }

private:
    HelpFileSystem& fs_;
};

// A browse sequence's name and place, from a "+" footnote.
struct BrowseKey {
    std::string sequence;
    std::string order;
};
BrowseKey browseKey(std::string_view browse) {
    const std::size_t colon = browse.find(':');
    if (colon == std::string_view::npos) return {std::string(), keywordKey(browse)};
    return {keywordKey(browse.substr(0, colon)), keywordKey(browse.substr(colon + 1))};
}

}  // namespace

struct HelpWriter::State {
    State(const HelpProject& p, Messages& m)
        : project(p), messages(m), streamed(fs), topics(p.compress, streamed, compressingThreads()) {}

    const HelpProject& project;
    Messages& messages;
    HelpFileSystem fs;
    StreamedTopic streamed;
    TopicStream topics;
    bool opened = false;
    std::string helpFile;  // as open was given it, for the messages
    bool failed = false;
    bool finished = false;

    FontTable fonts;
    ContextTable contexts;
    JumpTargets jumpTargets;
    KeywordTable keywords;
    WriterCounts counts;

    // The names that messages and the checks at the end point to.
    std::vector<std::string> files;
    std::uint32_t file = 0;

    struct Topic {
        std::string title;
        Place place;
        std::string browse;
        TopicStream::Mark mark = 0;  // its header
        std::uint32_t firstRecord = 0;  // of the stream's records: its header
        std::array<TopicStream::FieldRef, 6> fields{};  // size, browse previous and next, non-scroll, scroll, next topic
        std::uint32_t size = 0;            // the bytes of its records so far
        bool scrolling = false;            // a scrolling record has been written
        bool scrollingSeen = false;        // a scrolling paragraph or row has ended
        bool anyRecord = false;
        bool content = false;              // a piece of text has come
    };
    std::vector<Topic> topicList;
    bool inTopic = false;
    TopicStream::Mark lastMark = 0;  // the empty header that ends the file

    // The paragraph being read, and the run of paragraphs of one format
    // that the next text record will hold.
    RecordText para;
    bool paraCut = false;
    int leadFont = -1;  // the font in effect at the paragraph's start
    int font = -1;      // the font in effect
    // The descriptor of the font in each of the reader's slots; -1: none.
    std::array<int, kFontSlots> slotDescriptors = filled(-1);
    static std::array<int, kFontSlots> filled(int v) {
        std::array<int, kFontSlots> a{};
        a.fill(v);
        return a;
    }
    bool hotspotOpen = false;
    // Context strings and keywords met in the paragraph: they name the
    // place of the record that holds it.
    std::vector<std::pair<std::string, Place>> paraContexts;
    std::vector<std::pair<std::string, Place>> paraKeywords;
    RecordText run;
    ParagraphFormat runFormat;
    bool runOpen = false;
    Bytes recordData1;  // the LinkData1 of the run's record
    Bytes hotspotCommand, farJump;  // a hotspot's command being made

    // The table row being read.
    bool inRow = false;
    RowFormat row;
    std::size_t columns = 0;
    unsigned column = 0;
    Bytes rowData;      // the LinkData1: the room for its sizes, the column layout and cells
    RecordText rowText;  // the text of all cells
    RecordText cell;     // the open paragraph run of the cell
    ParagraphFormat cellFormat;
    bool cellOpen = false;
    bool rowCut = false;

    std::map<std::string, unsigned> pictureIndex;  // by host file
    std::vector<Picture> pictures;

    PlaceRef ref(const Place& p) {
        if (files.empty() || files[file] != p.file) {
            auto it = std::find(files.begin(), files.end(), p.file);
            file = static_cast<std::uint32_t>(it - files.begin());
            if (it == files.end()) files.push_back(p.file);
        }
        return {file, p.line, topicList.empty() ? 0 : static_cast<std::uint32_t>(topicList.size() - 1)};
    }
    Place placeOf(const PlaceRef& r) const {
        Place p;
        if (r.file < files.size()) p.file = files[r.file];
        p.line = r.line;
        if (r.topic < topicList.size()) p.topic = topicList[r.topic].title;
        return p;
    }
    const Place& topicPlace() const {
        static const Place none;
        return topicList.empty() ? none : topicList.back().place;
    }

    unsigned fontNow() {
        if (font < 0) font = static_cast<int>(fonts.descriptor(kDefaultFont));
        return static_cast<unsigned>(font);
    }

    // The topic that pieces go to: one without a title for pieces in front
    // of every topic.
    Topic& currentTopic() {
        if (!inTopic) startUntitled();
        return topicList.back();
    }
    void startUntitled() { beginTopic(TopicStart{}); }

    // A piece of the paragraph is coming: the first one fixes the font the
    // paragraph starts with.
    void piece() {
        currentTopic().content = true;
        if (para.empty()) leadFont = static_cast<int>(fontNow());
    }

    // The bytes the paragraph may still take: a text record, and a table
    // row with all its cells, hold at most kParagraphMost characters and
    // kCommandsMost bytes of commands. Past them the pieces are left out,
    // reported once.
    std::size_t room(std::size_t commandBytes) {
        std::size_t used = para.length(), commands = para.commands().size();
        if (inRow) {
            used += rowText.length() + cell.length();
            commands += rowData.size() - kSizesRoom + cell.commands().size();
        }
        if (used < kParagraphMost && commands + commandBytes <= kCommandsMost) return kParagraphMost - used;
        if (!paraCut) {
            messages.error(topicPlace(), inRow ? "a table row holds more than 32,000 bytes; the text beyond is left out"
                                               : "a paragraph holds more than 32,000 bytes; the text beyond is left out");
            paraCut = true;
        }
        return 0;
    }
    // A command of the paragraph, where it has room.
    void command(std::string_view bytes) {
        piece();
        if (room(bytes.size()) > 0) para.command(bytes);
    }
    void command(unsigned char code) { command(std::string_view(reinterpret_cast<const char*>(&code), 1)); }

    void writeRecord(const TopicStream::Record& r, bool scrolling);
    void anchor(TopicStream::Mark at);
    void flushRun();
    void closeCell();
    void writeRow();
    void defineContext(const std::string& name, const Place& place, TopicStream::Mark at);
    void endParagraph(const ParagraphFormat& format, bool endsCell);
    TopicStream::Mark writeHeader(std::string_view data2, bool last, std::vector<TopicStream::FieldRef>* refs);
    void beginTopic(const TopicStart& start);
    void endTopic();
    void finishTopics();
    void checkAndResolve(std::vector<std::pair<std::uint32_t, std::uint32_t>>* map, std::uint32_t* contents);
};

HelpWriter::HelpWriter(const HelpProject& project, Messages& messages)
    : state_(std::make_unique<State>(project, messages)) {}

HelpWriter::~HelpWriter() = default;

bool HelpWriter::open(const std::string& helpFile) {
    State& s = *state_;
    s.helpFile = helpFile;
    std::string why;
    if (!s.fs.open(helpFile, &why, [&s](const std::string& note) { s.messages.note(note); }, writesOnOwnThread())) {
        s.messages.error(Place{helpFile, 0, {}}, "the help file " + why);
        s.failed = true;
        return false;
    }
    s.fs.beginStreamed("|TOPIC");
    s.opened = true;
    return true;
}

void HelpWriter::beginFile(const std::string& rtfFile) {
    State& s = *state_;
    s.files.push_back(rtfFile);
    s.file = static_cast<std::uint32_t>(s.files.size() - 1);
}

// Writes a text or table record of the topic, and notes it: the topic's
// size, and its first non-scrolling and scrolling records.
void HelpWriter::State::writeRecord(const TopicStream::Record& r, bool scrolling) {
    if (topicList.empty()) {
        topics.write(r, nullptr);
        return;
    }
    Topic& t = topicList.back();
    const bool first = !t.anyRecord;
    const bool firstScrolling = scrolling && !t.scrolling;
    const TopicStream::Mark at = first || firstScrolling ? topics.markNext() : 0;
    topics.write(r, nullptr);
    t.size += static_cast<std::uint32_t>(kRecordHeader + r.data1.size() + r.data2.size());
    if (first) {
        if (scrolling) {
            topics.set(t.fields[3], kNoPosition);
        } else {
            topics.setPosition(t.fields[3], at);
        }
    }
    if (firstScrolling) {
        topics.setPosition(t.fields[4], at);
        t.scrolling = true;
    }
    t.anyRecord = true;
}

// The context strings and keywords of the paragraph just ended name the
// place given: the start of the record that holds it.
void HelpWriter::State::anchor(TopicStream::Mark at) {
    for (const auto& [name, place] : paraContexts) defineContext(name, place, at);
    for (const auto& [keyword, place] : paraKeywords) keywords.add(keyword, at);
    paraContexts.clear();
    paraKeywords.clear();
}

void HelpWriter::State::flushRun() {
    if (!runOpen) return;
    run.command(kCmdEnd);
    const std::string_view data1 = textRecordData1(runFormat, run, recordData1);
    TopicStream::Record r;
    r.type = kTextRecord;
    r.data1 = data1;
    r.data2 = run.textBytes().view();
    r.textLength = static_cast<unsigned>(run.length());
    writeRecord(r, !runFormat.nonScrolling);
    run.clear();
    runOpen = false;
}

void HelpWriter::State::defineContext(const std::string& name, const Place& place, TopicStream::Mark at) {
    if (!validContextChars(name)) {
        messages.error(place, "context string " + quoted(name) +
                                  " holds characters other than letters, digits, \".\" and \"_\"");
    }
    if (name.size() > kContextMost) messages.error(place, "context string longer than 255 characters");
    const std::uint32_t hash = contextHash(name);
    const ContextTable::Entry* old = contexts.define(name, hash, at, ref(place));
    if (old == nullptr) return;
    const Place first = placeOf(old->place);
    const std::string where = " (first in " + first.file + (first.topic.empty() ? "" : ", topic " + quoted(first.topic)) + ")";
    if (equalsIgnoringCase(old->name, name)) {
        messages.error(place, "context string " + quoted(name) + " is defined twice" + where);
    } else {
        messages.error(place, "context strings " + quoted(old->name) + " and " + quoted(name) +
                                  " have the same hash; one of them must be renamed" + where);
    }
}

void HelpWriter::State::endParagraph(const ParagraphFormat& given, bool endsCell) {
    if (hotspotOpen) {
        para.command(kCmdHotspotEnd);
        hotspotOpen = false;
    }
    if (para.empty()) leadFont = static_cast<int>(fontNow());
    para.command(kCmdParagraphEnd);
    ParagraphFormat format = given;
    // Only the paragraphs in front of the topic's first scrolling one can
    // stay in place.
    Topic& topic = currentTopic();
    if (inRow || topic.scrollingSeen) format.nonScrolling = false;
    if (!format.nonScrolling) topic.scrollingSeen = true;
    topic.content = true;

    if (inRow) {
        if (!cellOpen || !sameFormat(cellFormat, format) || cell.length() + para.length() > kParagraphMost) {
            closeCell();
            cellFormat = format;
            cellOpen = true;
        }
        // A paragraph that joins a run goes on in the font it began with,
        // whatever the paragraph before it ended in.
        if (cell.endFont() != leadFont) cell.font(static_cast<unsigned>(leadFont));
        cell.append(para);
        if (endsCell) {
            closeCell();
            ++column;
        }
    } else {
        const bool anchored = !paraContexts.empty() || !paraKeywords.empty();
        if (!runOpen || anchored || !sameFormat(runFormat, format) || run.length() + para.length() > kParagraphMost) {
            flushRun();
            runFormat = format;
            runOpen = true;
        }
        if (run.endFont() != leadFont) run.font(static_cast<unsigned>(leadFont));
        run.append(para);
    }
    // The record that holds the paragraph begins where the next one will:
    // nothing is written before it.
    if (!paraContexts.empty() || !paraKeywords.empty()) {
        anchor(topics.markNext());
    }
    para.clear();
    if (!inRow) paraCut = false;  // a row is cut once, with all its cells
}

// Ends the cell's open paragraph run: its header, paragraph info, commands
// and end go to the row.
void HelpWriter::State::closeCell() {
    if (!cellOpen) return;
    cell.command(kCmdEnd);
    const unsigned col = std::min<unsigned>(column, static_cast<unsigned>(columns - 1));
    if (column >= columns && !rowCut) {
        messages.error(topicPlace(), "a table row has more cells than columns; the cells beyond are put into its last column");
        rowCut = true;
    }
    putCellHeader(rowData, col);
    putParagraphInfo(rowData, cellFormat);
    rowData.bytes(cell.commands().view());
    rowText.append(cell);
    cell.clear();
    cellOpen = false;
}

void HelpWriter::State::writeRow() {
    closeCell();
    rowData.i16(kTableRowEnd);
    const std::string_view data1 = finishRecordData1(rowData, rowText.length());
    TopicStream::Record r;
    r.type = kTableRecord;
    r.data1 = data1;
    r.data2 = rowText.textBytes().view();
    r.textLength = static_cast<unsigned>(rowText.length());
    if (rowText.length() > 0x7FFF) {
        messages.error(topicPlace(), "a table row holds more than 32,767 characters, which a help file cannot hold; it is left out");
    } else {
        writeRecord(r, true);
    }
    rowData.clear();
    rowText.clear();
    inRow = false;
    paraCut = false;
}

// A topic header: its title and entry macros behind it. The fields known
// only later are written as such; the file's last header, which ends it,
// is empty and of the size the 1992 compiler gives it.
TopicStream::Mark HelpWriter::State::writeHeader(std::string_view data2, bool last,
                                                 std::vector<TopicStream::FieldRef>* refs) {
    TopicHeaderFields f;
    f.number = static_cast<std::uint32_t>(topicList.size());
    if (last) f.size = kLastHeaderSize;
    const std::string data1 = topicHeaderData1(f);
    TopicStream::Record r;
    r.type = kTopicHeader;
    r.data1 = data1;
    r.data2 = data2;
    r.last = last;
    if (!last) {
        r.laterFields = {kHeaderSize, kHeaderBrowsePrevious, kHeaderBrowseNext, kHeaderNonScroll, kHeaderScroll, kHeaderNextTopic};
    }
    const TopicStream::Mark at = topics.markNext();
    topics.write(r, refs);
    return at;
}

void HelpWriter::State::beginTopic(const TopicStart& start) {
    if (inTopic) endTopic();
    inTopic = true;
    Topic t;
    t.title = start.title;
    t.place = start.place;
    t.browse = start.browse;
    if (t.title.size() > kTitleMost) {
        messages.warning(start.place, "topic title longer than 127 characters; cut to 127");
        t.title.resize(kTitleMost);
    }
    std::string data2 = t.title;
    for (const std::string& m : start.macros) {
        data2.push_back('\0');
        data2 += m;
    }
    std::vector<TopicStream::FieldRef> refs;
    t.firstRecord = topics.records();
    t.mark = writeHeader(data2, false, &refs);
    std::copy(refs.begin(), refs.end(), t.fields.begin());
    t.size = static_cast<std::uint32_t>(kRecordHeader + kTopicHeaderData1 + data2.size());
    topicList.push_back(std::move(t));
    ++counts.topics;
}

void HelpWriter::State::endTopic() {
    if (!inTopic) return;
    if (inRow) writeRow();
    if (!para.empty() || hotspotOpen) endParagraph(runOpen ? runFormat : ParagraphFormat{}, false);
    // A topic of no paragraph gets an empty one: else it would share its
    // TOPICOFFSET with the next topic, and jumps to it would find that one.
    if (!runOpen && !topicList.back().anyRecord) endParagraph(ParagraphFormat{}, false);
    flushRun();
    // Anchors after the last paragraph name the place behind it.
    if (!paraContexts.empty() || !paraKeywords.empty()) anchor(topics.markNext());
    Topic& t = topicList.back();
    topics.set(t.fields[0], t.size);
    topics.setPosition(t.fields[5], topics.markNext());
    // The fields that nothing set keep their -1, now: their block need not
    // wait for them.
    if (!t.anyRecord) topics.set(t.fields[3], kNoPosition);
    if (!t.scrolling) topics.set(t.fields[4], kNoPosition);
    if (t.browse.empty()) {
        topics.set(t.fields[1], kNoPosition);
        topics.set(t.fields[2], kNoPosition);
    }
    inTopic = false;
}

void HelpWriter::beginTopic(const TopicStart& topic) { state_->beginTopic(topic); }
void HelpWriter::endTopic() { state_->endTopic(); }

void HelpWriter::context(const std::string& name, const Place& place) {
    State& s = *state_;
    if (s.topicList.empty()) {
        s.messages.error(place, "context string " + quoted(name) + " stands in front of the first topic");
        return;
    }
    // One in front of the topic's text names the topic itself.
    if (!s.inTopic) {
        s.messages.error(place, "context string " + quoted(name) + " stands outside a topic");
        return;
    }
    if (!s.topicList.back().content) {
        s.defineContext(name, place, s.topicList.back().mark);
        return;
    }
    s.paraContexts.emplace_back(name, place);
}

void HelpWriter::keyword(const std::string& keyword, const Place& place) {
    State& s = *state_;
    if (!s.inTopic) {
        s.messages.error(place, "keyword " + quoted(keyword) + " stands outside a topic");
        return;
    }
    std::string k = keyword;
    if (k.size() > kKeywordMost) {
        s.messages.warning(place, "keyword longer than 255 characters; cut to 255");
        k.resize(kKeywordMost);
    }
    if (!s.topicList.back().content) {
        s.keywords.add(k, s.topicList.back().mark);
        return;
    }
    s.paraKeywords.emplace_back(k, place);
}

void HelpWriter::font(const Font& font) {
    State& s = *state_;
    s.font = static_cast<int>(s.fonts.descriptor(font));
    if (!s.para.empty()) s.para.font(static_cast<unsigned>(s.font));
}

void HelpWriter::slotFont(const Font& font, unsigned slot, bool fresh) {
    State& s = *state_;
    int& known = s.slotDescriptors[slot % kFontSlots];
    if (fresh || known < 0) known = static_cast<int>(s.fonts.descriptor(font));
    s.font = known;
    if (!s.para.empty()) s.para.font(static_cast<unsigned>(s.font));
}

void HelpWriter::text(std::string_view text) {
    State& s = *state_;
    if (text.empty()) return;
    s.piece();
    // Most text fits the paragraph with room to spare: room()'s test, for
    // a paragraph outside a row.
    if (!s.inRow && s.para.length() + text.size() <= kParagraphMost && s.para.commands().size() <= kCommandsMost) {
        s.para.text(text);
        return;
    }
    const std::size_t room = s.room(0);
    if (text.size() > room) {
        s.room(kCommandsMost + 1);  // reports the cut
        text = text.substr(0, room);
    }
    s.para.text(text);
}

void HelpWriter::lineBreak() { state_->command(kCmdLineBreak); }
void HelpWriter::tab() { state_->command(kCmdTab); }
void HelpWriter::nonBreakingSpace() { state_->command(kCmdNonBreakingSpace); }

void HelpWriter::nonBreakingHyphen() {
    State& s = *state_;
    s.piece();
    if (s.room(1) < 2) return;
    s.para.command(kCmdNonBreakingHyphen);
    s.para.text("-");  // the hyphen stays in the text
}

void HelpWriter::beginHotspot(const Hotspot& h) {
    State& s = *state_;
    s.piece();
    if (s.hotspotOpen) s.para.command(kCmdHotspotEnd);
    Bytes& b = s.hotspotCommand;
    b.clear();
    if (h.kind == HotspotKind::Macro) {
        const std::string_view macro = std::string_view(h.target).substr(0, 0xFFFE);
        b.u8(kCmdMacro);
        b.u16(static_cast<unsigned>(macro.size() + 1));
        b.zstring(macro);
    } else {
        const bool jump = h.kind == HotspotKind::Jump;
        const std::uint32_t hash = contextHash(h.target);
        if (jump) {
            ++s.counts.jumps;
        } else {
            ++s.counts.popups;
        }
        int window = -1;
        if (!h.window.empty()) {
            for (std::size_t i = 0; i < s.project.windows.size(); ++i) {
                if (equalsIgnoringCase(s.project.windows[i].name, h.window)) window = static_cast<int>(i);
            }
            if (window < 0) s.messages.error(h.place, "unknown window " + quoted(h.window) + "; the jump opens the main window");
        }
        if (h.file.empty()) s.jumpTargets.add(h.target, hash, s.ref(h.place));
        if (h.file.empty() && window < 0) {
            b.u8(jump ? kCmdJump : kCmdPopup);
            b.u32(hash);
        } else {
            Bytes& far = s.farJump;
            far.clear();
            if (!h.file.empty() && window >= 0) {
                far.u8(kFarOtherFileWindow);
                far.u32(hash);
                far.zstring(h.window);
                far.zstring(h.file);
            } else if (!h.file.empty()) {
                far.u8(kFarOtherFile);
                far.u32(hash);
                far.zstring(h.file);
            } else {
                far.u8(kFarWindowNumber);
                far.u32(hash);
                far.u8(static_cast<unsigned>(window));
            }
            b.u8(jump ? kCmdJumpFar : kCmdPopupFar);
            b.u16(static_cast<unsigned>(far.size()));
            b.bytes(far.view());
        }
    }
    if (s.room(b.size()) == 0) return;
    s.para.command(b.view());
    s.hotspotOpen = true;
}

void HelpWriter::endHotspot() {
    State& s = *state_;
    if (!s.hotspotOpen) return;
    s.para.command(kCmdHotspotEnd);  // always: it closes what was let in
    s.hotspotOpen = false;
}

void HelpWriter::picture(const PictureRef& ref) {
    State& s = *state_;
    const std::string host = findPicture(s.project, ref.file);
    if (host.empty()) {
        s.messages.error(ref.place, "picture " + quoted(ref.file) + " not found");
        return;
    }
    auto it = s.pictureIndex.find(host);
    if (it == s.pictureIndex.end()) {
        std::string bytes;
        DosFilePtr f(dosOpenHost(host, DosMode::Read));
        if (f == nullptr || dosReadAll(f.get(), bytes) != 0) {
            s.messages.error(ref.place, "picture " + quoted(ref.file) + " cannot be read");
            return;
        }
        Picture p;
        std::string why;
        if (!makePicture(bytes, s.project.compress, &p, &why)) {
            s.messages.error(ref.place, "picture " + quoted(ref.file) + " is no picture a help file takes: " + why);
            return;
        }
        for (const std::string& target : p.targets) s.jumpTargets.add(target, contextHash(target), s.ref(ref.place));
        it = s.pictureIndex.emplace(host, static_cast<unsigned>(s.pictures.size())).first;
        s.pictures.push_back(std::move(p));
        ++s.counts.pictures;
    }
    const Picture& p = s.pictures[it->second];
    s.piece();
    Bytes b;
    b.u8(ref.align == PictureAlign::Left    ? kCmdPictureLeft
         : ref.align == PictureAlign::Right ? kCmdPictureRight
                                            : kCmdPictureInline);
    b.u8(kPictureWithHotspots);
    b.compressedS32(4);  // the data behind the hotspot count: by reference, and the picture's number
    b.compressedU16(p.hotspots);
    b.u16(0);
    b.u16(it->second);
    if (s.room(b.size()) <= p.hotspots) return;
    s.para.command(b.view());
    s.para.addHotspots(p.hotspots);
}

void HelpWriter::endParagraph(const ParagraphFormat& format) { state_->endParagraph(format, false); }

void HelpWriter::beginRow(const RowFormat& row) {
    State& s = *state_;
    s.currentTopic().content = true;
    if (!s.para.empty()) s.endParagraph(s.runOpen ? s.runFormat : ParagraphFormat{}, false);
    if (s.inRow) s.writeRow();
    s.flushRun();
    // The row's anchors name its place: gathered like a paragraph's.
    s.inRow = true;
    s.row = row;
    s.column = 0;
    s.rowCut = false;
    s.columns = std::max<std::size_t>(row.rightEdges.size(), 1);
    if (s.columns > kColumnsMost) {
        s.messages.error(s.topicPlace(), "a table row has more than 32 columns; the columns beyond 32 share the last one");
        s.columns = kColumnsMost;
        s.rowCut = true;
    }
    RowFormat layout = row;
    if (layout.rightEdges.empty()) layout.rightEdges.push_back(layout.left + 2880);
    beginRecordData1(s.rowData);
    putTableColumns(s.rowData, layout, s.columns);
    s.currentTopic().scrollingSeen = true;
}

void HelpWriter::endCell(const ParagraphFormat& lastParagraph) { state_->endParagraph(lastParagraph, true); }

void HelpWriter::endRow() {
    State& s = *state_;
    if (!s.para.empty()) s.endParagraph(ParagraphFormat{}, true);
    if (s.inRow) s.writeRow();
}

void HelpWriter::State::finishTopics() {
    if (inTopic) endTopic();
    // The empty topic header that ends the file, as the 1992 compiler
    // writes it, with an empty title in |TTLBTREE.
    lastMark = writeHeader({}, true, nullptr);
    topics.finish();
    fs.endStreamed();
    // Known only now, whatever the threads that compressed the records: the
    // topic whose records pass the last block that positions can name.
    if (const std::uint32_t passing = topics.overflowRecord(); passing != kNoRecord) {
        const auto after = std::upper_bound(topicList.begin(), topicList.end(), passing,
                                            [](std::uint32_t r, const Topic& t) { return r < t.firstRecord; });
        messages.error(after == topicList.begin() ? topicPlace() : std::prev(after)->place,
                       "the topics need more than the 512 MiB of text that a help file can address");
        failed = true;
    }
    // Every place is known now.
    const auto offsetOf = [this](TopicStream::Mark m) { return topics.place(m).offset; };
    contexts.resolve(offsetOf);
    keywords.resolve(offsetOf);
    counts.keywords = static_cast<unsigned>(keywords.entries());

    // The browse sequences: topics of one sequence name in the order of
    // their numbers, then of their appearance.
    std::map<std::string, std::vector<std::pair<std::string, std::size_t>>> sequences;
    for (std::size_t i = 0; i < topicList.size(); ++i) {
        if (topicList[i].browse.empty()) continue;
        BrowseKey k = browseKey(topicList[i].browse);
        sequences[k.sequence].emplace_back(k.order, i);
    }
    for (auto& [name, members] : sequences) {
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t j = 0; j < members.size(); ++j) {
            Topic& t = topicList[members[j].second];
            if (j > 0) topics.set(t.fields[1], offsetOf(topicList[members[j - 1].second].mark));
            if (j + 1 < members.size()) topics.set(t.fields[2], offsetOf(topicList[members[j + 1].second].mark));
        }
    }
}

void HelpWriter::State::checkAndResolve(std::vector<std::pair<std::uint32_t, std::uint32_t>>* map,
                                        std::uint32_t* contents) {
    // [ALIAS]: the name goes where its target goes, also where the target
    // is an alias itself.
    std::vector<const Alias*> open;
    for (const Alias& a : project.aliases) open.push_back(&a);
    for (bool progress = true; progress && !open.empty();) {
        progress = false;
        for (auto it = open.begin(); it != open.end();) {
            const Alias& a = **it;
            const ContextTable::Entry* to = contexts.find(contextHash(a.target));
            if (to == nullptr) {
                ++it;
                continue;
            }
            if (!validContextChars(a.name)) {
                messages.error(a.place, "context string " + quoted(a.name) +
                                            " holds characters other than letters, digits, \".\" and \"_\"");
            }
            const std::uint32_t offset = to->offset;
            const ContextTable::Entry* old = contexts.define(a.name, contextHash(a.name), offset, PlaceRef{});
            if (old != nullptr) {
                messages.error(a.place, "[ALIAS] name " + quoted(a.name) + " is a context string already (" +
                                            quoted(old->name) + ")");
            }
            it = open.erase(it);
            progress = true;
        }
    }
    for (const Alias* a : open) {
        messages.warning(a->place, "[ALIAS] names context string " + quoted(a->target) + ", which no topic defines");
    }
    // The jumps whose targets no file of the project defines: one line each.
    for (std::size_t i = 0; i < jumpTargets.targets().size(); ++i) {
        const JumpTargets::Target& t = jumpTargets.targets()[i];
        if (contexts.find(t.hash) != nullptr) continue;
        const unsigned n = jumpTargets.count(i);
        messages.warning(placeOf(t.first), "jump to undefined context string " + quoted(t.name) + " (" +
                                               std::to_string(n) + (n == 1 ? " jump or popup)" : " jumps or popups)"));
    }
    for (const MapEntry& m : project.map) {
        const ContextTable::Entry* e = contexts.find(contextHash(m.context));
        if (e == nullptr) messages.warning(m.place, "[MAP] names context string " + quoted(m.context) + ", which no topic defines");
        map->emplace_back(m.number, e == nullptr ? 0xFFFFFFFF : e->offset);
    }
    *contents = topicList.empty() ? 0 : topics.place(topicList.front().mark).offset;
    if (!project.contents.empty()) {
        const ContextTable::Entry* e = contexts.find(contextHash(project.contents));
        if (e == nullptr) {
            messages.warning(project.contentsPlace, "CONTENTS names context string " + quoted(project.contents) +
                                                        ", which no topic defines; the first topic is the contents");
        } else {
            *contents = e->offset;
        }
    }
}

bool HelpWriter::finish() {
    State& s = *state_;
    if (!s.opened || s.finished) return false;
    s.finished = true;
    s.finishTopics();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> map;
    std::uint32_t contents = 0;
    s.checkAndResolve(&map, &contents);

    s.fs.add("|SYSTEM", systemFile(s.project, s.project.compress, generationTime(), contents));
    s.fs.add("|FONT", s.fonts.bytes());
    s.fs.add("|CONTEXT", s.contexts.file());
    s.fs.add("|CTXOMAP", mapFile(map));
    if (!s.keywords.empty()) {
        KeywordTable::Files k = s.keywords.files();
        s.fs.add("|KWBTREE", k.tree);
        s.fs.add("|KWDATA", k.data);
        s.fs.add("|KWMAP", k.map);
    }
    // |TTLBTREE lists the empty last header too, with no title.
    std::vector<std::pair<std::uint32_t, std::string>> titles;
    for (const State::Topic& t : s.topicList) titles.emplace_back(s.topics.place(t.mark).offset, t.title);
    titles.emplace_back(s.topics.place(s.lastMark).offset, std::string());
    s.fs.add("|TTLBTREE", titleFile(titles));
    for (std::size_t i = 0; i < s.pictures.size(); ++i) {
        s.fs.add("|bm" + std::to_string(i), s.pictures[i].bytes);
        s.pictures[i].bytes.clear();
    }
    if (s.failed) {
        s.fs.abandon();
        return false;
    }
    std::string why;
    if (!s.fs.close(&why)) {
        s.messages.error(Place{s.helpFile, 0, {}}, "the help file " + why);
        return false;
    }
    s.counts.bytes = s.fs.size();
    return true;
}

WriterCounts HelpWriter::counts() const { return state_->counts; }

}  // namespace helpc
