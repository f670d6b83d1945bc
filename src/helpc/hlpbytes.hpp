// The bytes of a help file: a growing buffer that writes the file's
// little-endian integers, its compressed integers and its strings, a reader
// that reads them back without ever leaving its bytes, and the hash by
// which a help file knows a context string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace helpc {

// A buffer of bytes that grows as it is written. The topic records are
// made of many small pieces: each is one copy into the room behind the
// bytes, and only a buffer that runs out of room grows.
class Bytes {
public:
    Bytes() = default;
    Bytes(Bytes&& other) noexcept { *this = std::move(other); }
    Bytes& operator=(Bytes&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = other.capacity_ = 0;
        return *this;
    }

    void u8(unsigned value) { *room(1) = static_cast<char>(value & 0xFF); }
    void u16(unsigned value) {
        char* p = room(2);
        p[0] = static_cast<char>(value & 0xFF);
        p[1] = static_cast<char>((value >> 8) & 0xFF);
    }
    void u32(std::uint32_t value) {
        char* p = room(4);
        for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    void i16(int value) { u16(static_cast<unsigned>(value) & 0xFFFF); }
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }

    // The compressed integers of the topic records and pictures: the short
    // form where the value fits it, else the long one; the low bit of the
    // first byte says which. Values beyond the long form's range are held
    // at its ends.
    void compressedU16(unsigned value);    // 0..127 in one byte, up to 32767 in two
    void compressedS16(int value);         // -64..63 in one byte, -16384..16383 in two
    void compressedU32(std::uint32_t value);  // 0..32767 in two bytes, up to 2^31-1 in four
    void compressedS32(std::int32_t value);   // -16384..16383 in two bytes, -2^30..2^30-1 in four

    void bytes(std::string_view text) {
        if (!text.empty()) std::memcpy(room(text.size()), text.data(), text.size());
    }
    void zstring(std::string_view text) {  // the text and a NUL
        bytes(text);
        u8(0);
    }
    // The text in a field of that many bytes, cut to it and NUL-padded.
    void fixedString(std::string_view text, std::size_t width);
    void zeros(std::size_t n) {
        if (n > 0) std::memset(room(n), 0, n);
    }

    // Room for n bytes more at the end, which the caller writes at once.
    char* extend(std::size_t n) { return room(n); }

    // Writes over bytes written before, at that offset.
    void patchU32(std::size_t offset, std::uint32_t value);
    void patchU16(std::size_t offset, unsigned value);
    void patch(std::size_t offset, std::string_view bytes) { std::memcpy(&data_[offset], bytes.data(), bytes.size()); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return std::string_view(data_.get(), size_); }
    // A copy of the bytes.
    std::string str() const { return std::string(view()); }
    // The bytes as a string, copied; the buffer is empty then, its room
    // given up.
    std::string take();
    // Empty, its room kept for the next bytes.
    void clear() { size_ = 0; }
    // The first n bytes kept, the rest given up.
    void cut(std::size_t n) { size_ = n < size_ ? n : size_; }

private:
    // n bytes more at the end, to be written.
    char* room(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        char* p = data_.get() + size_;
        size_ += n;
        return p;
    }
    void grow(std::size_t n);

    std::unique_ptr<char[]> data_;  // the bytes are its first size_; the rest is room
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Reads the integers and strings of a piece of a help file. A read that
// would leave the bytes reads nothing, returns zero and marks the reader as
// failed; every later read then fails too, so a caller tests ok() once
// after a group of reads.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    unsigned u8();
    unsigned u16();
    std::uint32_t u32();
    int i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    unsigned compressedU16();
    int compressedS16();
    std::uint32_t compressedU32();
    std::int32_t compressedS32();
    // A NUL-terminated string (without its NUL); a string that runs to the
    // end of the bytes without one fails.
    std::string_view zstring();
    // A field of that many bytes holding a string, NUL-padded or full.
    std::string_view fixedString(std::size_t width);
    std::string_view take(std::size_t n);
    void skip(std::size_t n) { take(n); }

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    std::size_t pos() const { return pos_; }
    std::size_t left() const { return ok_ ? bytes_.size() - pos_ : 0; }
    bool atEnd() const { return left() == 0; }
    std::string_view rest() const { return ok_ ? bytes_.substr(pos_) : std::string_view(); }
    std::string_view all() const { return bytes_; }
    // Goes to an offset of the bytes; one behind their end fails.
    void seek(std::size_t offset);

private:
    bool need(std::size_t n);

    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// The little-endian integers of a byte string, for a reader that has
// checked the bounds itself.
inline unsigned getU16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}
inline std::uint32_t getU32(std::string_view b, std::size_t at) {
    return getU16(b, at) | static_cast<std::uint32_t>(getU16(b, at + 2)) << 16;
}

// A 32-bit value as "0x" and eight hexadecimal digits, as the dump and the
// reader's messages show places and hashes.
std::string hex32(std::uint32_t value);

// The value of one character of a context string in its hash: 17 to 42 for
// the letters of either case, 1 to 9 for the digits 1 to 9, 10 for 0, 12 for
// "." and 13 for "_"; 0 for every other byte, which the help file's context
// strings may not hold.
unsigned contextCharValue(unsigned char c);
// The hash of a context string: for each character h = 43 h + its value,
// modulo 2^32, from 0; bytes without a value are passed over, as the viewer
// passes them over when it hashes a name it is given. The empty string
// hashes to 1.
std::uint32_t contextHash(std::string_view name);

}  // namespace helpc
