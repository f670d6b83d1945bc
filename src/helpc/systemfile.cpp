#include "helpc/systemfile.hpp"

#include "helpc/hlpbytes.hpp"

namespace helpc {

namespace {

void record(Bytes& b, unsigned type, std::string_view data) {
    b.u16(type);
    b.u16(static_cast<unsigned>(data.size()));
    b.bytes(data);
}

std::string zstring(std::string_view s) {
    Bytes b;
    b.zstring(s);
    return b.take();
}

std::uint32_t colourRef(const Rgb& c) {
    return static_cast<std::uint32_t>(c.red) | static_cast<std::uint32_t>(c.green) << 8 |
           static_cast<std::uint32_t>(c.blue) << 16;
}

}  // namespace

std::string windowRecord(const WindowDef& w) {
    Bytes b;
    // The on-top bit is the setting itself, not a sign that one is given.
    b.u16((w.given & ~unsigned{WindowDef::kOnTop}) | (w.onTop ? unsigned{WindowDef::kOnTop} : 0u));
    b.fixedString(w.type.substr(0, kWindowTypeWidth - 1), kWindowTypeWidth);
    b.fixedString(w.name.substr(0, kWindowNameWidth - 1), kWindowNameWidth);
    b.fixedString(w.caption.substr(0, kWindowCaptionWidth - 1), kWindowCaptionWidth);
    b.i16(w.x);
    b.i16(w.y);
    b.i16(w.width);
    b.i16(w.height);
    b.u16(w.maximize);
    b.u32(colourRef(w.colour));
    b.u32(colourRef(w.nonScrollColour));
    return b.take();
}

std::string systemFile(const HelpProject& project, bool compressed, std::uint32_t generated, std::uint32_t contents) {
    Bytes b;
    b.u16(kSystemMagic);
    b.u16(kSystemMinor);
    b.u16(kSystemMajor);
    b.u32(generated);
    b.u16(compressed ? kSystemLz77 : kSystemPlain);
    if (!project.title.empty()) record(b, kSystemTitle, zstring(project.title));
    record(b, kSystemCopyright, zstring(project.copyright));  // written empty too, as the 1992 compiler does
    Bytes c;
    c.u32(contents);
    record(b, kSystemContents, c.view());
    for (const Macro& m : project.config) record(b, kSystemMacro, zstring(m.text));
    for (const WindowDef& w : project.windows) record(b, kSystemWindow, windowRecord(w));
    return b.take();
}

}  // namespace helpc
