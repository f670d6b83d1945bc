// The tokens of an RTF file: its bytes taken apart into runs of text,
// control words with their rows and numbers, control symbols, groups and
// line ends, as the RTF reader (rtfread) acts on them. The tokenizer
// writes them into pieces of bytes, so that the taking apart can go on a
// thread of its own while the reader acts on the tokens before (pipe).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "helpc/hlpbytes.hpp"
#include "helpc/pipe.hpp"
#include "helpc/rtfwords.hpp"
#include "platform/dosfile.hpp"

namespace helpc {

// The tokens, as a piece names them by their first byte.
enum class RtfToken : std::uint8_t {
    Text,     // a run of bytes without a stop byte: u32 its length, its bytes
    Word,     // a control word: u8 its row + 1 (0: none), u8 1 with a number, i32 the number;
              // without a row, u8 the length of its name (its first letters) and the name
    Symbol,   // a backslash and a character that is no letter: u8 the character
    Byte,     // \'hh: u8 the byte
    Open,     // "{": i64 its byte offset
    Close,    // "}"
    LineEnd,  // LF, CR LF or a CR of its own
    Tab,      // a tab character
    Nul,      // a NUL, which is no text
    End,      // the last token: u8 how (RtfEnd), i64 the byte offset it names
};

// How the tokens end.
enum class RtfEnd : std::uint8_t {
    Closed,  // the file's first group is closed, nothing but blanks behind it
    More,    // more follows the first group; the offset of the first such byte
    Cut,     // the file ends inside its first group
    NotRtf,  // the file does not begin with "{\rtf"
    Unread,  // a read of the file failed: its bytes end there, whatever they held
};

// A control word read back.
struct RtfWordToken {
    const RtfWordRow* row;  // null: none
    std::string_view name;
    bool hasParam;
    int param;  // as RTF takes it: 16 bits with a sign
};

class RtfTokenizer {
public:
    // Reads the stream from where it stands; left behind what was read.
    explicit RtfTokenizer(DosFile* f);
    ~RtfTokenizer();
    RtfTokenizer(const RtfTokenizer&) = delete;
    RtfTokenizer& operator=(const RtfTokenizer&) = delete;

    // Writes the next tokens behind what piece holds, till it holds a
    // pipe's piece or the tokens end; false once the End token is written,
    // which is the last. A piece has a block of room behind its bytes,
    // which a copy of a run in blocks may read.
    bool fill(Bytes& piece);

private:
    bool header(Bytes& out);
    void textRun(Bytes& out);
    void controlWord(Bytes& out);
    void trailing(Bytes& out);
    void skipBinary(long count);
    bool ensure(std::size_t n) { return static_cast<std::size_t>(end_ - p_) >= n || refill(n); }
    bool refill(std::size_t n);
    long offset() const { return dosTell(f_) + static_cast<long>(p_ - base_); }
    void end(Bytes& out, RtfEnd how, long offset);

    DosFile* f_;
    const char* base_ = nullptr;  // the stream's buffered bytes, read up to p_
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    bool begun_ = false;
    bool ended_ = false;
    std::size_t depth_ = 0;  // groups open
};

// The tokens for the reader: made here by a tokenizer as they are asked
// for, or taken from a pipe that a tokenizer on another thread fills.
class RtfTokenStream {
public:
    explicit RtfTokenStream(RtfTokenizer& tokenizer) : tokenizer_(&tokenizer) {}
    explicit RtfTokenStream(Pipe& pipe) : pipe_(&pipe) {}
    ~RtfTokenStream();
    RtfTokenStream(const RtfTokenStream&) = delete;
    RtfTokenStream& operator=(const RtfTokenStream&) = delete;

    // The kind of the next token. Its values are read next, by the one
    // reader of its kind; Close, LineEnd, Tab and Nul have none. After the
    // last token, End again.
    RtfToken next() {
        if (p_ == end_ && !refill()) return RtfToken::End;
        return static_cast<RtfToken>(*p_++);
    }
    // The values of a token. A text or a name lies in the piece, and stays
    // until the next token is read.
    std::string_view text() {
        const auto n = get<std::uint32_t>(p_);
        const std::string_view s(p_, n);
        p_ += n;
        return s;
    }
    RtfWordToken word() {
        RtfWordToken w;
        const unsigned row = static_cast<unsigned char>(*p_++);
        w.hasParam = *p_++ != 0;
        w.param = get<std::int32_t>(p_);
        if (row > 0) {
            w.row = &kRtfWords[row - 1];
            w.name = w.row->name;
        } else {
            w.row = nullptr;
            const unsigned n = static_cast<unsigned char>(*p_++);
            w.name = std::string_view(p_, n);
            p_ += n;
        }
        return w;
    }
    unsigned char character() { return static_cast<unsigned char>(*p_++); }  // Symbol, Byte
    long offset() { return static_cast<long>(get<std::int64_t>(p_)); }      // Open
    // End: how, and the byte offset it names.
    RtfEnd end(long* at) {
        if (p_ != end_) {
            endHow_ = static_cast<RtfEnd>(*p_++);
            endAt_ = static_cast<long>(get<std::int64_t>(p_));
        }
        *at = endAt_;
        return endHow_;
    }

private:
    template <typename T>
    static T get(const char*& p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    bool refill();

    RtfTokenizer* tokenizer_ = nullptr;
    Pipe* pipe_ = nullptr;
    Bytes piece_;
    const char* p_ = nullptr;  // the next token in the piece
    const char* end_ = nullptr;
    bool more_ = true;  // the tokenizer has more to give
    // The End token's values, for the End that follows it.
    RtfEnd endHow_ = RtfEnd::Cut;
    long endAt_ = 0;
};

}  // namespace helpc
