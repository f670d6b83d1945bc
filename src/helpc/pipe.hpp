// Bytes handed from one thread to another in pieces: the sending thread
// fills a piece and sends it, the taking thread takes the pieces in the
// order sent and gives each back once done with it. A few pieces are on
// their way at most (the sender waits while as many are), and a piece
// given back lends its room to the next: what the pipe holds does not grow
// with what goes through it. A side that waits is woken only once the
// other has made half the pipe's pieces or room: waking a thread costs
// the waker a call of the system, and one per piece would cost the side
// that keeps the pace more than the pieces' work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "helpc/hlpbytes.hpp"
#include "platform/blocks.hpp"

namespace helpc {

// What send throws once the taker has stopped.
struct PipeStopped : std::runtime_error {
    PipeStopped() : std::runtime_error("the other side of the pipe has stopped") {}
};

class Pipe {
public:
    // The bytes of a piece, beyond which it is sent, and the pieces on
    // their way at most.
    static constexpr std::size_t kPieceBytes = 64 * 1024;
    static constexpr std::size_t kPiecesMost = 8;

    // The room for every piece given back is there from the start, so that
    // giving one back never fails: the taker gives back from destructors
    // and while it ends on a failure.
    Pipe() { empty_.reserve(kPiecesMost + 2); }

    // --- the sending thread
    // The piece being filled.
    Bytes& piece() { return piece_; }
    bool full() const { return piece_.size() >= kPieceBytes; }
    // Sends the piece (an empty one too), waiting while kPiecesMost are on
    // their way. Throws PipeStopped once the taker has stopped: what it
    // would send goes nowhere.
    void send();
    // Nothing more is sent.
    void close();

    // --- the taking thread
    // The next piece, waiting for it; false once all sent are taken and
    // the pipe is closed.
    bool take(Bytes& piece);
    // A piece done with: it leaves this thread's caches and lends its room
    // to the sender. Never throws.
    void giveBack(Bytes&& piece);
    // The taker takes no more (either side may say so, the sender when it
    // gives up): the sender's next send throws, and what is on its way goes.
    void stop();

private:
    // The two threads' own parts lie in cache lines of their own: a line
    // that one thread writes at every call and the other reads at every
    // call would go to and fro between their cores.
    alignas(kCacheLine) Bytes piece_;  // the sender's

    // Where a side waits: half of kPiecesMost pieces, or of room for them.
    static constexpr std::size_t kWakeAt = kPiecesMost / 2;
    static_assert(kWakeAt >= 1 && kWakeAt < kPiecesMost, "a waiting side is woken before the pipe is full or empty");

    alignas(kCacheLine) std::mutex mutex_;
    std::condition_variable room_;    // the sender waits here
    std::condition_variable pieces_;  // the taker waits here
    bool senderWaits_ = false;
    bool takerWaits_ = false;
    std::deque<Bytes> full_;    // pieces on their way, oldest first
    // Pieces given back, their room kept: at most all but the sender's,
    // kPiecesMost on their way and the taker's.
    std::vector<Bytes> empty_;
    bool closed_ = false;
    bool stopped_ = false;
};

}  // namespace helpc
