/*
 * Packs the calls a reading makes of a sink and its messages into bytes, carries them through a
 * pipe to the thread that called run(), and makes them again there. On the reading thread an
 * override appends its call's code and values to the pipe's current piece and ends with made(),
 * which sends a full piece. On the calling thread play() walks a piece with Values and repeats the
 * calls on sink_ and messages_. The bytes do not tell the type of a value, so an override and its
 * case in play() must keep the same values in the same order and widths.
 */
#include "helpc/handoff.hpp"

#include <cstring>
#include <thread>

#include "platform/threads.hpp"

namespace helpc {

namespace {

// The values of a piece, read back as the calls wrote them.
struct Values {
    // The reads below check no bounds: they rely on a piece holding whole calls, so that p lands
    // exactly on end after the last one.
    explicit Values(std::string_view piece) : p(piece.data()), end(piece.data() + piece.size()) {}
    bool atEnd() const { return p == end; }
    unsigned byte() { return static_cast<unsigned char>(*p++); }
    std::uint32_t number() {
        std::uint32_t v;
        // Copied rather than read through a cast pointer, as strings of any length go before and
        // leave the number at any address. The byte order is the machine's own on both sides,
        // since the bytes never leave the process.
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    }
    // Undoes the cast to unsigned made when writing: an indent of -20 travels as 0xFFFFFFEC and
    // comes back as -20.
    int integer() { return static_cast<std::int32_t>(number()); }
    // The view points into the piece and holds only as long as the piece does; string() copies
    // where the value must last longer.
    std::string_view view() {
        const std::size_t n = number();
        const std::string_view s(p, n);
        p += n;
        return s;
    }
    void string(std::string& into) { into.assign(view()); }
    void font(Font& f) {
        string(f.face);
        f.family = static_cast<FontFamily>(byte());
        f.halfPoints = integer();
        f.attributes = static_cast<std::uint8_t>(byte());
        f.colour.red = static_cast<std::uint8_t>(byte());
        f.colour.green = static_cast<std::uint8_t>(byte());
        f.colour.blue = static_cast<std::uint8_t>(byte());
    }
    void place(Place& pl) {
        string(pl.file);
        pl.line = number();
        string(pl.topic);
    }
    const char* p;
    const char* end;
};

}  // namespace

HandOff::HandOff(TopicSink& sink, Messages& messages) : sink_(sink), messages_(messages) {}

bool HandOff::run(const Reading& reading, bool ownThread) {
    // On the caller's thread no bytes are made: the reading gets the real sink and messages.
    if (!ownThread) return reading(sink_, messages_);
    // The reader's thread writes result and readFailure; they are read here only after join(), so
    // they need no lock.
    bool result = false;
    std::exception_ptr readFailure;
    std::thread reader = startThread([&] {
        try {
            result = reading(*this, *this);
            // The last piece is seldom full, so made() has not sent it; without this the last
            // calls of the reading would be lost. When the reading throws, this is skipped and the
            // unsent calls are dropped.
            if (!pipe_.piece().empty()) pipe_.send();
        } catch (...) {
            readFailure = std::current_exception();
        }
        // Stands behind the catch so that the pipe is closed after a failure too; otherwise the
        // loop over take() would wait for pieces that never come.
        pipe_.close();
    });
    // The system starts no thread: the reading makes its calls itself.
    if (!reader.joinable()) return reading(sink_, messages_);
    std::exception_ptr writeFailure;
    Bytes piece;
    while (pipe_.take(piece)) {
        try {
            play(piece.view());
        } catch (...) {
            // The reading stops at its next piece.
            writeFailure = std::current_exception();
            pipe_.stop();
            break;
        }
        // Given back only after play() is done with it, as texts and messages are passed on as
        // views into the piece.
        pipe_.giveBack(std::move(piece));
    }
    // The thread works on locals of this function, so it must have ended before anything is
    // returned or thrown from here.
    reader.join();
    // Where both sides failed, the writer's failure is the one thrown.
    if (writeFailure) std::rethrow_exception(writeFailure);
    if (readFailure) std::rethrow_exception(readFailure);
    return result;
}

// The calls of a piece, made on this thread as they were made on the other.
void HandOff::play(std::string_view piece) {
    // The values are read into members rather than locals, so their strings and vectors keep their
    // room from one call to the next. Each case must therefore set every field it passes on, or a
    // value of an earlier call would show through.
    Values v(piece);
    while (!v.atEnd()) {
        const auto c = static_cast<Call>(v.byte());
        switch (c) {
            case Call::BeginFile:
                v.string(name_);
                sink_.beginFile(name_);
                break;
            case Call::BeginTopic:
                v.string(topic_.title);
                v.string(topic_.browse);
                // The count goes before the macros, so the vector has its length before the
                // strings are read into it; macros left from a longer list are cut off here.
                topic_.macros.resize(v.number());
                for (std::string& m : topic_.macros) v.string(m);
                v.place(topic_.place);
                sink_.beginTopic(topic_);
                break;
            case Call::EndTopic: sink_.endTopic(); break;
            case Call::Context:
            case Call::Keyword:
                v.string(name_);
                v.place(place_);
                if (c == Call::Context) {
                    sink_.context(name_, place_);
                } else {
                    sink_.keyword(name_, place_);
                }
                break;
            case Call::Font:
                v.font(font_);
                sink_.font(font_);
                break;
            case Call::FreshSlotFont: {
                // The remainder keeps the index inside slotFonts_ whatever the byte holds.
                const unsigned slot = v.byte() % kFontSlots;
                v.font(slotFonts_[slot]);
                sink_.slotFont(slotFonts_[slot], slot, true);
                break;
            }
            case Call::SlotFont: {
                const unsigned slot = v.byte() % kFontSlots;
                // The font itself is not in the bytes: it is the one the last FreshSlotFont left
                // in this slot, perhaps pieces ago. This holds only because the calls are played
                // in the order made.
                sink_.slotFont(slotFonts_[slot], slot, false);
                break;
            }
            // The sink gets a view into the piece, not a copy.
            case Call::Text: sink_.text(v.view()); break;
            case Call::LineBreak: sink_.lineBreak(); break;
            case Call::Tab: sink_.tab(); break;
            case Call::NonBreakingSpace: sink_.nonBreakingSpace(); break;
            case Call::NonBreakingHyphen: sink_.nonBreakingHyphen(); break;
            case Call::BeginHotspot:
                hotspot_.kind = static_cast<HotspotKind>(v.byte());
                v.string(hotspot_.target);
                v.string(hotspot_.window);
                v.string(hotspot_.file);
                v.place(hotspot_.place);
                sink_.beginHotspot(hotspot_);
                break;
            case Call::EndHotspot: sink_.endHotspot(); break;
            case Call::Picture:
                picture_.align = static_cast<PictureAlign>(v.byte());
                v.string(picture_.file);
                v.place(picture_.place);
                sink_.picture(picture_);
                break;
            // Both calls carry a paragraph format in the layout format() writes; only the call
            // made at the end differs.
            case Call::EndParagraph:
            case Call::EndCell:
                format_.spaceBefore = v.integer();
                format_.spaceAfter = v.integer();
                format_.lineSpacing = v.integer();
                format_.leftIndent = v.integer();
                format_.rightIndent = v.integer();
                format_.firstIndent = v.integer();
                format_.alignment = static_cast<Alignment>(v.byte());
                format_.keep = v.byte() != 0;
                format_.nonScrolling = v.byte() != 0;
                format_.tabs.resize(v.number());
                for (TabStop& t : format_.tabs) {
                    t.position = v.integer();
                    t.kind = static_cast<TabKind>(v.byte());
                }
                if (c == Call::EndCell) {
                    sink_.endCell(format_);
                } else {
                    sink_.endParagraph(format_);
                }
                break;
            case Call::BeginRow:
                row_.gap = v.integer();
                row_.left = v.integer();
                row_.rightEdges.resize(v.number());
                for (int& e : row_.rightEdges) e = v.integer();
                sink_.beginRow(row_);
                break;
            case Call::EndRow: sink_.endRow(); break;
            case Call::Warning:
            case Call::Error: {
                v.place(place_);
                // The place was written first, so it is read before the message.
                const std::string_view message = v.view();
                if (c == Call::Warning) {
                    messages_.warning(place_, message);
                } else {
                    messages_.error(place_, message);
                }
                break;
            }
        }
    }
}

void HandOff::place(const Place& pl) {
    // The room for all three values is taken at once. A file of 5 characters and an empty topic
    // take 9 + 4 + 4 = 17 bytes.
    char* p = pipe_.piece().extend(room(pl.file) + 4 + room(pl.topic));
    put(p, pl.file);
    put(p, pl.line);
    put(p, pl.topic);
}

void HandOff::format(const ParagraphFormat& f) {
    // Six distances of 4 bytes, alignment and two flags of 1 byte each, the tab count in 4, then 5
    // bytes a tab: a format with two tabs takes 24 + 3 + 4 + 10 = 41 bytes. A field added here
    // needs its bytes in this sum and its read in play().
    char* p = pipe_.piece().extend(6 * 4 + 3 + 4 + 5 * f.tabs.size());
    for (int d : {f.spaceBefore, f.spaceAfter, f.lineSpacing, f.leftIndent, f.rightIndent, f.firstIndent}) {
        put(p, static_cast<std::uint32_t>(d));
    }
    *p++ = static_cast<char>(f.alignment);
    *p++ = f.keep ? 1 : 0;
    *p++ = f.nonScrolling ? 1 : 0;
    put(p, static_cast<std::uint32_t>(f.tabs.size()));
    for (const TabStop& t : f.tabs) {
        put(p, static_cast<std::uint32_t>(t.position));
        *p++ = static_cast<char>(t.kind);
    }
}

// Each call: its bytes.

void HandOff::beginFile(const std::string& rtfFile) {
    char* p = call(Call::BeginFile, room(rtfFile));
    put(p, rtfFile);
    made();
}

void HandOff::beginTopic(const TopicStart& topic) {
    char* p = call(Call::BeginTopic, room(topic.title) + room(topic.browse) + 4);
    put(p, topic.title);
    put(p, topic.browse);
    put(p, static_cast<std::uint32_t>(topic.macros.size()));
    // From here each macro and the place take room of their own, which may move the piece's bytes;
    // p must be used up before that and not touched after.
    for (const std::string& m : topic.macros) string(m);
    place(topic.place);
    made();
}

void HandOff::endTopic() {
    // A call without values is its code alone, one byte.
    call(Call::EndTopic, 0);
    made();
}

void HandOff::context(const std::string& name, const Place& pl) {
    char* p = call(Call::Context, room(name));
    put(p, name);
    place(pl);
    made();
}

void HandOff::keyword(const std::string& keyword, const Place& pl) {
    char* p = call(Call::Keyword, room(keyword));
    put(p, keyword);
    place(pl);
    made();
}

// Writes exactly the bytes room(f) counts: a face of 5 letters gives 9 + 1 + 4 + 4 = 18.
void HandOff::put(char*& p, const Font& f) {
    put(p, f.face);
    *p++ = static_cast<char>(f.family);
    put(p, static_cast<std::uint32_t>(f.halfPoints));  // as the RTF gives it: the writer keeps it to its range
    const char values[4] = {static_cast<char>(f.attributes), static_cast<char>(f.colour.red),
                            static_cast<char>(f.colour.green), static_cast<char>(f.colour.blue)};
    std::memcpy(p, values, 4);
    p += 4;
}

void HandOff::font(const Font& f) {
    char* p = call(Call::Font, room(f));
    put(p, f);
    made();
}

// A slot's font goes over once; then only the slot.
void HandOff::slotFont(const Font& f, unsigned slot, bool fresh) {
    // The slot goes as one byte in both forms, so its number must stay below 256.
    if (fresh) {
        char* p = call(Call::FreshSlotFont, 1 + room(f));
        *p++ = static_cast<char>(slot);
        put(p, f);
    } else {
        *call(Call::SlotFont, 1) = static_cast<char>(slot);
    }
    made();
}

void HandOff::text(std::string_view t) {
    // Length and bytes follow the code: a text of 5 characters makes a call of 10 bytes.
    char* p = call(Call::Text, room(t));
    put(p, t);
    made();
}

void HandOff::lineBreak() {
    call(Call::LineBreak, 0);
    made();
}

void HandOff::tab() {
    call(Call::Tab, 0);
    made();
}

void HandOff::nonBreakingSpace() {
    call(Call::NonBreakingSpace, 0);
    made();
}

void HandOff::nonBreakingHyphen() {
    call(Call::NonBreakingHyphen, 0);
    made();
}

void HandOff::beginHotspot(const Hotspot& h) {
    char* p = call(Call::BeginHotspot, 1 + room(h.target) + room(h.window) + room(h.file));
    *p++ = static_cast<char>(h.kind);
    put(p, h.target);
    put(p, h.window);
    put(p, h.file);
    // Comes after the last put through p, as it extends the piece again.
    place(h.place);
    made();
}

void HandOff::endHotspot() {
    call(Call::EndHotspot, 0);
    made();
}

void HandOff::picture(const PictureRef& pic) {
    char* p = call(Call::Picture, 1 + room(pic.file));
    *p++ = static_cast<char>(pic.align);
    put(p, pic.file);
    place(pic.place);
    made();
}

void HandOff::endParagraph(const ParagraphFormat& f) {
    // No room is asked for with the code, since format() takes its own.
    call(Call::EndParagraph, 0);
    format(f);
    made();
}

void HandOff::beginRow(const RowFormat& row) {
    // Gap, left edge and edge count make the 12 bytes; a row with three edges takes 24 after its
    // code.
    char* p = call(Call::BeginRow, 12 + 4 * row.rightEdges.size());
    put(p, static_cast<std::uint32_t>(row.gap));
    put(p, static_cast<std::uint32_t>(row.left));
    put(p, static_cast<std::uint32_t>(row.rightEdges.size()));
    for (int e : row.rightEdges) put(p, static_cast<std::uint32_t>(e));
    made();
}

void HandOff::endCell(const ParagraphFormat& f) {
    call(Call::EndCell, 0);
    format(f);
    made();
}

void HandOff::endRow() {
    call(Call::EndRow, 0);
    made();
}

void HandOff::warning(const Place& pl, std::string_view message) {
    call(Call::Warning, 0);
    place(pl);
    string(message);
    // Called once the whole message is in, so that a piece is never sent with half a call in it,
    // which play() could not read.
    made();
}

void HandOff::error(const Place& pl, std::string_view message) {
    call(Call::Error, 0);
    place(pl);
    string(message);
    made();
}

}  // namespace helpc
