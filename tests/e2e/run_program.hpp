// Runs the program as a user does: as its own process, in a working
// directory of its own, with the arguments given and the console output
// captured. The program's name in its argument vector is always "topicc", so
// that the help text it prints does not depend on where the build lies.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// TOPICC_ASAN: built with the address sanitizer, whose programs reserve more
// address space than a test's limit of it allows.
#if defined(__SANITIZE_ADDRESS__)
#define TOPICC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOPICC_ASAN 1
#endif
#endif

namespace e2e {

struct ProgramRun {
    bool exited = false;  // ended by exit, not by a signal
    int status = -1;      // the exit status, or the signal number
    std::string out;      // everything written to standard output
    std::string err;      // everything written to standard error, where it is captured
};

// What a run's surroundings have besides the test's own.
struct RunSetup {
    std::vector<std::pair<std::string, std::string>> env;  // set in the program's environment
    std::string stdoutFile;  // standard output goes into this file instead of being captured
    int user = -1;           // the program runs as this user (and group), where it is not -1
    std::size_t addressSpace = 0;  // the most address space of the program, in bytes; 0: as the test has it
    const char* program = TOPICC_BINARY;  // the program run (its argument vector names it topicc all the same)
};

// The environment that loads the fault shim with the faults given. A
// sanitizer build would refuse a library loaded before its runtime.
inline RunSetup withFaults(std::vector<std::pair<std::string, std::string>> faults) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string();
    faults.emplace_back("LD_PRELOAD", TOPICC_FAULT_SHIM);
    faults.emplace_back("ASAN_OPTIONS", asanOptions + "verify_asan_link_order=0");
    return RunSetup{faults, {}};
}

// A fresh, empty directory under the system's temporary directory.
inline std::filesystem::path makeScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/topicc-run-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) return {};
    return std::filesystem::path(buf.data());
}

// Seconds a run may take before it is ended by SIGALRM.
constexpr unsigned kRunLimitSeconds = 60;

// Starts the program in dir without waiting; stdout goes into the pipe whose
// read end is returned through outFd (null: no capture), and so does stderr
// with errFd. With a gate, the child waits until every write end of that
// pipe is closed, so that runs started one after another can be let go at
// once.
inline pid_t startProgram(const std::filesystem::path& dir, const std::vector<std::string>& args, int* outFd,
                          const int* gate = nullptr, const RunSetup* setup = nullptr, int* errFd = nullptr) {
    int fds[2] = {-1, -1};
    int errFds[2] = {-1, -1};
    if (outFd != nullptr && ::pipe(fds) != 0) return -1;
    if (errFd != nullptr && ::pipe(errFds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
        if (outFd != nullptr) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
        } else if (setup != nullptr && !setup->stdoutFile.empty()) {
            int file = ::open(setup->stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) ::_exit(127);
        } else if (devNull >= 0) {
            ::dup2(devNull, STDOUT_FILENO);
        }
        if (errFd != nullptr) {
            ::dup2(errFds[1], STDERR_FILENO);
            ::close(errFds[0]);
            ::close(errFds[1]);
        }
        if (setup != nullptr) {
            for (const auto& [variable, value] : setup->env) ::setenv(variable.c_str(), value.c_str(), 1);
            if (setup->addressSpace != 0) {
                const rlimit limit{setup->addressSpace, setup->addressSpace};
                if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
            }
            if (setup->user != -1 && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(setup->user)) != 0 ||
                                      ::setuid(static_cast<uid_t>(setup->user)) != 0)) {
                ::_exit(127);
            }
        }
        std::vector<char*> argv;
        static char programName[] = "topicc";
        argv.push_back(programName);
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (gate != nullptr) {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
            }
        }
        ::alarm(kRunLimitSeconds);
        ::execv(setup != nullptr ? setup->program : TOPICC_BINARY, argv.data());
        ::_exit(127);
    }
    for (auto [pipeFds, readEnd] : {std::pair<int*, int*>{fds, outFd}, {errFds, errFd}}) {
        if (readEnd == nullptr) continue;
        ::close(pipeFds[1]);
        if (pid < 0) {
            ::close(pipeFds[0]);
            continue;
        }
        *readEnd = pipeFds[0];
    }
    return pid;
}

// Reads a pipe to its end and closes it.
inline void drain(int fd, std::string& into) {
    if (fd < 0) return;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        into.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
}

// Waits for the program's end; the standard error of a run is read after its
// standard output, so it must be short.
inline ProgramRun waitProgram(pid_t pid, int outFd, int errFd = -1) {
    ProgramRun run;
    drain(outFd, run.out);
    drain(errFd, run.err);
    int ws = 0;
    while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(ws)) {
        run.exited = true;
        run.status = WEXITSTATUS(ws);
    } else if (WIFSIGNALED(ws)) {
        run.status = WTERMSIG(ws);
    }
    return run;
}

// Runs the program in dir to its end.
inline ProgramRun runProgram(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    int outFd = -1;
    pid_t pid = startProgram(dir, args, &outFd);
    if (pid < 0) return {};
    return waitProgram(pid, outFd);
}

// Runs the program in dir to its end in the surroundings given, with its
// standard error captured too (and its standard output, unless the setup
// sends it into a file).
inline ProgramRun runProgram(const std::filesystem::path& dir, const std::vector<std::string>& args,
                             const RunSetup& setup) {
    int outFd = -1;
    int errFd = -1;
    pid_t pid = startProgram(dir, args, setup.stdoutFile.empty() ? &outFd : nullptr, nullptr, &setup, &errFd);
    if (pid < 0) return {};
    return waitProgram(pid, outFd, errFd);
}

inline std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The expected text of a file of a fixture's out/: an RTF file whose first
// line is <<header>> begins with the default header there, which
// tests/fixtures/header.rtf holds once for all of them (tests/bless).
inline std::string readExpected(const std::filesystem::path& file) {
    constexpr std::string_view kMarker = "<<header>>\n";
    std::string text = readWhole(file);
    if (text.compare(0, kMarker.size(), kMarker) == 0)
        text.replace(0, kMarker.size(), readWhole(std::filesystem::path(TOPICC_FIXTURES) / "header.rtf"));
    return text;
}

inline void writeWhole(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// The arguments of a fixture: the lines of its cmd file; the newline that
// ends the last line adds no argument.
inline std::vector<std::string> readArguments(const std::filesystem::path& cmd) {
    std::vector<std::string> args;
    if (!std::filesystem::exists(cmd)) return args;
    std::string text = readWhole(cmd);
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t nl = text.find('\n', from);
        if (nl == std::string::npos) nl = text.size();
        args.push_back(text.substr(from, nl - from));
        from = nl + 1;
    }
    return args;
}

// Removes a scratch directory, write-protected files included.
inline void removeScratchDir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace e2e
