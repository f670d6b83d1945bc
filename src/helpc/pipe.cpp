#include "helpc/pipe.hpp"

#include "platform/blocks.hpp"

namespace helpc {

namespace {

// A piece done with leaves this core's caches, so that the sender's core,
// which writes the piece again, need not take each of its lines from here
// (between cores of separate caches that costs as much as the writing).
void letGo(std::string_view bytes) {
#if defined(TOPICC_BLOCKS)
    for (std::size_t i = 0; i < bytes.size(); i += kCacheLine) _mm_clflush(bytes.data() + i);
#else
    (void)bytes;
#endif
}

}  // namespace

void Pipe::send() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (full_.size() >= kPiecesMost && !stopped_) {
        senderWaits_ = true;
        room_.wait(lock, [this] { return full_.size() <= kPiecesMost - kWakeAt || stopped_; });
        senderWaits_ = false;
    }
    if (stopped_) {
        piece_.clear();
        throw PipeStopped();
    }
    full_.push_back(std::move(piece_));
    if (!empty_.empty()) {
        piece_ = std::move(empty_.back());
        empty_.pop_back();
    }
    const bool wake = takerWaits_ && full_.size() >= kWakeAt;
    lock.unlock();
    if (wake) pieces_.notify_one();
}

void Pipe::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    pieces_.notify_all();
}

bool Pipe::take(Bytes& piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (full_.empty() && !closed_) {
        takerWaits_ = true;
        pieces_.wait(lock, [this] { return closed_ || full_.size() >= kWakeAt; });
        takerWaits_ = false;
    }
    if (full_.empty()) return false;
    piece = std::move(full_.front());
    full_.pop_front();
    const bool wake = senderWaits_ && full_.size() <= kPiecesMost - kWakeAt;
    lock.unlock();
    if (wake) room_.notify_one();
    return true;
}

void Pipe::giveBack(Bytes&& piece) {
    letGo(piece.view());
    piece.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    empty_.push_back(std::move(piece));
}

void Pipe::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    full_.clear();
    room_.notify_all();
}

}  // namespace helpc
