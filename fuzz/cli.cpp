// Fuzzing harness of the command line: runs the program with the arguments
// that a file gives, in a fresh copy of a small help project, confined to
// that copy so that whatever names the arguments give, no file outside it
// is written.
//
//   topicc_fuzz_cli FILE
//
// Run in a folder that holds project/ (the documents, definition file and
// project file that the arguments may name). Every run removes work/, copies
// project/ there, enters it and makes it the root directory (chroot; in a
// user namespace of its own when the process may not chroot otherwise), so
// that absolute names, drive letters and ".." all stay inside. FILE holds
// the arguments after the program's name, one a line; the line end behind
// the last one adds none (as the cmd files of the end-to-end fixtures).
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/main.hpp"

namespace {

constexpr std::size_t kMaxArguments = 64;  // far more than the options there are

std::vector<std::string> readArguments(const char* file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t from = 0;
    while (from < text.size() && args.size() < kMaxArguments) {
        std::size_t nl = text.find('\n', from);
        if (nl == std::string::npos) nl = text.size();
        args.push_back(text.substr(from, nl - from));
        from = nl + 1;
    }
    return args;
}

// Makes the current folder the root directory.
bool confine() {
    if (::chroot(".") != 0) {
        if (errno != EPERM || ::unshare(CLONE_NEWUSER) != 0 || ::chroot(".") != 0) return false;
    }
    return ::chdir("/") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: topicc_fuzz_cli FILE\n");
        return 2;
    }
    std::vector<std::string> args = readArguments(argv[1]);

    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all("work", ec);
    fs::copy("project", "work", fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec || ::chdir("work") != 0 || !confine()) {
        std::fprintf(stderr, "topicc_fuzz_cli: cannot set up and confine work/ (project/ missing, or no chroot)\n");
        return 2;
    }

    std::vector<char*> av;
    static char programName[] = "topicc";
    av.push_back(programName);
    for (std::string& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    return runTopicc(static_cast<int>(av.size() - 1), av.data());
}
