// The time of each phase of the HTML5 front end on one document, for the
// benchmark (bench/html5): the front end translates the file as a --html5
// run does, and the seconds of its phases are printed one a line, "name
// seconds", with the input's size in bytes first:
//
//   topicc_html5_times FILE [-aN]      -aN: the most cells of a table row
//
//   bytes 10488051
//   decode 0.000      sniffing the encoding, decoding into UTF-8
//   parse 0.416       gumbo's tree construction
//   walk 0.056        the walk of the tree and the writing of the translation
//   release 0.000     releasing the tree
//
// Exit status 0, or 2 when the file cannot be read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "html5/translate.hpp"

int main(int argc, char** argv) {
    const char* file = nullptr;
    Html5Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-a", 2) == 0) {
            options.maxColumns = std::atoi(argv[i] + 2);
        } else if (file == nullptr) {
            file = argv[i];
        } else {
            file = nullptr;
            break;
        }
    }
    if (file == nullptr) {
        std::fprintf(stderr, "usage: %s FILE [-aN]\n", argv[0]);
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], file);
        return 2;
    }
    const char* slash = std::strrchr(file, '/');
    options.documentName = slash != nullptr ? slash + 1 : file;
    const std::string text = bytes.str();
    Html5Timing timing;
    translateHtml5(text, options, &timing);
    std::printf("bytes %zu\ndecode %.6f\nparse %.6f\nwalk %.6f\nrelease %.6f\n", text.size(), timing.decode,
                timing.parse, timing.walk, timing.release);
    return 0;
}
