// The |TOPIC file as it streams out: its records laid into 4096-byte
// blocks, each a 12-byte header and 4084 bytes of records, either as they
// stand or LZ77-compressed (then expanding to at most 16384 bytes). A record
// runs on into the next block where the block fills. Every block but the
// last is whole, so a block's place in the file follows from its number.
//
// The two positions of a help file are counted here: the TOPICPOS of a
// record (its block times 0x4000, plus 12, plus its offset in the block's
// expanded bytes) and the TOPICOFFSET of a place in the text (its block
// times 0x8000 plus the characters counted from the first record that
// begins in that block).
//
// Where a compressed block ends depends on how well its bytes compress, so
// the records are laid out in runs (TopicRuns) whose expanded starts are
// fixed in advance: each run is compressed on its own, on a thread of its
// own where the machine has them, and becomes as many blocks as it needs.
// The positions of a record are known only once its run is compressed and
// the runs in front of it are counted: every field of a record that holds a
// position (its neighbours', its topic's) is written as a placeholder that
// the compressor keeps as bytes of their own, and set once known: in the
// block while the block is held, else in the file. A place that the writer
// needs is asked for as a mark, which names it until it is known. A plain
// |TOPIC goes the same way, each block a run of its own made at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "helpc/hlpbytes.hpp"
#include "helpc/topicruns.hpp"

namespace helpc {

// Where the finished blocks go.
class BlockOutput {
public:
    virtual ~BlockOutput() = default;
    // The next block of |TOPIC: 4096 bytes, the last one fewer.
    virtual void block(std::string_view bytes) = 0;
    // A byte of a block written before, by its offset in |TOPIC.
    virtual void patch(std::uint64_t at, unsigned char byte) = 0;
};

// The record types of |TOPIC.
enum RecordType : unsigned {
    kTopicHeader = 0x02,
    kTextRecord = 0x20,
    kTableRecord = 0x23,
};

constexpr std::size_t kRecordHeader = 21;
constexpr std::uint32_t kNoPosition = 0xFFFFFFFF;
// The most blocks a TOPICOFFSET can name (its block number has 17 bits).
constexpr std::uint32_t kTopicBlocksMost = 0x20000;
// No record.
constexpr std::uint32_t kNoRecord = 0xFFFFFFFF;

class TopicStream {
public:
    // threads: the compressing threads besides the caller's (0: the runs
    // are compressed on the calling thread); the help file is the same
    // whatever their number. blocksMost: the blocks that positions can
    // name, fewer only in tests.
    TopicStream(bool compressed, BlockOutput& out, unsigned threads, std::uint32_t blocksMost = kTopicBlocksMost);
    ~TopicStream();
    TopicStream(const TopicStream&) = delete;
    TopicStream& operator=(const TopicStream&) = delete;

    struct Place {
        std::uint32_t pos = 0;     // TOPICPOS
        std::uint32_t offset = 0;  // TOPICOFFSET
    };
    // The place of a record, known once its run is laid out: asked for
    // before the record is written, read with place().
    using Mark = std::uint32_t;
    // The record written next. Asked for again before it is written, the
    // same mark.
    Mark markNext();
    // The place of a marked record; every mark is known after finish.
    Place place(Mark mark) const { return marks_[mark]; }

    // A four-byte field of a record whose value is set later, by its number.
    using FieldRef = std::uint32_t;

    // One record to write: its type, LinkData1 and LinkData2, the
    // characters it adds to TOPICOFFSET, and the offsets in LinkData1 of
    // the four-byte fields to set later.
    struct Record {
        unsigned type = kTextRecord;
        std::string_view data1;
        std::string_view data2;
        unsigned textLength = 0;
        std::vector<std::size_t> laterFields;  // ascending
        bool last = false;  // the file's last record: its next is -1
    };
    // Writes the record; refs (when given) gets one FieldRef per later field.
    void write(const Record& record, std::vector<FieldRef>* refs);

    // Sets a later field to a value, or to the TOPICPOS of a marked record.
    void set(FieldRef field, std::uint32_t value);
    void setPosition(FieldRef field, Mark mark);

    // Writes out the last block; every mark and field is known then.
    void finish();

    // The blocks laid out so far.
    std::uint32_t blocks() const { return nextBlock_; }
    bool compressed() const { return compressed_; }
    // The records written so far; each is named by its number among them.
    std::uint32_t records() const { return records_; }
    // After finish: the first record that runs into a block beyond those
    // that positions can name, or kNoRecord. Before, a run may still be
    // on a compressing thread: what is known then depends on their speed.
    std::uint32_t overflowRecord() const { return overflowRecord_; }

private:
    // A record of the runs not laid out yet.
    struct PendingRecord {
        std::uint64_t start;  // in the expanded stream
        std::uint32_t textLength;
        bool header;
        FieldRef previous, next;  // its fields of the records before and after it
    };
    struct Field {
        std::uint32_t placed = 0;  // of its four bytes
        std::array<std::uint32_t, 4> block{};
        std::array<std::uint16_t, 4> at{};  // in the block's bytes
        enum class Value : std::uint8_t { None, Number, Position } value = Value::None;
        std::uint32_t number = 0;  // the value, or the mark
        bool inUse = false;
    };
    struct HeldBlock {
        std::string bytes;
        unsigned waiting = 0;  // bytes of fields in it not set yet
    };

    std::unique_ptr<TopicRun> newRun();
    FieldRef newField();
    void append(std::string_view bytes, std::size_t offset);
    void submitRun(bool last);
    void layOut(std::unique_ptr<TopicRun> run);
    void resolveField(FieldRef f);
    void flushHeld(bool all);
    HeldBlock* held(std::uint32_t block);

    bool compressed_;
    BlockOutput& out_;
    TopicRuns runs_;
    std::size_t runBytes_;  // the expanded bytes of a run
    std::uint32_t blocksMost_;
    std::uint32_t overflowRecord_ = kNoRecord;

    // The run being filled, and where it starts in the expanded stream.
    std::unique_ptr<TopicRun> run_;
    std::vector<std::unique_ptr<TopicRun>> spareRuns_;  // laid out, their room kept for the next
    std::uint64_t runStart_ = 0;
    std::uint64_t expanded_ = 0;  // the bytes of the expanded stream so far

    std::deque<PendingRecord> pending_;  // records written, not laid out
    std::uint32_t records_ = 0;          // records written
    std::uint32_t laidOut_ = 0;          // records laid out
    FieldRef lastNext_ = 0;              // the next field of the last record written
    bool lastNextOpen_ = false;

    // The layout so far.
    std::uint32_t nextBlock_ = 0;
    std::uint32_t lastRecord_ = kNoPosition;  // the last record laid out
    std::uint32_t lastHeader_ = 0;            // the last topic header laid out
    std::uint32_t countBlock_ = 0;  // the block of the last record laid out
    std::uint32_t count_ = 0;       // characters from the first record begun in it

    std::vector<Place> marks_;
    std::deque<std::pair<std::uint32_t, Mark>> unknownMarks_;  // record number, mark

    std::vector<Field> fields_;
    std::vector<FieldRef> freeFields_;
    std::vector<FieldRef> waiting_;  // fields whose value is a mark not known yet

    // Blocks laid out and not written out yet: block heldFrom_ on, from
    // held_[heldFirst_] on (those in front are written out, and go when the
    // room is wanted).
    std::vector<HeldBlock> held_;
    std::size_t heldFirst_ = 0;
    std::vector<std::string> spareBlocks_;  // the room of blocks written out, for the next runs
    std::uint32_t heldFrom_ = 0;

    // The buffers of one record's writing, kept for the next.
    Bytes recordHead_;
    std::vector<std::size_t> protect_;
    std::vector<std::uint32_t> tags_;  // per protected byte: its field times 4 plus its byte
    std::vector<FieldRef> resolved_;  // the fields a run's layout gave values
};

}  // namespace helpc
