#include "helpc/fonts.hpp"

#include <algorithm>
#include <cstring>

#include "helpc/hlpbytes.hpp"

namespace helpc {

unsigned FontTable::face(const std::string& name) {
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (faces_[i] == name) return static_cast<unsigned>(i);
    }
    faces_.push_back(name);
    return static_cast<unsigned>(faces_.size() - 1);
}

namespace {

// The numbers of the font, its face's length and first eight letters:
// enough to tell the fonts of a help file apart, and quick to make.
std::uint64_t hashOf(const Font& f) {
    std::uint64_t letters = 0;
    std::memcpy(&letters, f.face.data(), std::min<std::size_t>(f.face.size(), 8));
    const std::uint64_t numbers = std::uint64_t{static_cast<std::uint8_t>(f.halfPoints)} | std::uint64_t{f.attributes} << 8 |
                                  std::uint64_t{static_cast<std::uint8_t>(f.family)} << 16 |
                                  std::uint64_t{f.colour.red} << 24 | std::uint64_t{f.colour.green} << 32 |
                                  std::uint64_t{f.colour.blue} << 40 | std::uint64_t{f.face.size()} << 48;
    return (letters * 0x9E3779B97F4A7C15u ^ numbers) * 0xBF58476D1CE4E5B9u;
}

}  // namespace

unsigned FontTable::descriptor(const Font& font) {
    if (font.halfPoints < kHalfPointsLeast || font.halfPoints > kHalfPointsMost) {
        Font held = font;
        held.halfPoints = std::clamp(font.halfPoints, kHalfPointsLeast, kHalfPointsMost);
        return descriptor(held);
    }
    // Text switches fonts often, among a few: one hash and one compare.
    const std::uint64_t hash = hashOf(font);
    if (!slots_.empty()) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash >> 32 & mask; slots_[i] != 0; i = (i + 1) & mask) {
            const unsigned d = slots_[i] - 1;
            if (hashes_[d] == hash && fonts_[d] == font) return d;
        }
    }
    fonts_.push_back(font);
    faceOf_.push_back(face(font.face));
    hashes_.push_back(hash);
    const auto d = static_cast<unsigned>(fonts_.size() - 1);
    if (2 * fonts_.size() > slots_.size()) {
        slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), 0);  // a power of two
        for (unsigned i = 0; i < fonts_.size(); ++i) index(i);
    } else {
        index(d);
    }
    return d;
}

void FontTable::index(unsigned descriptor) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hashes_[descriptor] >> 32 & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = descriptor + 1;
}

std::string FontTable::bytes() {
    if (fonts_.empty()) descriptor(Font{"Times New Roman", FontFamily::Roman, 24, 0, Rgb{}});
    std::size_t slot = kFaceSlotLeast;
    for (const std::string& f : faces_) slot = std::max(slot, std::min(f.size() + 1, kFaceSlotMost));
    Bytes b;
    b.u16(static_cast<unsigned>(faces_.size()));
    b.u16(static_cast<unsigned>(fonts_.size()));
    const std::size_t facesAt = 8;
    b.u16(static_cast<unsigned>(facesAt));
    b.u16(static_cast<unsigned>(facesAt + slot * faces_.size()));
    for (const std::string& f : faces_) b.fixedString(f.substr(0, slot - 1), slot);
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        const Font& f = fonts_[i];
        b.u8(f.attributes);
        b.u8(static_cast<std::uint8_t>(f.halfPoints));
        b.u8(fontFamilyByte(f.family));
        b.u16(faceOf_[i]);
        b.u8(f.colour.red);
        b.u8(f.colour.green);
        b.u8(f.colour.blue);
        b.zeros(3);  // the background, which the viewer does not use
    }
    return b.take();
}

}  // namespace helpc
