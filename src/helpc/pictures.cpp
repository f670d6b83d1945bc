/*
 * Turns the picture files a help project names into the bytes the help file stores, and describes
 * such bytes again. A name is first resolved to a regular file on the host, through the listed
 * bitmaps and then the bitmap folders. The contents are then told apart by their first two bytes:
 * a Windows bitmap is rebuilt as a container of one picture, while an SHG or MRB container is
 * walked to check it and then kept byte for byte. That walk reads each picture's header and then
 * its hotspots, and also serves the plain summary. Failure comes back as false with a reason in
 * words.
 */
#include "helpc/pictures.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "common/utils.hpp"
#include "helpc/hlpbytes.hpp"
#include "helpc/lz77.hpp"

namespace helpc {

namespace {

// stat follows symbolic links, so a link to a regular file passes, while a folder or a missing
// name does not.
bool isRegularFile(const std::string& host) {
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The part behind the last slash, backslash or colon, so DOS and host names compare alike:
// "C:\art\Pic.bmp" and "art/Pic.bmp" both give "Pic.bmp". The result views the caller's
// characters, which must outlive it.
std::string_view baseName(std::string_view name) {
    const std::size_t cut = name.find_last_of("/\\:");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// The file of that name in the folder, its case ignored where it is not
// there as given.
std::string inFolder(const std::string& folder, const std::string& name) {
    std::string path = folder.empty() ? name : folder + "/" + name;
    if (isRegularFile(path)) return path;
    // Only the last component is matched without regard to case; the folders in front of it must
    // be spelled as on the host. "art/Sub/PIC.BMP" searches art/Sub for any spelling of PIC.BMP.
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string_view want = baseName(path);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return {};
    std::string found;
    while (const dirent* e = ::readdir(d)) {
        if (equalsIgnoringCase(e->d_name, want)) {
            std::string candidate = dir + "/" + e->d_name;
            // A folder whose name matches does not end the search, since a file in another
            // spelling may still follow.
            if (isRegularFile(candidate)) {
                found = std::move(candidate);
                break;
            }
        }
    }
    ::closedir(d);
    return found;
}

constexpr unsigned kBitmapFileMagic = 0x4D42;  // "BM"
constexpr std::uint32_t kBitmapInfoSize = 40;
constexpr std::uint32_t kBitmapCoreSize = 12;
constexpr std::uint32_t kBitmapSideMost = 32767;
constexpr int kDefaultDpi = 96;

// A bitmap's pels per metre as the dots per inch of the help file.
std::uint32_t dpi(std::int32_t perMetre) {
    if (perMetre <= 0) return kDefaultDpi;
    // One inch is 0.0254 metres, and adding 5000 rounds to the nearest: 3780 per metre gives
    // (960120 + 5000) / 10000 = 96. The product is taken in 64 bits because a large value times
    // 254 passes 32.
    return static_cast<std::uint32_t>((static_cast<std::int64_t>(perMetre) * 254 + 5000) / 10000);
}

// Checks the bitmap's header in full before anything is copied, and writes to out only at the end,
// so a refused bitmap leaves out as it was and sets why.
bool bitmapToPicture(std::string_view file, bool pack, Picture* out, std::string* why) {
    ByteReader r(file);
    r.u16();  // "BM"
    r.u32();  // the file's size, which writers do not always fill in
    r.skip(4);
    const std::uint32_t pixelsAt = r.u32();
    const std::uint32_t infoSize = r.u32();
    std::int32_t width = 0, height = 0;
    unsigned planes = 0, bitCount = 0;
    std::uint32_t compression = 0, coloursUsed = 0;
    std::int32_t xPerMetre = 0, yPerMetre = 0;
    std::size_t paletteEntry = 4;
    // The short header has 16-bit sides, three-byte palette entries and no fields for compression,
    // resolution or colours used. Their zeros stand, which later mean uncompressed, 96 dpi and a
    // full palette.
    if (infoSize == kBitmapCoreSize) {
        width = static_cast<std::int32_t>(r.u16());
        height = static_cast<std::int32_t>(r.u16());
        planes = r.u16();
        bitCount = r.u16();
        paletteEntry = 3;
    } else if (infoSize >= kBitmapInfoSize) {
        width = r.i32();
        height = r.i32();
        planes = r.u16();
        bitCount = r.u16();
        compression = r.u32();
        r.u32();  // the size of the pixels, often 0
        xPerMetre = r.i32();
        yPerMetre = r.i32();
        coloursUsed = r.u32();
        r.u32();  // the colours important, which the help file's own field would mistake for transparency
    } else {
        *why = "its bitmap header is of no known kind";
        return false;
    }
    if (!r.ok()) {
        *why = "it is cut short";
        return false;
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) {
        *why = "it has " + std::to_string(bitCount) + " bits per pixel (1, 4, 8 or 24 are taken)";
        return false;
    }
    if (compression != 0) {
        *why = "its pixels are compressed";
        return false;
    }
    const bool topDown = height < 0;
    // A negative height marks rows stored from the top down. It is negated in 64 bits, as the
    // lowest 32-bit number has no positive counterpart in 32.
    const std::int64_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
    if (planes != 1 || width <= 0 || rows <= 0 || width > static_cast<std::int32_t>(kBitmapSideMost) ||
        rows > kBitmapSideMost) {
        *why = "its size or planes are out of range";
        return false;
    }
    std::uint32_t colours = 0;
    if (bitCount <= 8) {
        // A count of 0, or one too large for the depth, means the full palette: at 8 bits, 16
        // stays 16, but 0 and 300 both become 256. At 24 bits there is no palette and colours
        // stays 0.
        colours = coloursUsed != 0 && coloursUsed < (1u << bitCount) ? coloursUsed : (1u << bitCount);
    }
    const std::size_t paletteAt = 14 + infoSize;
    // Rows are padded to whole groups of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) /
    // 32 = 3 groups, 12 bytes.
    const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(rows);
    // pixelsAt is held against the size before it is subtracted, as the unsigned difference would
    // otherwise wrap to a huge number.
    if (paletteAt + colours * paletteEntry > file.size() || pixelsAt > file.size() ||
        file.size() - pixelsAt < pixelBytes) {
        *why = "it is cut short";
        return false;
    }
    Bytes palette;
    // Each entry goes out as its three colour bytes and a zero, whether the bitmap stored three
    // bytes or four.
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::string_view e = file.substr(paletteAt + i * paletteEntry, paletteEntry);
        palette.bytes(e.substr(0, 3));
        palette.u8(0);
    }
    std::string pixels;
    if (topDown) {
        // The help file's rows go from the bottom up.
        pixels.reserve(pixelBytes);
        for (std::int64_t row = rows; row-- > 0;) pixels.append(file.substr(pixelsAt + static_cast<std::size_t>(row) * rowBytes, rowBytes));
    } else {
        pixels.assign(file.substr(pixelsAt, pixelBytes));
    }
    unsigned packing = kPackNone;
    if (pack) {
        std::string packed = lz77Pack(pixels);
        // Packing can make pixels longer, as eight bytes without a repeat take nine with their
        // flag byte, so the packed form is kept only when smaller. This must precede the header,
        // which records the packing and the final size.
        if (packed.size() < pixels.size()) {
            pixels = std::move(packed);
            packing = kPackLz77;
        }
    }

    Bytes head;
    head.u8(kPictureDib);
    head.u8(packing);
    head.compressedU32(dpi(xPerMetre));
    head.compressedU32(dpi(yPerMetre));
    head.compressedU16(1);
    head.compressedU16(bitCount);
    head.compressedU32(static_cast<std::uint32_t>(width));
    head.compressedU32(static_cast<std::uint32_t>(rows));
    head.compressedU32(colours);
    head.compressedU32(0);  // colours important: 1 would mean transparent
    head.compressedU32(static_cast<std::uint32_t>(pixels.size()));
    head.compressedU32(0);  // no hotspots
    // Offsets count from the first byte of the picture header, not of the container. The 8 covers
    // this offset and the hotspot offset, both still to be written; the palette lies between them
    // and the pixels.
    const std::size_t dataAt = head.size() + 8 + palette.size();
    head.u32(static_cast<std::uint32_t>(dataAt));
    head.u32(0);

    Bytes c;
    c.u16(kPictureShg);
    c.u16(1);
    // The picture's offset in the container: two bytes of magic, two of count and these four.
    c.u32(8);
    c.bytes(head.view());
    c.bytes(palette.view());
    c.bytes(pixels);
    out->bytes = c.take();
    out->hotspots = 0;
    out->targets.clear();
    return true;
}

// Reads the header of one picture of a container, at its offset.
bool readPictureHeader(std::string_view container, std::uint32_t at, PictureSummary::One* one, std::uint32_t* hotspotAt,
                       std::uint32_t* hotspotSize) {
    // Also keeps the substr below from throwing on an offset behind the end.
    if (at >= container.size()) return false;
    ByteReader r(container.substr(at));
    std::uint32_t dataAt = 0;
    one->type = r.u8();
    one->packing = r.u8();
    if (one->type == kPictureDdb || one->type == kPictureDib) {
        r.compressedU32();
        r.compressedU32();
        r.compressedU16();
        one->bitCount = r.compressedU16();
        one->width = r.compressedU32();
        one->height = r.compressedU32();
        one->colours = r.compressedU32();
        r.compressedU32();
        one->dataSize = r.compressedU32();
        *hotspotSize = r.compressedU32();
        dataAt = r.u32();
        *hotspotAt = r.u32();
    } else if (one->type == kPictureMetafile) {
        r.compressedU16();
        one->width = r.u16();
        one->height = r.u16();
        r.compressedU32();
        one->dataSize = r.compressedU32();
        *hotspotSize = r.compressedU32();
        dataAt = r.u32();
        *hotspotAt = r.u32();
    } else {
        return false;
    }
    // The data must lie within the container.
    const std::uint64_t end = std::uint64_t{at} + dataAt + one->dataSize;
    // The sum is made in 64 bits, so that large offsets cannot wrap round and seem to lie inside
    // the container.
    return r.ok() && one->packing <= kPackLz77RunLength && end <= container.size();
}

// The hotspots of a picture: count and, for each, its name and target.
bool readHotspots(std::string_view container, std::uint32_t pictureAt, std::uint32_t at, std::uint32_t size,
                  PictureSummary::One* one, std::vector<std::string>* jumps) {
    // A picture without hotspots is valid and adds nothing to the summary or to jumps.
    if (size == 0 || at == 0) return true;
    if (pictureAt + static_cast<std::uint64_t>(at) > container.size()) return false;
    ByteReader r(container.substr(pictureAt + at));
    r.u8();
    const unsigned count = r.u16();
    const std::uint32_t macroSize = r.u32();
    // The 15-byte entries come first, then the macro data, then a name and a target string per
    // hotspot. The entries are kept as a view, because each one's first byte is needed when its
    // strings are reached.
    const std::string_view entries = r.take(std::size_t{count} * 15);
    r.skip(macroSize);
    if (!r.ok()) return false;
    one->hotspots = count;
    for (unsigned i = 0; i < count; ++i) {
        const std::string_view name = r.zstring();
        const std::string_view target = r.zstring();
        if (!r.ok()) return false;
        one->hotspotTargets.push_back(std::string(name) + " -> " + std::string(target));
        const unsigned kind = static_cast<unsigned char>(entries[i * 15]);
        // Jumps and popups name a context string, perhaps with a window.
        if (jumps != nullptr && (kind & 0xE0) == 0xE0 && target.find('@') == std::string_view::npos) {
            jumps->emplace_back(target.substr(0, target.find('>')));
        }
    }
    return true;
}

bool summarize(std::string_view container, PictureSummary* out, std::vector<std::string>* jumps) {
    ByteReader r(container);
    out->magic = r.u16();
    const unsigned count = r.u16();
    if (!r.ok() || (out->magic != kPictureShg && out->magic != kPictureMrb)) {
        out->problem = "no picture container";
        return false;
    }
    if (count == 0) {
        out->problem = "a container of no pictures";
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        const std::uint32_t at = r.u32();
        PictureSummary::One one;
        std::uint32_t hotspotAt = 0, hotspotSize = 0;
        // The header must be read first, as it supplies the hotspot offset and size. Jumps are
        // gathered from the first picture alone, in step with makePicture, which takes its hotspot
        // count from there too.
        if (!r.ok() || !readPictureHeader(container, at, &one, &hotspotAt, &hotspotSize) ||
            !readHotspots(container, at, hotspotAt, hotspotSize, &one, i == 0 ? jumps : nullptr)) {
            out->problem = "picture " + std::to_string(i) + " damaged";
            return false;
        }
        out->pictures.push_back(std::move(one));
    }
    return true;
}

}  // namespace

std::string findPicture(const HelpProject& project, std::string_view rtfName) {
    const std::string_view base = baseName(rtfName);
    // The listed files win over the folders and are matched by base name alone, so any path the
    // RTF gives is ignored here; the first match that exists is taken.
    for (const std::string& f : project.bitmapFiles) {
        if (equalsIgnoringCase(baseName(f), base) && isRegularFile(f)) return f;
    }
    std::string name(rtfName);
    std::replace(name.begin(), name.end(), '\\', '/');
    // A name from the root is taken exactly as spelled, without the folders or the search that
    // ignores case.
    if (!name.empty() && name[0] == '/') return isRegularFile(name) ? name : std::string();
    for (const std::string& folder : project.bitmapFolders) {
        std::string found = inFolder(folder, name);
        if (!found.empty()) return found;
    }
    // With no folders given, the name is looked up relative to the current directory.
    if (project.bitmapFolders.empty()) return inFolder("", name);
    return {};
}

bool makePicture(std::string_view file, bool pack, Picture* out, std::string* why) {
    // The size is tested before the two bytes are read, so an empty or one-byte file falls through
    // to the last message.
    if (file.size() >= 2 && getU16(file, 0) == kBitmapFileMagic) return bitmapToPicture(file, pack, out, why);
    PictureSummary s;
    std::vector<std::string> jumps;
    if (file.size() >= 2 && (getU16(file, 0) == kPictureShg || getU16(file, 0) == kPictureMrb)) {
        if (!summarize(file, &s, &jumps)) {
            *why = "it is a damaged SHG or MRB file (" + s.problem + ")";
            return false;
        }
        out->bytes.assign(file);
        // A container of no pictures was refused by summarize, so there is a front element here.
        // The bytes are stored unchanged, and pack has no effect on them.
        out->hotspots = s.pictures.front().hotspots;
        out->targets = std::move(jumps);
        return true;
    }
    *why = "it is neither a Windows bitmap nor an SHG or MRB file";
    return false;
}

bool summarizePicture(std::string_view container, PictureSummary* out) { return summarize(container, out, nullptr); }

}  // namespace helpc
