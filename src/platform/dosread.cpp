#include "platform/dosread.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor when the read is over, whichever way it ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

DosReadStatus dosReadHostFile(const std::string& hostName, std::size_t most, std::string& out) {
    out.clear();
    if (hostName.empty() || hostName.find('\0') != std::string::npos) return DosReadStatus::Missing;
    // Not blocking: a named pipe must not hold the run until a writer comes.
    Descriptor d{::open(hostName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (d.fd < 0) return errno == ENOENT || errno == ENOTDIR ? DosReadStatus::Missing : DosReadStatus::Failed;
    struct stat st {};
    if (::fstat(d.fd, &st) != 0) return DosReadStatus::Failed;
    if (!S_ISREG(st.st_mode)) return DosReadStatus::NotRegular;
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > most) return DosReadStatus::TooLarge;
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        // One byte of room beyond the size taken, to see a file that grew.
        if (got == out.size()) {
            if (out.size() > most) {
                out.clear();
                return DosReadStatus::TooLarge;
            }
            out.resize(out.size() + (out.size() < 4096 ? 4096 : out.size() / 2));
        }
        ssize_t k = ::read(d.fd, &out[got], out.size() - got);
        if (k < 0) {
            if (errno == EINTR) continue;
            out.clear();
            return DosReadStatus::Failed;
        }
        if (k == 0) break;
        got += static_cast<std::size_t>(k);
    }
    if (got > most) {
        out.clear();
        return DosReadStatus::TooLarge;
    }
    out.resize(got);
    return DosReadStatus::Read;
}
