// Many runs in one process: runTopicc is called over every fixture, in
// three orders (fatal runs among the others), and each call must leave the
// same files, print the same console output and return the same status as
// the program run on its own in the same directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "driver/main.hpp"
#include "run_program.hpp"

namespace fs = std::filesystem;

namespace {

// What a run leaves: its status, its console output with the figure of
// "time in use" read as 0.00, and every file of its directory.
struct Outcome {
    int status = -1;
    std::string out;
    std::map<std::string, std::string> files;  // relative name -> content ("<dir>" for a directory)
};

std::string timeAsZero(const std::string& out) {
    static const std::regex figure("time in use : [0-9]+\\.[0-9][0-9] sec");
    return std::regex_replace(out, figure, "time in use : 0.00 sec");
}

std::map<std::string, std::string> filesIn(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        files[rel] = e.is_directory() ? "<dir>" : e2e::readWhole(e.path());
    }
    return files;
}

// A fixture case at a fixed place: its directory is made afresh, with the
// fixture's input in it, before every run.
struct Case {
    std::string name;
    fs::path source;
    fs::path dir;
    std::vector<std::string> args;
    Outcome alone;  // the program run on its own

    void prepare() const {
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (fs::exists(source / "in")) fs::copy(source / "in", dir, fs::copy_options::recursive);
    }
};

// Calls runTopicc in the case's directory with standard output in a file.
Outcome runInProcess(const Case& c, const fs::path& console) {
    c.prepare();
    std::vector<std::string> args = {"topicc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const fs::path home = fs::current_path();
    fs::current_path(c.dir);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    Outcome o;
    o.status = runTopicc(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    fs::current_path(home);
    o.out = timeAsZero(e2e::readWhole(console));
    o.files = filesIn(c.dir);
    return o;
}

void expectSame(const Outcome& in, const Outcome& alone, const std::string& what) {
    EXPECT_EQ(in.status, alone.status) << what;
    EXPECT_EQ(in.out, alone.out) << what;
    EXPECT_EQ(in.files, alone.files) << what;
}

TEST(ManyRuns, EveryCallAsTheProgramOnItsOwn) {
    const fs::path scratch = e2e::makeScratchDir();
    ASSERT_FALSE(scratch.empty());
    std::vector<Case> cases;
    for (const fs::directory_entry& e : fs::directory_iterator(TOPICC_FIXTURES)) {
        if (!e.is_directory()) continue;
        Case c;
        c.name = e.path().filename().string();
        c.source = e.path();
        c.dir = scratch / "runs" / c.name;
        c.args = e2e::readArguments(e.path() / "cmd");
        cases.push_back(c);
    }
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
    ASSERT_GT(cases.size(), 10u);

    int fatal = 0;
    for (Case& c : cases) {
        c.prepare();
        const e2e::ProgramRun run = e2e::runProgram(c.dir, c.args);
        ASSERT_TRUE(run.exited) << c.name;
        c.alone.status = run.status;
        c.alone.out = timeAsZero(run.out);
        c.alone.files = filesIn(c.dir);
        if (run.status != 0) ++fatal;
    }
    EXPECT_GT(fatal, 0) << "the fixtures hold runs that end with a fatal report";

    // In order, the other way round, and shuffled.
    std::vector<std::size_t> order(cases.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<std::size_t> orders = order;
    orders.insert(orders.end(), order.rbegin(), order.rend());
    std::mt19937 rng(20261224);
    std::shuffle(order.begin(), order.end(), rng);
    orders.insert(orders.end(), order.begin(), order.end());

    const fs::path console = scratch / "console.txt";
    for (std::size_t k = 0; k < orders.size(); ++k) {
        const Case& c = cases[orders[k]];
        expectSame(runInProcess(c, console), c.alone, c.name + " (call " + std::to_string(k + 1) + ")");
    }
    e2e::removeScratchDir(scratch);
}

// A console that could not be written fails its own run, not the next one.
TEST(ManyRuns, AConsoleLostOnceFailsOnlyItsRun) {
    const fs::path dir = e2e::makeScratchDir();
    e2e::writeWhole(dir / "page.htm", "<title>t</title>");
    const fs::path home = fs::current_path();
    fs::current_path(dir);
    char name[] = "topicc";
    char page[] = "page.htm";
    char* argv[] = {name, page, nullptr};
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    int statuses[2] = {-1, -1};
    const char* consoles[2] = {"/dev/full", "console.txt"};
    for (int k = 0; k < 2; ++k) {
        const int out = ::open(consoles[k], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open("errors.txt", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::close(out);
        ::close(err);
        statuses[k] = runTopicc(2, argv);
        std::fflush(stdout);
        std::fflush(stderr);
    }
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);
    EXPECT_EQ(statuses[0], 1);
    EXPECT_EQ(statuses[1], 0);
    EXPECT_EQ(e2e::readWhole("errors.txt"), "Fatal Error : can not write to the console\n");
    EXPECT_NE(e2e::readWhole("console.txt").find("\nName        : page.htm\n"), std::string::npos);
    fs::current_path(home);
    e2e::removeScratchDir(dir);
}

}  // namespace
