/*
 * Checks the free-function form of the reports, which share process-wide state: the line number in
 * Zeile and the two counters. Tests therefore call resetDiagnostics before counting and again when
 * done. Ordinary reports are read back by capturing stdout, while fatal ones end the process and
 * so run through runInChild, which returns status and output.
 */
#include "driver/error.hpp"

#include <gtest/gtest.h>

#include "../e2e/run_program.hpp"
#include "scan/fileio.hpp"

namespace {

TEST(Diagnostics, CountedAndPlainReportsHaveTheirPrefixAndLineField) {
    struct Case {
        void (*report)(std::string_view);
        int line;
        const char* expected;
        unsigned warnings;  // counts after the report
        unsigned errors;
    };
    const Case cases[] = {
        {error, 12, "\nError   line  12: missing tag", 0, 1},
        {warning, 1234, "\nWarning line 1234: missing tag", 1, 0},
        {warning, 7, "\nWarning line   7: missing tag", 1, 0},
        {derror, 5, "\nError   : missing tag", 0, 1},
        {dwarning, 5, "\nWarning : missing tag", 0, 0},
    };
    for (const Case& c : cases) {
        resetDiagnostics();
        Zeile = c.line;
        // Capturing starts right before the report and ends at GetCapturedStdout, so the sink-free
        // functions can be compared by their exact output.
        testing::internal::CaptureStdout();
        c.report("missing tag");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
        unsigned w = 99, e = 99;
        value_of_WarningsErrors(&w, &e);
        EXPECT_EQ(w, c.warnings) << c.expected;
        EXPECT_EQ(e, c.errors) << c.expected;
    }
    // Leaves line and counters at zero for whichever test runs next in this process.
    Zeile = 0;
    resetDiagnostics();
}

TEST(Diagnostics, CountsComeWarningsFirst) {
    resetDiagnostics();
    testing::internal::CaptureStdout();
    warning("w");
    error("e");
    warning("w");
    derror("e");
    derror("e");
    dwarning("not counted");
    // Ends the capture and drops the text; only the counts matter here.
    testing::internal::GetCapturedStdout();
    unsigned w = 0, e = 0;
    value_of_WarningsErrors(&w, &e);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(e, 3u);
    resetDiagnostics();
}

TEST(Diagnostics, FatalReportsEndTheProcessWithStatusOne) {
    // Before the input is open the line is 0. The last line of the run
    // ends, so that the shell's prompt starts on a line of its own.
    auto fatal = e2e::runInChild({}, [] {
        Zeile = 0;
        fatalError("corrupted input-file!");
        // Reached only if fatalError came back; the status would then be 0, not 1.
        return 0;
    });
    EXPECT_EQ(fatal.status, 1);
    EXPECT_EQ(fatal.out, "\nFatal Error line   0: corrupted input-file!\n");
    auto file = e2e::runInChild({}, [] {
        // A line other than 0 shows that fileError leaves the line out altogether.
        Zeile = 3;
        fileError("Inputfile not found!");
        return 0;
    });
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.out, "\nFatal Error : Inputfile not found!\n");
    // The message is printed as it stands, percent signs included.
    auto percent = e2e::runInChild({}, [] {
        fileError("100%s done");
        return 0;
    });
    EXPECT_EQ(percent.out, "\nFatal Error : 100%s done\n");
}

}  // namespace
