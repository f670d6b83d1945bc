// compileProject and the command line, in-process on small projects in a
// scratch folder: what the console says, the status, and the help file
// that appears whole or not at all.
#include "helpc/compile.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../diagnostics/text_sink.hpp"
#include "../e2e/run_program.hpp"
#include "helpc/cli.hpp"
#include "helpc/hlpdump.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTopic =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}#{\\footnote intro}${\\footnote Intro}K{\\footnote start}\n"
    "Hello, see {\\uldb more}{\\v more}.\\par\\page\n#{\\footnote more}${\\footnote More}More.\\par}\n";

class Compile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = e2e::makeScratchDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { e2e::removeScratchDir(dir); }

    void put(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // The console's lines, the scratch folder's name taken out.
    std::string said() {
        std::string s = sink.take();
        for (std::size_t at; (at = s.find(dir.string() + "/")) != std::string::npos;) s.erase(at, dir.string().size() + 1);
        return s;
    }

    fs::path dir;
    TextSink sink;
};

TEST_F(Compile, WritesTheHelpFileBesideTheProject) {
    put("help.hpj", "[OPTIONS]\r\nTITLE=Help\r\nFOO=1\r\n[FILES]\r\ntopics.rtf\r\n");
    put("topics.rtf", kTopic);
    EXPECT_EQ(helpc::compileProject(path("help.hpj"), {}, sink), 0);
    const std::string out = said();
    EXPECT_NE(out.find("Warning help.hpj line 3: unknown option FOO: ignored\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Topics      : 2\nJumps       : 1\nPopups      : 0\nKeywords    : 1\nPictures    : 0\n"
                       "Warnings    : 1\nErrors      : 0\nHelp file   : help.hlp, "),
              std::string::npos)
        << out;
    ASSERT_TRUE(fs::exists(dir / "help.hlp"));
    std::string size = std::to_string(fs::file_size(dir / "help.hlp"));
    for (std::size_t at = size.size(); at > 3; at -= 3) size.insert(at - 3, ",");
    EXPECT_NE(out.find("help.hlp, " + size + " bytes\n"), std::string::npos) << out;
}

TEST_F(Compile, MessagesNameTheFileTheLineAndTheTopic) {
    put("help.hpj", "[FILES]\nt.rtf\nnone.rtf\n");
    put("t.rtf", "{\\rtf1\n${\\footnote My Topic}x\n{\\uldb a}{\\v  }\\foo\\par}");
    helpc::CompileOptions options;
    options.verbose = true;
    EXPECT_EQ(helpc::compileProject(path("help.hpj"), options, sink), 0);
    const std::string out = said();
    EXPECT_NE(out.find("Error   help.hpj line 3: file not found: none.rtf\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Error   t.rtf line 3 (topic \"My Topic\"): hotspot without a target: shown as text\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Ignored \\foo: 1 time, first in t.rtf line 3\nIgnored RTF : 1 control words\n"), std::string::npos)
        << out;
}

// A fatal fault leaves no help file, and an old one as it was.
TEST_F(Compile, FatalFaultsWriteNoHelpFile) {
    put("help.hlp", "old");
    struct Row {
        const char* project;
        const char* rtf;
        std::string said;
    };
    const Row rows[] = {
        {"[FILES]\nt.rtf\n", "{\\rtf1 {\\b x}", "Error   t.rtf line 1: unbalanced braces: the group opened at byte 0 is not closed at the end of the file\n"},
        {"[FILES]\nnone.rtf\n", "", "Error   help.hpj: the project lists no RTF file that is found: no help file written\n"},
        {"[FILES]\nt.rtf\n[OPTIONS]\n", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.project);
        put("help.hpj", row.project);
        put("t.rtf", row.rtf);
        const int status = helpc::compileProject(path("help.hpj"), {}, sink);
        const std::string out = said();
        if (row.said.empty()) {
            EXPECT_EQ(status, 0) << out;  // an empty topic file makes a help file without topics
            put("help.hlp", "old");
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find(row.said), std::string::npos) << out;
        EXPECT_NE(out.find("Help file   : not written\n"), std::string::npos) << out;
        EXPECT_EQ(e2e::readWhole(dir / "help.hlp"), "old");
    }
    EXPECT_EQ(helpc::compileProject(path("nothing.hpj"), {}, sink), 1);
    EXPECT_EQ(said(), "Error   nothing.hpj: project file not found or not readable\nWarnings    : 0\nErrors      : 1\n"
                      "Help file   : not written\n");
}

// A topic file of many paragraphs behind what the test puts in front: more
// pieces than the threads hand on at once, and runs enough for several
// compressing threads.
std::string manyParagraphs(const std::string& front) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}#{\\footnote start}${\\footnote Start}\n" + front;
    for (int i = 0; i < 30000; ++i) {
        rtf += "Paragraph " + std::to_string(i) + " of {\\b words}, a {\\uldb jump}{\\v start} and more.\\par\n";
    }
    return rtf + "}";
}

// Where the system starts no thread, the reading, the taking apart and the
// compression all go on the calling thread: the same help file and report.
TEST_F(Compile, NoThreadStartedChangesNothing) {
    put("t.rtf", manyParagraphs(""));
    for (const char* compress : {"FALSE", "TRUE"}) {
        SCOPED_TRACE(compress);
        put("help.hpj", std::string("[OPTIONS]\nCOMPRESS=") + compress + "\n[FILES]\nt.rtf\n");
        e2e::RunSetup threads;
        e2e::RunSetup none = e2e::withFaults({{"TOPICC_FAULT_NO_THREADS", "1"}});
        std::string hlp[2];
        for (e2e::RunSetup* setup : {&threads, &none}) {
            setup->program = TOPICHC_BINARY;
            setup->env.emplace_back("SOURCE_DATE_EPOCH", "1000000000");
            const e2e::ProgramRun run = e2e::runProgram(dir, {"help.hpj"}, *setup);
            ASSERT_TRUE(run.exited) << run.err;
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_NE(run.out.find("Errors      : 0\n"), std::string::npos) << run.out;
            hlp[setup == &none] = e2e::readWhole(dir / "help.hlp");
        }
        EXPECT_GT(hlp[0].size(), 256 * 1024u);
        EXPECT_TRUE(hlp[0] == hlp[1]);
    }
}

// The help file and the report are the same whatever the cores the run
// is given: on one the run has no thread of its own, on two the reading
// has one, on three the taking apart one more, on all the topics are
// compressed on several.
TEST_F(Compile, TheSameHelpFileWhateverTheCores) {
    cpu_set_t given;
    ASSERT_EQ(sched_getaffinity(0, sizeof given, &given), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &given)) cpus.push_back(c);
    }
    put("t.rtf", manyParagraphs(""));
    ::setenv("SOURCE_DATE_EPOCH", "1000000000", 1);
    for (const char* compress : {"FALSE", "TRUE"}) {
        SCOPED_TRACE(compress);
        put("help.hpj", std::string("[OPTIONS]\nCOMPRESS=") + compress + "\n[FILES]\nt.rtf\n");
        std::string first, firstSaid;
        for (std::size_t cores : {std::size_t{1}, std::size_t{2}, std::size_t{3}, cpus.size()}) {
            if (cores > cpus.size()) continue;
            SCOPED_TRACE(cores);
            int status = -1;
            std::thread run([&] {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (std::size_t i = 0; i < cores; ++i) CPU_SET(cpus[i], &set);
                if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0) {
                    status = helpc::compileProject(path("help.hpj"), {}, sink);
                }
            });
            run.join();
            EXPECT_EQ(status, 0);
            const std::string out = said();
            const std::string hlp = e2e::readWhole(dir / "help.hlp");
            if (first.empty()) {
                first = hlp;
                firstSaid = out;
                EXPECT_GT(first.size(), 256 * 1024u);
            } else {
                EXPECT_TRUE(hlp == first);
                EXPECT_EQ(out, firstSaid);
            }
        }
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
}

// A run that runs out of memory (here the writer, reading a picture larger
// than the memory left, while the reading goes on on its own thread) ends
// as a fatal fault: no help file, no temporary file, no lock, the old help
// file as it was.
TEST_F(Compile, MemoryThatRunsOutIsReported) {
#if defined(TOPICC_ASAN) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's program needs more address space than the limit";
#endif
    put("t.rtf", manyParagraphs("\\{bmc big.bmp\\}\\par\n"));
    put("big.bmp", "");
    fs::resize_file(dir / "big.bmp", std::uintmax_t{256} << 20);  // a hole: no disk taken
    put("help.hlp", "old");
    e2e::RunSetup small;
    small.program = TOPICHC_BINARY;
    small.addressSpace = std::size_t{256} << 20;
    for (const char* compress : {"FALSE", "TRUE"}) {
        SCOPED_TRACE(compress);
        put("help.hpj", std::string("[OPTIONS]\nCOMPRESS=") + compress + "\n[FILES]\nt.rtf\n");
        const e2e::ProgramRun run = e2e::runProgram(dir, {"help.hpj"}, small);
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.out.find("Error   help.hpj: out of memory: no help file written\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Help file   : not written\n"), std::string::npos) << run.out;
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"big.bmp", "help.hlp", "help.hpj", "t.rtf"}));
        EXPECT_EQ(e2e::readWhole(dir / "help.hlp"), "old");
    }
}

// A disk that fills, at once or in the middle of the topics while the
// reading goes on, leaves the old help file and no temporary one, and the
// message names the help file.
TEST_F(Compile, AFullDiskLeavesTheOldHelpFile) {
    put("t.rtf", manyParagraphs(""));
    put("help.hpj", "[OPTIONS]\nCOMPRESS=TRUE\n[FILES]\nt.rtf\n");
    fs::create_directories(dir / "disk");
    put("disk/help.hlp", "old");
    for (const char* room : {"0", "100000"}) {
        SCOPED_TRACE(room);
        e2e::RunSetup full = e2e::withFaults({{"TOPICC_FAULT_FULL", (dir / "disk").string()}, {"TOPICC_FAULT_FULL_ROOM", room}});
        full.program = TOPICHC_BINARY;
        const e2e::ProgramRun run = e2e::runProgram(dir, {"-o", "disk/help.hlp", "help.hpj"}, full);
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("Error   disk/help.hlp: the help file could not be written\n"), std::string::npos) << run.out;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "disk"), fs::directory_iterator()), 1);
        EXPECT_EQ(e2e::readWhole(dir / "disk" / "help.hlp"), "old");
    }
}

// A read of an RTF file that fails, at its start or in the middle while the
// bytes are taken apart on their own thread, leaves out the rest of that
// file and says so; it is no fault of the RTF, and the next file is read.
TEST_F(Compile, AFileThatCannotBeReadOnIsLeftOut) {
    put("t.rtf", manyParagraphs(""));
    put("u.rtf", kTopic);
    put("help.hpj", "[FILES]\nt.rtf\nu.rtf\n");
    for (const auto& [after, topics] : {std::pair{"0", "2"}, std::pair{"1000000", "3"}}) {
        SCOPED_TRACE(after);
        e2e::RunSetup failing = e2e::withFaults({{"TOPICC_FAULT_READ", "t.rtf"}, {"TOPICC_FAULT_READ_AFTER", after}});
        failing.program = TOPICHC_BINARY;
        const e2e::ProgramRun run = e2e::runProgram(dir, {"help.hpj"}, failing);
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("\nError   t.rtf: read error: the rest of the file is left out\nTopics      : " +
                               std::string(topics) + "\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("Errors      : 1\n"), std::string::npos) << run.out;
    }
}

// Another run that writes the same help file is waited for as topicc waits
// for its outputs: with a word after a second, for the seconds that
// TOPICC_LOCK_WAIT gives; then the help file is left as it was. A lock
// name that holds no regular file is refused at once.
TEST_F(Compile, ALockHeldElsewhereIsWaitedForAWhile) {
    put("help.hpj", "[FILES]\nt.rtf\n");
    put("t.rtf", kTopic);
    put("help.hlp", "old");
    const int fd = ::open(path("help.hlp.topicc-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ::setenv("TOPICC_LOCK_WAIT", "2", 1);
    const int status = helpc::compileProject(path("help.hpj"), {}, sink);
    ::unsetenv("TOPICC_LOCK_WAIT");
    ::close(fd);
    std::string out = said();
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("waiting for help.hlp.topicc-lock\nError   help.hlp: the help file cannot be written: gave up "
                       "waiting for help.hlp.topicc-lock after 2 s\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(e2e::readWhole(dir / "help.hlp"), "old");

    fs::remove(dir / "help.hlp.topicc-lock");
    fs::create_directory(dir / "help.hlp.topicc-lock");
    EXPECT_EQ(helpc::compileProject(path("help.hpj"), {}, sink), 1);
    out = said();
    EXPECT_NE(out.find("Error   help.hlp: the help file cannot be written: help.hlp.topicc-lock is not a regular file\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(e2e::readWhole(dir / "help.hlp"), "old");
}

TEST_F(Compile, OutputNamedByTheOption) {
    put("help.hpj", "[FILES]\nt.rtf\n");
    put("t.rtf", kTopic);
    helpc::CompileOptions options;
    options.output = path("out.hlp");
    EXPECT_EQ(helpc::compileProject(path("help.hpj"), options, sink), 0);
    EXPECT_TRUE(fs::exists(dir / "out.hlp"));
    EXPECT_FALSE(fs::exists(dir / "help.hlp"));
    options.output = path("t.rtf");
    EXPECT_EQ(helpc::compileProject(path("help.hpj"), options, sink), 1);
    EXPECT_NE(said().find("the help file would overwrite the RTF file t.rtf"), std::string::npos);
    EXPECT_EQ(e2e::readWhole(dir / "t.rtf"), kTopic);
}

// The project of every construct that the compiler reads (the one the
// viewer check opens in Wine): it compiles without a message and without a
// control word left unread, into what its project and its RTF ask for.
TEST_F(Compile, TheProjectOfEveryConstruct) {
    fs::copy(TOPICC_HELPC_FIXTURES "/constructs", dir, fs::copy_options::recursive);
    helpc::CompileOptions options;
    options.verbose = true;
    EXPECT_EQ(helpc::compileProject(path("other.hpj"), options, sink), 0);
    EXPECT_NE(said().find("Warnings    : 0\nErrors      : 0\n"), std::string::npos);
    EXPECT_EQ(helpc::compileProject(path("constructs.hpj"), options, sink), 0);
    const std::string out = said();
    EXPECT_EQ(out.rfind("Topics      : 7\nJumps       : 9\nPopups      : 2\nKeywords    : 9\nPictures    : 1\n"
                        "Warnings    : 0\nErrors      : 0\nHelp file   : constructs.hlp, ",
                        0),
              0u)
        << out;
    TextSink dumped;
    EXPECT_EQ(helpc::dumpHelpFile(e2e::readWhole(dir / "constructs.hlp"), dumped,
                                  {"CONTENTS", "FORMAT", "FORMAT_TABS", "TABLE", "PICTURES", "GLOSSARY", "GLOSS", "TERM", "DETAILS"}),
              0);
    for (const char* shown : {"flags 4: topics in 4096-byte blocks, LZ77", "macro \"BrowseButtons()\"",
                              "window 1: type \"SECONDARY\" name \"second\" caption \"Details\" x 500 y 100",
                              "|CTXOMAP: 5 numbers\n  1 -> 0x00000000 (topic 0)\n  2 -> ", "  40 -> ", "  50 -> ",
                              "  GLOSS -> ", "|bm0: SHG, 1 pictures", "{jump DETAILS>second}", "{macro About()}",
                              "{bml |bm0}", "{bmr |bm0}", "cell 2", "non-scrolling", "tx1440 tqr tx4320 tqc tx5760"}) {
        EXPECT_NE(dumped.out.find(shown), std::string::npos) << shown;
    }
}

// The command line: the options, the help text and its statuses.
TEST_F(Compile, CommandLine) {
    put("help.hpj", "[FILES]\nt.rtf\n");
    put("t.rtf", kTopic);
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* begins;  // the console output begins so
    };
    const Row rows[] = {
        {{"--version"}, 0, "topichc " TOPICC_VERSION "\n"},
        {{"--help"}, 0, "topichc " TOPICC_VERSION "\nSyntax:\ttopichc [options] PROJECT.hpj\n"},
        {{}, 1, "topichc " TOPICC_VERSION "\nSyntax:"},
        {{"-h"}, 1, "topichc " TOPICC_VERSION "\nSyntax:"},
        {{"-x", "help.hpj"}, 1, "topichc " TOPICC_VERSION "\nunknown option -x\n\nSyntax:"},
        {{"a.hpj", "b.hpj"}, 1, "topichc " TOPICC_VERSION "\nSyntax:"},
        {{"-o"}, 1, "topichc " TOPICC_VERSION "\nSyntax:"},
        {{"-v", "-o", path("o1.hlp"), path("help.hpj")}, 0, "topichc " TOPICC_VERSION "\nTopics      : 2\n"},
        {{"-o" + path("o2.hlp"), path("help.hpj")}, 0, "topichc " TOPICC_VERSION "\nTopics      : 2\n"},
        {{"--dump"}, 1, "topichc " TOPICC_VERSION "\nSyntax:"},
        {{"--dump", path("none.hlp")}, 1, "Fatal Error : can not read "},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args{"topichc"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        SCOPED_TRACE(args.size() > 1 ? args[1] : "(none)");
        EXPECT_EQ(helpc::runTopichc(static_cast<int>(argv.size()), argv.data(), sink), row.status);
        const std::string out = said();
        EXPECT_EQ(out.substr(0, std::string(row.begins).size()), row.begins) << out;
    }
    EXPECT_TRUE(fs::exists(dir / "o1.hlp"));
    EXPECT_TRUE(fs::exists(dir / "o2.hlp"));
}

// topicc lists an RTF file by the name it wrote it under, from the folder
// it ran in: a project made with -p in another folder is compiled from there.
TEST_F(Compile, TopiccsProjectInAnotherFolder) {
    fs::create_directories(dir / "help");
    put("page.rtf", kTopic);
    put("help/manual.hpj", "[options]\r\nCOMPRESS=TRUE\r\nREPORT=ON\r\nTITLE=Manual\r\n[FILES]\r\npage.rtf");
    const std::string command =
        "cd '" + dir.string() + "' && '" TOPICHC_BINARY "' help/manual.hpj >console.txt 2>&1";
    const int ws = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(ws));
    const std::string out = e2e::readWhole(dir / "console.txt");
    EXPECT_EQ(WEXITSTATUS(ws), 0) << out;
    EXPECT_NE(out.find("Warning help/manual.hpj line 6: file page.rtf not beside the project: taken from the current folder\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(fs::exists(dir / "help" / "manual.hlp"));
}

}  // namespace
