// The runs of |TOPIC: pieces of the expanded stream of records whose starts
// are fixed before any is compressed, so that each can be compressed on its
// own, on threads of their own, and the help file is the same however many
// there are. A run becomes as many blocks as its bytes need, each filled as
// far as it goes; only its last block may be left part empty.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "helpc/lz77.hpp"

namespace helpc {

// The blocks of |TOPIC: a header, then the records as they stand, or their
// LZ77 stream that expands to at most 16384 bytes.
constexpr std::size_t kTopicBlockSize = 4096;
constexpr std::size_t kTopicBlockHeader = 12;
constexpr std::size_t kTopicBlockData = kTopicBlockSize - kTopicBlockHeader;
constexpr std::size_t kTopicExpandedMost = 0x4000;

// The expanded bytes of a compressed run: the records of several blocks.
// Large enough that the part-empty block at its end costs little, small
// enough that the runs of a small help file keep the threads busy.
constexpr std::size_t kTopicRunBytes = 256 * 1024;

struct TopicRun {
    std::uint64_t start = 0;  // in the expanded stream
    std::string bytes;        // its expanded bytes
    // The offsets of the bytes that are kept as bytes of their own, to be
    // set once their values are known (ascending).
    std::vector<std::size_t> protect;
    // What each protected byte is, as the run's maker counts them.
    std::vector<std::uint32_t> tags;
    bool last = false;  // the file's last run: its last block is padded to what the viewer reads

    // Rooms for the blocks' bytes, lent by the run's maker so that no block
    // needs memory of its own.
    std::vector<std::string> spare;

    // Made by the compression: the blocks, each its header's room (zeros)
    // and its bytes, and where each protected byte went.
    struct Block {
        std::size_t expandedStart = 0;  // in the run's bytes
        std::string bytes;
    };
    std::vector<Block> blocks;
    struct Placed {
        std::uint32_t block;  // of the run's blocks
        std::uint16_t at;     // in the block's bytes, its header included
    };
    std::vector<Placed> placed;

    bool done = false;
    std::exception_ptr failure;
};

// Lays a run into blocks: plain ones of its bytes as they stand (a plain
// run is one block), or LZ77 ones.
void layRun(TopicRun& run, bool compressed, Lz77Encoder& encoder);

// The runs given to it, laid into blocks in the order given: on the
// calling thread when it has no threads, else on its threads, each run
// taken back once done.
class TopicRuns {
public:
    TopicRuns(bool compressed, unsigned threads);
    ~TopicRuns();  // waits for its threads to end
    TopicRuns(const TopicRuns&) = delete;
    TopicRuns& operator=(const TopicRuns&) = delete;

    void submit(std::unique_ptr<TopicRun> run);
    // The oldest run given and not taken back, waiting for it to be done
    // (a failure of its thread is thrown here); null when none is left.
    std::unique_ptr<TopicRun> take();
    // The oldest run is done.
    bool ready();
    std::size_t inFlight();
    // The runs that may be in flight at once: one for each thread and two
    // waiting for them, so that none waits for the reading.
    std::size_t inFlightMost() const { return threads_.empty() ? 0 : threads_.size() + 2; }

private:
    void work();

    bool compressed_;
    Lz77Encoder encoder_;  // the calling thread's
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable work_;  // a run to start, or the end
    std::condition_variable done_;  // a run done
    std::deque<std::unique_ptr<TopicRun>> runs_;
    std::size_t started_ = 0;  // of runs_, from the front
    bool ending_ = false;
};

}  // namespace helpc
