#include "helpc/topicstream.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpc/hlpread.hpp"

namespace helpc {
namespace {

// The blocks as the file gets them, patches laid over them.
class Blocks final : public BlockOutput {
public:
    void block(std::string_view bytes) override { bytes_ += bytes; }
    void patch(std::uint64_t at, unsigned char byte) override {
        ASSERT_LT(at, bytes_.size());
        bytes_[at] = static_cast<char>(byte);
    }
    std::string bytes_;
};

// What the stream was given: each topic header's mark and fields.
struct Written {
    std::string bytes;
    std::vector<TopicStream::Place> headers;  // where the marks put them
    std::uint32_t overflowRecord = kNoRecord;
};

// Topics of text records of every size, from a few bytes to ones that run
// over several blocks, each header with fields set to the places of later
// records and to plain numbers; enough for several runs when compressed.
Written writeTopics(bool compressed, unsigned threads, std::uint32_t blocksMost = kTopicBlocksMost) {
    Blocks out;
    TopicStream s(compressed, out, threads, blocksMost);
    std::vector<TopicStream::Mark> marks;
    std::uint32_t seed = 1;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    std::string text;
    for (int topic = 0; topic < 40; ++topic) {
        marks.push_back(s.markNext());
        std::vector<TopicStream::FieldRef> fields;
        TopicStream::Record h;
        h.type = kTopicHeader;
        const std::string data1(8, '\xFF');
        h.data1 = data1;
        h.laterFields = {0, 4};
        const std::string title = "Topic " + std::to_string(topic);
        h.data2 = title;
        s.write(h, &fields);
        const int records = 1 + static_cast<int>(next() % 120);
        for (int r = 0; r < records; ++r) {
            const std::size_t words = next() % 23 == 0 ? 6000 : next() % 200;
            text.clear();
            for (std::size_t w = 0; w < words; ++w) {
                text += "word" + std::to_string(next() % 500) + ' ';
            }
            Bytes d1;
            d1.compressedS32(0);
            d1.compressedU16(static_cast<unsigned>(std::min<std::size_t>(text.size(), 0x7FFF)));
            TopicStream::Record t;
            t.data1 = d1.view();
            t.data2 = text;
            t.textLength = static_cast<unsigned>(std::min<std::size_t>(text.size(), 0x7FFF));
            s.write(t, nullptr);
        }
        s.set(fields[0], 0x01020304u + static_cast<std::uint32_t>(topic));
        s.setPosition(fields[1], s.markNext());  // the next topic's header
    }
    marks.push_back(s.markNext());
    TopicStream::Record last;
    last.type = kTopicHeader;
    const std::string data1(8, '\xFF');
    last.data1 = data1;
    last.last = true;
    s.write(last, nullptr);
    s.finish();
    Written w;
    w.bytes = out.bytes_;
    for (TopicStream::Mark m : marks) w.headers.push_back(s.place(m));
    w.overflowRecord = s.overflowRecord();
    return w;
}

// The records as a viewer reads them back.
::testing::AssertionResult readBack(const Written& w, bool compressed, TopicData* t) {
    SystemInfo sys;
    sys.minor = 21;
    sys.compressed = compressed;
    std::string problem;
    if (readTopic(w.bytes, sys, nullptr, t, &problem)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problem;
}

// The help file is the same whatever the number of threads that compress
// it, and the marks name the places a viewer finds the records at.
TEST(TopicStream, ThreadsChangeNothingAndMarksNameThePlaces) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "LZ77" : "plain");
        const Written one = writeTopics(compressed, 0);
        for (unsigned threads : {1u, 3u}) EXPECT_TRUE(writeTopics(compressed, threads).bytes == one.bytes) << threads;
        TopicData t;
        ASSERT_TRUE(readBack(one, compressed, &t));
        // Runs enough for blocks left part empty in the middle.
        std::size_t expanded = 0;
        for (const TopicRecord& r : t.records) expanded += r.blockSize;
        EXPECT_GT(expanded, 3 * kTopicRunBytes);
        std::vector<const TopicRecord*> headers;
        for (const TopicRecord& r : t.records) {
            if (r.type == kTopicHeader) headers.push_back(&r);
        }
        ASSERT_EQ(headers.size(), one.headers.size());
        for (std::size_t h = 0; h < headers.size(); ++h) {
            SCOPED_TRACE(h);
            EXPECT_EQ(one.headers[h].pos, headers[h]->pos);
            EXPECT_EQ(one.headers[h].offset, headers[h]->offset);
            if (h + 1 == headers.size()) break;
            EXPECT_EQ(getU32(headers[h]->data1, 0), 0x01020304u + h);
            EXPECT_EQ(getU32(headers[h]->data1, 4), headers[h + 1]->pos);
        }
        for (std::size_t i = 0; i < t.records.size(); ++i) {
            EXPECT_EQ(t.records[i].previous, i == 0 ? kNoPosition : t.records[i - 1].pos);
        }
    }
}

// Records that pass the blocks positions can name are found, once the
// stream is finished, at the same record whatever the threads: the one
// that runs into the first block beyond them.
TEST(TopicStream, TheRecordThatPassesTheLastBlockNamed) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "LZ77" : "plain");
        const Written all = writeTopics(compressed, 0);
        EXPECT_EQ(all.overflowRecord, kNoRecord);
        TopicData t;
        ASSERT_TRUE(readBack(all, compressed, &t));
        const auto blocks = static_cast<std::uint32_t>(all.bytes.size() / kTopicBlockSize + 1);
        for (std::uint32_t most : {0u, 1u, blocks / 3, blocks - 1}) {
            SCOPED_TRACE(most);
            const std::uint32_t found = writeTopics(compressed, 0, most).overflowRecord;
            for (unsigned threads : {1u, 3u}) EXPECT_EQ(writeTopics(compressed, threads, most).overflowRecord, found);
            // Begun at or in front of the block's first byte; the next one behind it.
            ASSERT_LT(found, t.records.size());
            const std::uint32_t blockStart = most * 0x4000 + kTopicBlockHeader;
            EXPECT_LE(t.records[found].pos, blockStart);
            if (found + 1 < t.records.size()) {
                EXPECT_GT(t.records[found + 1].pos, blockStart);
            }
        }
        EXPECT_EQ(writeTopics(compressed, 3, blocks).overflowRecord, kNoRecord);
    }
}

}  // namespace
}  // namespace helpc
