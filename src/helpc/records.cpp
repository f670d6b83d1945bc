#include "helpc/records.hpp"

#include <algorithm>
#include <cstring>

namespace helpc {

const CommandInfo* commandInfo(unsigned char code) {
    for (const CommandInfo& c : kTopicCommands) {
        if (c.code == code) return &c;
    }
    return nullptr;
}

int halfPoints(int twips) { return twips >= 0 ? (twips + 5) / 10 : -((-twips + 5) / 10); }

void putParagraphInfo(Bytes& out, const ParagraphFormat& format) {
    unsigned bits = 0;
    for (const ParagraphDistance& d : kParagraphDistances) {
        if (halfPoints(format.*d.field) != 0) bits |= d.bit;
    }
    if (!format.tabs.empty()) bits |= kParaTabs;
    if (format.alignment == Alignment::Right) bits |= kParaAlignRight;
    if (format.alignment == Alignment::Centre) bits |= kParaAlignCentre;
    if (format.keep) bits |= kParaKeep;
    out.u8(0x00);
    out.u8(0x80);
    out.u16(0);
    out.u16(bits);
    for (const ParagraphDistance& d : kParagraphDistances) {
        if ((bits & d.bit) != 0) out.compressedS16(halfPoints(format.*d.field));
    }
    if ((bits & kParaTabs) != 0) {
        out.compressedS16(static_cast<int>(format.tabs.size()));
        for (const TabStop& t : format.tabs) {
            const unsigned at = static_cast<unsigned>(std::clamp(halfPoints(t.position), 0, int{kTabPositionMask}));
            if (t.kind == TabKind::Left) {
                out.compressedU16(at);
            } else {
                out.compressedU16(at | kTabKindFollows);
                out.compressedU16(t.kind == TabKind::Right ? 1 : 2);
            }
        }
    }
}

void RecordText::command(std::string_view bytes) {
    text_.u8(0);
    commands_.bytes(bytes);
}

void RecordText::font(unsigned descriptor) {
    endFont_ = static_cast<int>(descriptor);
    if (lastFont_ != 0 && textAtLastFont_ == text_.size()) {
        commands_.patchU16(lastFont_ - 1, descriptor);
        return;
    }
    text_.u8(0);
    commands_.u8(kCmdFont);
    commands_.u16(descriptor);
    lastFont_ = commands_.size() - 1;
    textAtLastFont_ = text_.size();
}

void RecordText::append(const RecordText& other) {
    lastFont_ = 0;
    if (other.endFont_ >= 0) endFont_ = other.endFont_;
    commands_.bytes(other.commands_.view());
    text_.bytes(other.text_.view());
    hotspots_ += other.hotspots_;
}

void RecordText::clear() {
    commands_.clear();
    text_.clear();
    hotspots_ = 0;
    lastFont_ = 0;
    endFont_ = -1;
}

void beginRecordData1(Bytes& out) {
    out.clear();
    out.zeros(kSizesRoom);
}

std::string_view finishRecordData1(Bytes& out, std::size_t textLength) {
    // The sizes are written behind the rest, then moved into the room.
    const std::size_t end = out.size();
    out.compressedS32(static_cast<std::int32_t>(end - kSizesRoom));
    out.compressedU16(static_cast<unsigned>(textLength));
    const std::size_t n = out.size() - end;
    const std::size_t at = kSizesRoom - n;
    char sizes[kSizesRoom];
    std::memcpy(sizes, out.view().data() + end, n);
    out.patch(at, std::string_view(sizes, n));
    out.cut(end);
    return out.view().substr(at);
}

std::string_view textRecordData1(const ParagraphFormat& format, const RecordText& body, Bytes& out) {
    beginRecordData1(out);
    putParagraphInfo(out, format);
    out.bytes(body.commands().view());
    return finishRecordData1(out, body.length());
}

void putTableColumns(Bytes& out, const RowFormat& row, std::size_t columns) {
    out.u8(static_cast<unsigned>(columns));
    out.u8(kTableAbsolute);
    const int gap = halfPoints(row.gap);
    const int left = halfPoints(row.left);
    const auto edge = [&](std::size_t i) { return halfPoints(row.rightEdges[i]); };
    if (columns == 1) {
        out.i16(edge(0));
        out.i16(left);
        return;
    }
    // The first column's gap reaches from the left edge to its text, and
    // its width leaves half a gap before the next column; each later
    // column is its share of the row less one gap.
    out.i16(edge(0) - left - gap - gap / 2);
    out.i16(left + gap);
    for (std::size_t i = 1; i < columns; ++i) {
        out.i16(edge(i) - edge(i - 1) - gap);
        out.i16(gap);
    }
}

void putCellHeader(Bytes& out, unsigned column) {
    out.i16(static_cast<int>(column));
    out.u16(0);
    out.u8(0x80);
}

std::string topicHeaderData1(const TopicHeaderFields& f) {
    Bytes b;
    b.u32(f.size);
    b.u32(f.browsePrevious);
    b.u32(f.browseNext);
    b.u32(f.number);
    b.u32(f.nonScroll);
    b.u32(f.scroll);
    b.u32(f.nextTopic);
    return b.take();
}

TopicHeaderFields readTopicHeaderFields(ByteReader& r) {
    TopicHeaderFields f;
    f.size = r.u32();
    f.browsePrevious = r.u32();
    f.browseNext = r.u32();
    f.number = r.u32();
    f.nonScroll = r.u32();
    f.scroll = r.u32();
    f.nextTopic = r.u32();
    return f;
}

}  // namespace helpc
