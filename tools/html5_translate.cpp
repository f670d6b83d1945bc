// Development tool of the HTML5 front end: translates one HTML document
// into the vocabulary that the translator accepts and writes it, so that
// the translator can be run on it; prints the front end's notes with their
// source lines and the time of each phase.
//
//   topicc_html5_translate IN OUT [--lines] [--name NAME] [-aN] [--quiet]
//
//   --lines    also writes OUT.lines: the source line of each line of OUT
//   --name     the document's name for links to itself (default: IN's file name)
//   -aN        the most cells of a table row (default 100)
//   --quiet    no phase times
//
// Exit status 0, or 2 when a file cannot be read or written. With IN only
// (no OUT), the translation goes nowhere: the fuzzing entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "html5/translate.hpp"

namespace {

bool readFile(const char* name, std::string& out) {
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return false;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

bool writeFile(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    const char* in = nullptr;
    const char* out = nullptr;
    bool lines = false;
    bool quiet = false;
    Html5Options options;
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--lines") {
            lines = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--name" && i + 1 < argc) {
            options.documentName = argv[++i];
            named = true;
        } else if (a.compare(0, 2, "-a") == 0) {
            options.maxColumns = std::atoi(a.c_str() + 2);
        } else if (in == nullptr) {
            in = argv[i];
        } else if (out == nullptr) {
            out = argv[i];
        } else {
            std::fprintf(stderr, "usage: %s IN [OUT] [--lines] [--name NAME] [-aN] [--quiet]\n", argv[0]);
            return 2;
        }
    }
    if (in == nullptr) {
        std::fprintf(stderr, "usage: %s IN [OUT] [--lines] [--name NAME] [-aN] [--quiet]\n", argv[0]);
        return 2;
    }
    if (!named) {
        const char* slash = std::strrchr(in, '/');
        options.documentName = slash != nullptr ? slash + 1 : in;
    }
    std::string bytes;
    if (!readFile(in, bytes)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], in);
        return 2;
    }
    Html5Timing timing;
    Html5Translation t = translateHtml5(bytes, options, &timing);
    if (out == nullptr) return 0;
    if (!writeFile(out, t.document)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], out);
        return 2;
    }
    if (lines) {
        std::string map;
        for (unsigned l : t.sourceLine) map += std::to_string(l) + "\n";
        if (!writeFile(std::string(out) + ".lines", map)) {
            std::fprintf(stderr, "%s: cannot write %s.lines\n", argv[0], out);
            return 2;
        }
    }
    for (const Html5Note& n : t.notes) std::printf("Warning line %3u: %s\n", n.line, n.message.c_str());
    if (!quiet) {
        const double mb = static_cast<double>(bytes.size()) / 1e6;
        auto rate = [mb](double s) { return s > 0 ? mb / s : 0.0; };
        std::printf("input      : %zu bytes\n", bytes.size());
        std::printf("decode     : %.3f s\n", timing.decode);
        std::printf("gumbo parse: %.3f s (%.1f MB/s)\n", timing.parse, rate(timing.parse));
        std::printf("walk, write: %.3f s (%.1f MB/s)\n", timing.walk, rate(timing.walk));
        std::printf("release    : %.3f s\n", timing.release);
        std::printf("own work   : %.3f s = %.0f %% of the parse\n", timing.decode + timing.walk + timing.release,
                    timing.parse > 0 ? 100 * (timing.decode + timing.walk + timing.release) / timing.parse : 0.0);
    }
    return 0;
}
