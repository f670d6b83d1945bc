#include "helpc/topicruns.hpp"

#include <algorithm>

#include "platform/threads.hpp"

namespace helpc {

namespace {

// The viewer reads the last block of a compressed |TOPIC from at least
// this many bytes before the file's end: a shorter block is padded.
constexpr std::size_t kLastBlockLeast = 0x44;

// A block of the run: the room for its header, then its bytes.
void addBlock(TopicRun& run, std::size_t expandedStart, std::string_view bytes) {
    std::string block;
    if (!run.spare.empty()) {
        block = std::move(run.spare.back());
        run.spare.pop_back();
    }
    block.reserve(kTopicBlockSize);
    block.assign(kTopicBlockHeader, '\0');
    block += bytes;
    run.blocks.push_back({expandedStart, std::move(block)});
}

}  // namespace

void layRun(TopicRun& run, bool compressed, Lz77Encoder& encoder) {
    run.blocks.clear();
    run.placed.clear();
    if (!compressed) {
        for (std::size_t p : run.protect) run.placed.push_back({0, static_cast<std::uint16_t>(kTopicBlockHeader + p)});
        addBlock(run, 0, run.bytes);
        return;
    }
    // Each block takes as much as it holds: its expanded bytes are given
    // it at most up to the block's limit, with the protected ones among them.
    std::vector<std::size_t> local, placed;
    std::size_t pos = 0, next = 0, blockStart = 0;
    const auto seal = [&] {
        addBlock(run, blockStart, encoder.output());
        blockStart = pos;
        encoder.reset();
    };
    encoder.reset();
    while (pos < run.bytes.size()) {
        if (encoder.full()) seal();
        const std::size_t take = std::min(run.bytes.size() - pos, kTopicExpandedMost - encoder.expanded());
        local.clear();
        for (std::size_t i = next; i < run.protect.size() && run.protect[i] < pos + take; ++i) {
            local.push_back(run.protect[i] - pos);
        }
        placed.clear();
        pos += encoder.encode(std::string_view(run.bytes).substr(pos, take), local, &placed);
        // A protected byte is always written as it stands, so each one
        // encoded is placed.
        for (std::size_t p : placed) {
            run.placed.push_back({static_cast<std::uint32_t>(run.blocks.size()), static_cast<std::uint16_t>(kTopicBlockHeader + p)});
        }
        next += placed.size();
    }
    if (run.last) {
        // Bytes of their own behind the last record, which nothing reads.
        const std::vector<std::size_t> one = {0};
        while (kTopicBlockHeader + encoder.output().size() < kLastBlockLeast && !encoder.full()) {
            encoder.encode(std::string_view("\0", 1), one, &placed);
        }
    }
    seal();
}

TopicRuns::TopicRuns(bool compressed, unsigned threads)
    : compressed_(compressed), encoder_(kTopicBlockData, kTopicExpandedMost) {
    if (!compressed) return;  // a plain run is laid out at once
    // A thread that the system will not start leaves the runs to those
    // started, or to the calling thread.
    threads_ = startThreads(threads, [this] { work(); });
}

TopicRuns::~TopicRuns() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void TopicRuns::submit(std::unique_ptr<TopicRun> run) {
    if (threads_.empty()) {
        layRun(*run, compressed_, encoder_);
        run->done = true;
        runs_.push_back(std::move(run));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        runs_.push_back(std::move(run));
    }
    work_.notify_one();
}

void TopicRuns::work() {
    Lz77Encoder encoder(kTopicBlockData, kTopicExpandedMost);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return ending_ || started_ < runs_.size(); });
        if (ending_) return;  // what is left is given up with the stream
        TopicRun* run = runs_[started_++].get();
        lock.unlock();
        try {
            layRun(*run, compressed_, encoder);
        } catch (...) {
            run->failure = std::current_exception();
        }
        lock.lock();
        run->done = true;
        done_.notify_all();
    }
}

std::unique_ptr<TopicRun> TopicRuns::take() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (runs_.empty()) return nullptr;
    done_.wait(lock, [this] { return runs_.front()->done; });
    std::unique_ptr<TopicRun> run = std::move(runs_.front());
    runs_.pop_front();
    if (started_ > 0) --started_;
    lock.unlock();
    if (run->failure) std::rethrow_exception(run->failure);
    return run;
}

bool TopicRuns::ready() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !runs_.empty() && runs_.front()->done;
}

std::size_t TopicRuns::inFlight() {
    std::lock_guard<std::mutex> lock(mutex_);
    return runs_.size();
}

}  // namespace helpc
