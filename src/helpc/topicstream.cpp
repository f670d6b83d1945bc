#include "helpc/topicstream.hpp"

#include <algorithm>

#include "helpc/hlpbytes.hpp"

namespace helpc {

namespace {

// Blocks held for fields not set yet, at most: a topic's header waits for
// the topic's end, which in all but the longest topics comes before its
// block would go; past this the field is set in the file.
constexpr std::size_t kHeldMost = 256;

void putU32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The offsets in a record header of the fields of its neighbours.
constexpr std::size_t kPreviousField = 8;
constexpr std::size_t kNextField = 12;

}  // namespace

TopicStream::TopicStream(bool compressed, BlockOutput& out, unsigned threads, std::uint32_t blocksMost)
    : compressed_(compressed),
      out_(out),
      runs_(compressed, threads),
      runBytes_(compressed ? kTopicRunBytes : kTopicBlockData),
      blocksMost_(blocksMost) {
    run_ = newRun();
}

// A run's bytes are given room for its records at once (a compressed run
// ends with the record that passes its size); a run laid out before lends
// its room.
std::unique_ptr<TopicRun> TopicStream::newRun() {
    std::unique_ptr<TopicRun> run;
    if (spareRuns_.empty()) {
        run = std::make_unique<TopicRun>();
    } else {
        run = std::move(spareRuns_.back());
        spareRuns_.pop_back();
        run->bytes.clear();
        run->protect.clear();
        run->tags.clear();
        run->done = false;
    }
    // Rooms for the blocks it will make: as many as its bytes may need.
    const std::size_t blocks = compressed_ ? runBytes_ / kTopicBlockData + 2 : 1;
    while (run->spare.size() < blocks && !spareBlocks_.empty()) {
        run->spare.push_back(std::move(spareBlocks_.back()));
        spareBlocks_.pop_back();
    }
    run->bytes.reserve(compressed_ ? runBytes_ + kTopicExpandedMost : runBytes_);
    return run;
}

TopicStream::~TopicStream() = default;

TopicStream::Mark TopicStream::markNext() {
    if (!unknownMarks_.empty() && unknownMarks_.back().first == records_) return unknownMarks_.back().second;
    const auto mark = static_cast<Mark>(marks_.size());
    marks_.emplace_back();
    unknownMarks_.emplace_back(records_, mark);
    return mark;
}

TopicStream::FieldRef TopicStream::newField() {
    FieldRef f;
    if (!freeFields_.empty()) {
        f = freeFields_.back();
        freeFields_.pop_back();
        fields_[f] = Field{};
    } else {
        f = static_cast<FieldRef>(fields_.size());
        fields_.emplace_back();
    }
    fields_[f].inUse = true;
    return f;
}

void TopicStream::write(const Record& record, std::vector<FieldRef>* refs) {
    Bytes& head = recordHead_;
    head.clear();
    head.u32(static_cast<std::uint32_t>(kRecordHeader + record.data1.size() + record.data2.size()));
    head.u32(static_cast<std::uint32_t>(record.data2.size()));
    head.u32(kNoPosition);  // the record before: set when laid out
    head.u32(kNoPosition);  // the record after: set when that one is laid out; the last record's stays
    head.u32(static_cast<std::uint32_t>(kRecordHeader + record.data1.size()));
    head.u8(record.type);

    PendingRecord p;
    p.start = expanded_;
    p.textLength = record.textLength;
    p.header = record.type == kTopicHeader;
    p.previous = newField();
    p.next = newField();

    // The protected bytes, ascending, and the byte of a field each is: the
    // record's neighbours, then the later fields (given ascending).
    protect_.clear();
    tags_.clear();
    const auto field = [this](std::size_t at, FieldRef f) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            protect_.push_back(at + i);
            tags_.push_back(4 * f + i);
        }
    };
    field(kPreviousField, p.previous);
    field(kNextField, p.next);
    for (std::size_t f : record.laterFields) {
        const FieldRef ref = newField();
        if (refs != nullptr) refs->push_back(ref);
        field(kRecordHeader + f, ref);
    }
    if (record.last) {
        // Nothing follows: the field keeps its -1.
        fields_[p.next].value = Field::Value::Number;
        fields_[p.next].number = kNoPosition;
    }
    // A compressed run ends with a record: the rest of its last block
    // expands to nothing a record could run on into.
    if (compressed_ && run_->bytes.size() >= runBytes_) submitRun(false);
    // The record waits for its run to be laid out, which for a plain one
    // may be as soon as its first bytes fill it.
    pending_.push_back(p);
    ++records_;
    std::size_t offset = 0;
    for (std::string_view part : {head.view(), record.data1, record.data2}) {
        append(part, offset);
        offset += part.size();
    }
}

// A part of the record being written, which begins at that offset of the
// record, into the runs. A plain run is a block: it ends where it is full,
// and is laid out once a byte follows it, so that the file's last run is
// never empty.
void TopicStream::append(std::string_view bytes, std::size_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (!compressed_ && run_->bytes.size() == runBytes_) submitRun(false);
        const std::size_t n = compressed_ ? bytes.size() - done : std::min(bytes.size() - done, runBytes_ - run_->bytes.size());
        const std::size_t from = offset + done;
        for (std::size_t i = 0; i < protect_.size(); ++i) {
            if (protect_[i] >= from && protect_[i] < from + n) {
                run_->protect.push_back(run_->bytes.size() + protect_[i] - from);
                run_->tags.push_back(tags_[i]);
            }
        }
        run_->bytes.append(bytes.substr(done, n));
        done += n;
    }
    expanded_ += bytes.size();
}

void TopicStream::submitRun(bool last) {
    run_->start = runStart_;
    run_->last = last;
    runStart_ += run_->bytes.size();
    runs_.submit(std::move(run_));
    // Runs done are laid out at once; the compressor holds at most its
    // most in flight.
    while (runs_.ready() || runs_.inFlight() > runs_.inFlightMost()) layOut(runs_.take());
    run_ = newRun();
}

// A run compressed: its blocks get their numbers and headers, its records
// their places, and the fields that waited for them their values.
void TopicStream::layOut(std::unique_ptr<TopicRun> laid) {
    TopicRun& run = *laid;
    const std::uint32_t first = nextBlock_;
    for (std::size_t j = 0; j < run.blocks.size(); ++j) {
        if (held_.size() == held_.capacity() && heldFirst_ > 0) {
            // The room of the blocks written out goes to the new ones.
            held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(heldFirst_));
            heldFirst_ = 0;
        }
        held_.emplace_back();
        HeldBlock& h = held_.back();
        h.bytes = std::move(run.blocks[j].bytes);
        // A room that cannot take another byte is filled up; only the
        // file's last block ends where its bytes do.
        if (!(run.last && j + 1 == run.blocks.size())) h.bytes.resize(kTopicBlockSize, '\0');
    }
    nextBlock_ += static_cast<std::uint32_t>(run.blocks.size());
    // The first block beyond those that positions name, where this run
    // makes it: the record that runs into it is the last one begun in
    // front of its bytes, in this run or before.
    const bool overflows = overflowRecord_ == kNoRecord && nextBlock_ > blocksMost_;
    const std::size_t overflowAt = overflows ? run.blocks[blocksMost_ - first].expandedStart : 0;
    if (overflows) overflowRecord_ = laidOut_ - 1;

    // The records that begin in the run, block by block; a block's header
    // names the last record and topic header begun in front of it and its
    // first record.
    std::size_t j = 0;
    const auto header = [&](std::size_t block, std::uint32_t firstRecord) {
        char* h = &held(first + static_cast<std::uint32_t>(block))->bytes[0];
        putU32(h, lastRecord_);
        putU32(h + 4, firstRecord);
        putU32(h + 8, lastHeader_);
    };
    bool headed = false;  // block j has its header
    std::vector<FieldRef>& set = resolved_;
    set.clear();
    while (!pending_.empty()) {
        const PendingRecord& r = pending_.front();
        if (r.start >= run.start + run.bytes.size()) break;
        const std::size_t at = static_cast<std::size_t>(r.start - run.start);
        while (j + 1 < run.blocks.size() && run.blocks[j + 1].expandedStart <= at) {
            if (!headed) header(j, kNoPosition);
            ++j;
            headed = false;
        }
        if (overflows && at <= overflowAt) overflowRecord_ = laidOut_;
        const std::uint32_t block = first + static_cast<std::uint32_t>(j);
        const std::uint32_t pos = block * 0x4000 + static_cast<std::uint32_t>(kTopicBlockHeader + at - run.blocks[j].expandedStart);
        if (!headed) {
            header(j, pos);
            headed = true;
        }
        if (countBlock_ != block) {
            countBlock_ = block;
            count_ = 0;
        }
        const std::uint32_t offset = block * 0x8000 + count_;
        count_ += r.textLength;
        fields_[r.previous].value = Field::Value::Number;
        fields_[r.previous].number = lastRecord_;
        set.push_back(r.previous);
        if (lastNextOpen_) {
            fields_[lastNext_].value = Field::Value::Number;
            fields_[lastNext_].number = pos;
            set.push_back(lastNext_);
        }
        lastNext_ = r.next;
        lastNextOpen_ = fields_[r.next].value == Field::Value::None;
        if (!lastNextOpen_) set.push_back(r.next);
        lastRecord_ = pos;
        if (r.header) lastHeader_ = pos;
        while (!unknownMarks_.empty() && unknownMarks_.front().first == laidOut_) {
            marks_[unknownMarks_.front().second] = {pos, offset};
            unknownMarks_.pop_front();
        }
        ++laidOut_;
        pending_.pop_front();
    }
    for (; j < run.blocks.size(); ++j, headed = false) {
        if (!headed) header(j, kNoPosition);
    }

    // Where the protected bytes went.
    for (std::size_t i = 0; i < run.placed.size(); ++i) {
        const FieldRef ref = run.tags[i] / 4;
        const std::uint32_t byte = run.tags[i] % 4;
        Field& f = fields_[ref];
        f.block[byte] = first + run.placed[i].block;
        f.at[byte] = run.placed[i].at;
        ++f.placed;
        ++held(f.block[byte])->waiting;
        if (f.placed == 4) set.push_back(ref);
    }
    for (FieldRef f : set) resolveField(f);
    // The fields that waited for a mark now known.
    for (std::size_t i = 0; i < waiting_.size();) {
        const FieldRef f = waiting_[i];
        const Mark m = fields_[f].number;
        if (unknownMarks_.empty() || m < unknownMarks_.front().second) {
            fields_[f].value = Field::Value::Number;
            fields_[f].number = marks_[m].pos;
            waiting_[i] = waiting_.back();
            waiting_.pop_back();
            resolveField(f);
        } else {
            ++i;
        }
    }
    flushHeld(false);
    spareRuns_.push_back(std::move(laid));
}

// A field whose four bytes are placed and whose value is known is written
// and given up.
void TopicStream::resolveField(FieldRef ref) {
    Field& f = fields_[ref];
    if (!f.inUse || f.placed < 4 || f.value != Field::Value::Number) return;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>((f.number >> (8 * i)) & 0xFF);
        if (HeldBlock* h = held(f.block[i])) {
            h->bytes[f.at[i]] = static_cast<char>(byte);
            --h->waiting;
        } else {
            out_.patch(std::uint64_t{f.block[i]} * kTopicBlockSize + f.at[i], byte);
        }
    }
    f.inUse = false;
    freeFields_.push_back(ref);
}

TopicStream::HeldBlock* TopicStream::held(std::uint32_t block) {
    const std::size_t i = heldFirst_ + (block - heldFrom_);
    if (block >= heldFrom_ && i < held_.size()) return &held_[i];
    return nullptr;
}

// The held blocks go out from the first on, as far as none waits for a
// field, or as far as they are more than kHeldMost.
void TopicStream::flushHeld(bool all) {
    while (heldFirst_ < held_.size() &&
           (all || held_[heldFirst_].waiting == 0 || held_.size() - heldFirst_ > kHeldMost)) {
        out_.block(held_[heldFirst_].bytes);
        spareBlocks_.push_back(std::move(held_[heldFirst_].bytes));
        ++heldFirst_;
        ++heldFrom_;
    }
}

void TopicStream::set(FieldRef field, std::uint32_t value) {
    fields_[field].value = Field::Value::Number;
    fields_[field].number = value;
    resolveField(field);
}

void TopicStream::setPosition(FieldRef field, Mark mark) {
    if (unknownMarks_.empty() || mark < unknownMarks_.front().second) {
        set(field, marks_[mark].pos);
        return;
    }
    fields_[field].value = Field::Value::Position;
    fields_[field].number = mark;
    waiting_.push_back(field);
}

void TopicStream::finish() {
    if (!run_->bytes.empty()) submitRun(true);
    while (std::unique_ptr<TopicRun> run = runs_.take()) layOut(std::move(run));
    flushHeld(true);
}

}  // namespace helpc
