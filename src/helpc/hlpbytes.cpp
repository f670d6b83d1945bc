/*
 * Writes and reads back the integers and strings of a help file, and hashes its context names. The
 * compressed writers shift a value up by one bit and use the low bit, which lands in the first
 * byte, to mark the long form; the readers look at that bit before they choose how much to read.
 * ByteReader's reads go through need() or make their own check, and one failure stays until the
 * reader is replaced.
 */
#include "helpc/hlpbytes.hpp"

#include <algorithm>

namespace helpc {

void Bytes::compressedU16(unsigned value) {
    value = std::min(value, 0x7FFFu);
    // 100 becomes the single byte 200, which is even; 300 becomes 601, or 0x0259, whose first byte
    // 0x59 is odd.
    if (value < 0x80) {
        u8(value * 2);
    } else {
        u16(value * 2 + 1);
    }
}

void Bytes::compressedS16(int value) {
    value = std::clamp(value, -0x4000, 0x3FFF);
    // The offset makes the value non-negative before it is doubled: -64 gives the byte 0 and 63
    // gives 254. In the long form 100 gives (100 + 16384) * 2 + 1 = 0x80C9.
    if (value >= -0x40 && value < 0x40) {
        u8(static_cast<unsigned>(value + 0x40) * 2);
    } else {
        u16(static_cast<unsigned>(value + 0x4000) * 2 + 1);
    }
}

void Bytes::compressedU32(std::uint32_t value) {
    // Held to 31 bits so that doubling and adding one still fits 32.
    value = std::min(value, std::uint32_t{0x7FFFFFFF});
    if (value < 0x8000) {
        u16(value * 2);
    } else {
        u32(value * 2 + 1);
    }
}

void Bytes::compressedS32(std::int32_t value) {
    // After the clamp the sum with 0x40000000 is at most 0x7FFFFFFF, so it does not overflow a
    // signed integer.
    value = std::clamp(value, std::int32_t{-0x40000000}, std::int32_t{0x3FFFFFFF});
    if (value >= -0x4000 && value < 0x4000) {
        u16(static_cast<unsigned>(value + 0x4000) * 2);
    } else {
        u32(static_cast<std::uint32_t>(value + 0x40000000) * 2 + 1);
    }
}

void Bytes::fixedString(std::string_view text, std::size_t width) {
    // A text as long as the width or longer fills the field and leaves no NUL.
    text = text.substr(0, width);
    bytes(text);
    zeros(width - text.size());
}

std::string Bytes::take() {
    // Copied before the room is released, as the view points into it.
    std::string out(view());
    data_.reset();
    size_ = capacity_ = 0;
    return out;
}

// Moves the bytes to a new block, so pointers got from extend() and views taken earlier no longer
// hold. With 60 of 64 bytes used, 10 more lead to 128.
void Bytes::grow(std::size_t n) {
    // Twice the room, so that a buffer written byte by byte grows seldom;
    // the room is not cleared, as every byte of it is written before it is
    // read.
    const std::size_t capacity = std::max({size_ + n, 2 * capacity_, std::size_t{64}});
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

// The four bytes must lie within those already written; the size does not change.
void Bytes::patchU32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) data_[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Bytes::patchU16(std::size_t offset, unsigned value) {
    data_[offset] = static_cast<char>(value & 0xFF);
    data_[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

bool ByteReader::need(std::size_t n) {
    // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could for a huge
    // n.
    if (!ok_ || bytes_.size() - pos_ < n) {
        ok_ = false;
        return false;
    }
    return true;
}

unsigned ByteReader::u8() {
    if (!need(1)) return 0;
    return static_cast<unsigned char>(bytes_[pos_++]);
}

unsigned ByteReader::u16() {
    if (!need(2)) return 0;
    unsigned v = getU16(bytes_, pos_);
    pos_ += 2;
    return v;
}

std::uint32_t ByteReader::u32() {
    if (!need(4)) return 0;
    std::uint32_t v = getU32(bytes_, pos_);
    pos_ += 4;
    return v;
}

unsigned ByteReader::compressedU16() {
    if (!need(1)) return 0;
    // Only looks at the flag; u8() or u16() then consumes it with the rest, and halving drops it.
    if ((bytes_[pos_] & 1) == 0) return u8() / 2;
    return u16() / 2;
}

int ByteReader::compressedS16() {
    if (!need(1)) return 0;
    if ((bytes_[pos_] & 1) == 0) return static_cast<int>(u8() / 2) - 0x40;
    // Bytes C9 80 read as 32969, halve to 16484 and give 100.
    return static_cast<int>(u16() / 2) - 0x4000;
}

std::uint32_t ByteReader::compressedU32() {
    if (!need(1)) return 0;
    if ((bytes_[pos_] & 1) == 0) return u16() / 2;
    return u32() / 2;
}

std::int32_t ByteReader::compressedS32() {
    if (!need(1)) return 0;
    if ((bytes_[pos_] & 1) == 0) return static_cast<std::int32_t>(u16() / 2) - 0x4000;
    return static_cast<std::int32_t>(u32() / 2) - 0x40000000;
}

std::string_view ByteReader::zstring() {
    if (!ok_) return {};
    std::size_t nul = bytes_.find('\0', pos_);
    // An empty result may be an empty string or a failure; ok() tells them apart.
    if (nul == std::string_view::npos) {
        ok_ = false;
        return {};
    }
    std::string_view s = bytes_.substr(pos_, nul - pos_);
    pos_ = nul + 1;
    return s;
}

std::string_view ByteReader::fixedString(std::size_t width) {
    std::string_view field = take(width);
    // Without a NUL find() gives npos, and the minimum then keeps the whole field.
    return field.substr(0, std::min(field.find('\0'), field.size()));
}

std::string_view ByteReader::take(std::size_t n) {
    if (!need(n)) return {};
    std::string_view s = bytes_.substr(pos_, n);
    pos_ += n;
    return s;
}

void ByteReader::seek(std::size_t offset) {
    // An offset equal to the size is allowed and leaves the reader at its end. Seeking does not
    // revive a failed reader.
    if (!ok_ || offset > bytes_.size()) {
        ok_ = false;
        return;
    }
    pos_ = offset;
}

std::string hex32(std::uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int i = 7; i >= 0; --i) s.push_back(digits[(v >> (4 * i)) & 0xF]);
    return s;
}

unsigned contextCharValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A' + 17;
    if (c >= 'a' && c <= 'z') return c - 'a' + 17;
    if (c >= '1' && c <= '9') return c - '0';
    // 0 means no value, so the digit 0 needs another number.
    if (c == '0') return 10;
    if (c == '.') return 12;
    if (c == '_') return 13;
    return 0;
}

std::uint32_t contextHash(std::string_view name) {
    if (name.empty()) return 1;
    std::uint32_t hash = 0;
    for (char c : name) {
        const unsigned v = contextCharValue(static_cast<unsigned char>(c));
        // "AB" gives 17 * 43 + 18 = 749, and so does "a b". A name made only of bytes without a
        // value hashes to 0, unlike the empty one.
        if (v != 0) hash = hash * 43 + v;
    }
    return hash;
}

}  // namespace helpc
