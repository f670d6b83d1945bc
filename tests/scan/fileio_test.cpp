#include "scan/fileio.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../e2e/run_program.hpp"

namespace {

TEST(SourceFiles, FileFaultsAreFatal) {
    struct Case {
        std::function<void(const std::filesystem::path&)> action;
        std::string output;
    };
    const auto dir = e2e::makeScratchDir();
    const Case cases[] = {
        {[](const std::filesystem::path& d) { openInput((d / "missing.htm").string()); },
         "\nFatal Error : Inputfile not found!\n"},
        {[](const std::filesystem::path& d) { openInput(d.string()); },  // a directory
         "\nFatal Error : " + dir.string() + " is not a regular file\n"},
        {[](const std::filesystem::path& d) { openOutput((d / "no" / "out.rtf").string()); },
         "\nFatal Error : Outputfile not create!\n"},
        {[](const std::filesystem::path&) { filePos2Mem(); },  // no input open: line 0
         "\nFatal Error line   0: corrupted input-file!\n"},
    };
    for (const Case& c : cases) {
        auto run = e2e::runInChild({}, [&] {
            c.action(dir);
            return 0;
        });
        EXPECT_EQ(run.status, 1) << c.output;
        EXPECT_EQ(run.out, c.output);
    }
    e2e::removeScratchDir(dir);
}

}  // namespace
