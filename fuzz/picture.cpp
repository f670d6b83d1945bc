// Fuzzing harness of the pictures' conversion: the file is a picture that a
// page shows, converted as a run converts it (read, decoded, scaled,
// quantised, written as a bitmap) at its own size and 256 colours, then at
// a size of its own choosing with 16 colours and in true colour.
//
//   topicc_fuzz_picture FILE
//
// Run in a scratch folder: the bitmaps are written there.
#include <cstdio>

#include "pictures/pictures.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: topicc_fuzz_picture FILE\n", stderr);
        return 2;
    }
    const std::string page = "page.htm";
    PictureSet pictures(PictureOptions{});
    const PictureResult own = pictures.convert({page, argv[1]});
    if (own.fault != PictureFault::None) return 0;
    // A size that the picture's own gives: a reduction of a large one, an
    // enlargement of a small one, the proportions kept or not.
    const std::uint32_t w = own.width > 64 ? own.width / 3 : own.width * 2 + 1;
    const std::uint32_t h = own.height % 2 == 0 ? 0 : (own.height > 64 ? own.height / 2 : own.height * 3);
    PictureOptions options;
    options.colours = PictureColours::Sixteen;
    PictureSet sixteen(options);
    sixteen.convert({page, argv[1], w, h});
    options.colours = PictureColours::TrueColour;
    PictureSet trueColour(options);
    trueColour.convert({page, argv[1], 0, h});
    return 0;
}
