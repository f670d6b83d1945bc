// The |FONT file: the face names, and one descriptor for every combination
// of face, family, size, attributes and colour that the text uses, which a
// topic's text switches between by its number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "helpc/model.hpp"

namespace helpc {

// A face name's slot in the file: 20 bytes as the 1992 compiler writes
// them, wider where a longer name needs it, up to the 32 of a Windows font.
constexpr std::size_t kFaceSlotLeast = 20;
constexpr std::size_t kFaceSlotMost = 32;
constexpr std::size_t kFontDescriptorSize = 11;
// A descriptor holds the size in half points in one byte; a size of none
// would be no text at all.
constexpr int kHalfPointsLeast = 1;
constexpr int kHalfPointsMost = 255;

// The family byte of the file; a face of no given family is read as swiss.
constexpr std::uint8_t fontFamilyByte(FontFamily family) {
    return family == FontFamily::Nil ? static_cast<std::uint8_t>(FontFamily::Swiss) : static_cast<std::uint8_t>(family);
}

class FontTable {
public:
    // The number of the descriptor of that font, made on its first use; a
    // size beyond what a descriptor holds is taken as the nearest it holds.
    unsigned descriptor(const Font& font);
    std::size_t size() const { return fonts_.size(); }
    bool empty() const { return fonts_.empty(); }
    // The file's bytes; a table of no font gets one (the text's default).
    std::string bytes();

private:
    unsigned face(const std::string& name);
    void index(unsigned descriptor);
    std::vector<Font> fonts_;
    std::vector<unsigned> faceOf_;
    std::vector<std::string> faces_;
    // The descriptors by the hash of their font: open addressing, a slot
    // holding a descriptor's number + 1 (0: empty), at most half of them
    // taken.
    std::vector<std::uint32_t> slots_;
    std::vector<std::uint64_t> hashes_;  // of each descriptor's font
};

}  // namespace helpc
