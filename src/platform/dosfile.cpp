#include "platform/dosfile.hpp"

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Bytes kept in front of the read position when the buffer is refilled, so
// that a set-back of a few characters never leaves the buffer.
constexpr std::size_t kHistory = 64;

std::vector<DosFile*>& openWriters() {
    static std::vector<DosFile*> writers;
    return writers;
}

bool flushHandlerInstalled = false;

void forgetWriter(DosFile* f) {
    auto& w = openWriters();
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] == f) {
            w.erase(w.begin() + static_cast<long>(i));
            return;
        }
    }
}

void rememberWriter(DosFile* f) {
    // The list is made before the exit handler is installed, so that it is
    // destroyed only after the handler has run.
    std::vector<DosFile*>& writers = openWriters();
    if (!flushHandlerInstalled) {
        std::atexit(dosFlushAll);
        flushHandlerInstalled = true;
    }
    writers.push_back(f);
}

int writeAll(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return 0;
}

void flushWrites(DosFile* f) {
    if (f->pos > 0) {
        if (writeAll(f->fd, f->buf, f->pos) != 0) f->failed = true;
        f->pos = 0;
    }
}

// Refills a reading buffer: keeps the unread bytes and a little history in
// front of them, then reads until the buffer is full or the file ends.
void refill(DosFile* f) {
    std::size_t keepFrom = f->pos > kHistory ? f->pos - kHistory : 0;
    std::size_t kept = f->end - keepFrom;
    if (keepFrom > 0) {
        std::memmove(f->buf, f->buf + keepFrom, kept);
        f->start += static_cast<long>(keepFrom);
        f->pos -= keepFrom;
        f->end = kept;
    }
    while (f->end < f->cap) {
        ssize_t k = ::read(f->fd, f->buf + f->end, f->cap - f->end);
        if (k < 0) {
            if (errno == EINTR) continue;
            f->eof = true;
            return;
        }
        if (k == 0) {
            f->eof = true;
            return;
        }
        f->end += static_cast<std::size_t>(k);
    }
}

DosFile* makeStream(int fd, bool writing) {
    auto* f = new DosFile;
    f->fd = fd;
    f->writing = writing;
    f->cap = kBufferSize;
    f->buf = static_cast<unsigned char*>(std::malloc(kBufferSize));
    if (f->buf == nullptr) {
        ::close(fd);
        delete f;
        return nullptr;
    }
    if (writing) rememberWriter(f);
    return f;
}

}  // namespace

std::string dosHostName(std::string_view dosName) {
    if (dosName.size() >= 2 && dosName[1] == ':' &&
        ((dosName[0] >= 'a' && dosName[0] <= 'z') || (dosName[0] >= 'A' && dosName[0] <= 'Z'))) {
        dosName.remove_prefix(2);
    }
    std::string host(dosName);
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    return host;
}

DosFile* dosOpenHost(const std::string& hostName, DosMode mode) {
    if (hostName.empty() || hostName.find('\0') != std::string::npos) return nullptr;
    int flags = mode == DosMode::Read ? O_RDONLY : mode == DosMode::Write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDWR;
    int fd = ::open(hostName.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return makeStream(fd, mode == DosMode::Write);
}

DosFile* dosOpen(std::string_view dosName, DosMode mode) { return dosOpenHost(dosHostName(dosName), mode); }

namespace {

// The pattern of a temporary name beside a host file: its name and a unique
// suffix. A name as long as the host allows is cut for the suffix, so that
// the temporary name is one the host accepts too.
std::string tempNameBeside(const std::string& host) {
    constexpr std::size_t kHostNameMax = 255;  // characters of one part of a host path
    const std::string suffix = ".XXXXXX";
    const std::size_t slash = host.rfind('/');
    const std::size_t partFrom = slash == std::string::npos ? 0 : slash + 1;
    std::string temp = host;
    if (host.size() - partFrom + suffix.size() > kHostNameMax) temp.resize(partFrom + kHostNameMax - suffix.size());
    return temp + suffix;
}

}  // namespace

DosFile* dosCreateNew(std::string_view dosName) {
    std::string host = dosHostName(dosName);
    if (host.empty() || host.find('\0') != std::string::npos) return nullptr;
    struct stat st;
    if (::lstat(host.c_str(), &st) == 0) return nullptr;
    // The text goes into a file of a unique name beside the final one; the
    // mode is the one that a plain create would give.
    std::string temp = tempNameBeside(host);
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    DosFile* f = makeStream(fd, true);
    if (f == nullptr) {
        ::unlink(temp.c_str());
        return nullptr;
    }
    f->publishAs = host;
    f->tempName = temp;
    return f;
}

namespace {

// Puts a file written under a temporary name in place under its final name,
// unless a file of that name has appeared meanwhile. A hard link does both in
// one step; where the host's file system has none, the text is copied into a
// file created exclusively.
int publish(const std::string& temp, const std::string& host) {
    if (::link(temp.c_str(), host.c_str()) == 0) return 0;
    if (errno == EEXIST) return kDosNameTaken;
    int in = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return 1;
    int out = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        int taken = errno == EEXIST;
        ::close(in);
        return taken ? kDosNameTaken : 1;
    }
    int rc = 0;
    unsigned char chunk[4096];
    for (;;) {
        ssize_t k = ::read(in, chunk, sizeof chunk);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) rc = 1;
        if (k <= 0) break;
        if (writeAll(out, chunk, static_cast<std::size_t>(k)) != 0) rc = 1;
    }
    ::close(in);
    if (::close(out) != 0) rc = 1;
    return rc;
}

}  // namespace

int dosClose(DosFile* f) {
    if (f == nullptr) return 1;
    if (f->writing) {
        flushWrites(f);
        forgetWriter(f);
    }
    int rc = f->failed ? 1 : 0;
    if (::close(f->fd) != 0) rc = 1;
    if (!f->publishAs.empty()) {
        if (rc == 0) rc = publish(f->tempName, f->publishAs);
        ::unlink(f->tempName.c_str());
    }
    std::free(f->buf);
    delete f;
    return rc;
}

int dosGetcSlow(DosFile* f) {
    if (f->writing) return -1;
    if (f->end - f->pos < 2 && !f->eof) refill(f);
    if (f->pos >= f->end) return -1;
    unsigned char c = f->buf[f->pos++];
    if (c == '\r' && f->pos < f->end && f->buf[f->pos] == '\n') {
        ++f->pos;
        return '\n';
    }
    return c;
}

std::size_t dosGetRun(DosFile* f, char* out, std::size_t room, const DosStops& stops, DosRunLines* lines) {
    // The stream's position and the counts stay in locals: the stores into
    // out could otherwise stand for any of them, and each character would
    // read them afresh.
    const unsigned char* buf = f->buf;
    std::size_t pos = f->pos;
    const std::size_t end = f->end;
    std::size_t n = 0;
    std::size_t afterNewline = 0;  // n just behind the last newline
    int newlines = 0;
    // As in dosGetc, a byte is taken only while the one behind it is
    // buffered too, so that a carriage return can see its newline.
    while (n < room && pos + 1 < end) {
        std::size_t limit = end - 1 - pos;
        if (limit > room - n) limit = room - n;
        const unsigned char* in = buf + pos;
        char* to = out + n;
        std::size_t k = 0;
        // Four bytes at a time while all four are ordinary, then one by one.
        while (k + 4 <= limit &&
               (stops.kind[in[k]] | stops.kind[in[k + 1]] | stops.kind[in[k + 2]] | stops.kind[in[k + 3]]) == 0) {
            std::memcpy(to + k, in + k, 4);
            k += 4;
        }
        while (k < limit && stops.kind[in[k]] == kDosOrdinary) {
            to[k] = static_cast<char>(in[k]);
            ++k;
        }
        pos += k;
        n += k;
        if (k == limit) continue;
        unsigned char c = buf[pos];
        if (stops.kind[c] == kDosStop) break;
        ++pos;
        if (c == '\r' && buf[pos] == '\n') {
            ++pos;
            c = '\n';
        }
        out[n++] = static_cast<char>(c);
        if (c == '\n') {
            ++newlines;
            afterNewline = n;
        }
    }
    f->pos = pos;
    lines->newlines = newlines;
    lines->afterLast = n - afterNewline;
    return n;
}

int dosSeek(DosFile* f, long position) {
    if (f->writing || position < 0) return 1;
    if (position >= f->start && position <= f->start + static_cast<long>(f->end)) {
        f->pos = static_cast<std::size_t>(position - f->start);
        return 0;
    }
    if (::lseek(f->fd, position, SEEK_SET) < 0) return 1;
    f->start = position;
    f->pos = 0;
    f->end = 0;
    f->eof = false;
    return 0;
}

int dosSeekEnd(DosFile* f) {
    if (f->writing) return 0;
    if (::lseek(f->fd, 0, SEEK_END) < 0) return 1;
    f->writing = true;
    f->pos = 0;
    f->end = 0;
    rememberWriter(f);
    return 0;
}

int dosWriteSlow(DosFile* f, const char* data, std::size_t n) {
    if (!f->writing) return 1;
    const char* end = data + n;
    while (data < end) {
        // The characters up to the next newline go in as whole pieces, the
        // newline as carriage return and newline.
        const char* nl = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
        const char* piece = nl != nullptr ? nl : end;
        while (data < piece) {
            if (f->pos == f->cap) flushWrites(f);
            std::size_t k = static_cast<std::size_t>(piece - data);
            if (k > f->cap - f->pos) k = f->cap - f->pos;
            std::memcpy(f->buf + f->pos, data, k);
            f->pos += k;
            data += k;
        }
        if (nl != nullptr) {
            if (f->pos + 2 > f->cap) flushWrites(f);
            f->buf[f->pos++] = '\r';
            f->buf[f->pos++] = '\n';
            ++data;
        }
    }
    return f->failed ? 1 : 0;
}

void dosLock(DosFile* f) {
    while (::flock(f->fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

namespace {
bool hostStat(std::string_view dosName, struct stat* st) {
    std::string host = dosHostName(dosName);
    if (host.empty() || host.find('\0') != std::string::npos) return false;
    return ::stat(host.c_str(), st) == 0;
}
}  // namespace

bool dosExists(std::string_view dosName) {
    struct stat st;
    return hostStat(dosName, &st);
}

bool dosWriteProtected(std::string_view dosName) {
    struct stat st;
    return hostStat(dosName, &st) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool dosIsDirectory(std::string_view dosName) {
    struct stat st;
    return hostStat(dosName, &st) && S_ISDIR(st.st_mode);
}

bool dosSameFile(std::string_view a, std::string_view b) {
    struct stat sa, sb;
    return hostStat(a, &sa) && hostStat(b, &sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool dosSameTarget(std::string_view a, std::string_view b) {
    std::string ha = dosHostName(a);
    std::string hb = dosHostName(b);
    if (ha.empty() || hb.empty()) return false;
    struct stat sa, sb;
    bool ea = hostStat(a, &sa);
    bool eb = hostStat(b, &sb);
    if (ea || eb) return ea && eb && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Neither exists: the same last part in the same directory.
    auto split = [](const std::string& h, std::string& dir, std::string& last) {
        std::size_t slash = h.rfind('/');
        dir = slash == std::string::npos ? "." : slash == 0 ? "/" : h.substr(0, slash);
        last = slash == std::string::npos ? h : h.substr(slash + 1);
    };
    std::string da, la, db, lb;
    split(ha, da, la);
    split(hb, db, lb);
    if (la != lb) return false;
    if (da == db) return true;
    struct stat dsa, dsb;
    return ::stat(da.c_str(), &dsa) == 0 && ::stat(db.c_str(), &dsb) == 0 && dsa.st_dev == dsb.st_dev &&
           dsa.st_ino == dsb.st_ino;
}

void dosGetTime(DosTime* t) {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local;
    ::localtime_r(&ts.tv_sec, &local);
    t->hour = static_cast<unsigned>(local.tm_hour);
    t->minute = static_cast<unsigned>(local.tm_min);
    t->second = static_cast<unsigned>(local.tm_sec);
    t->hundredths = static_cast<unsigned>(ts.tv_nsec / 10000000);
}

void dosFlushAll() {
    for (DosFile* f : openWriters()) flushWrites(f);
}
