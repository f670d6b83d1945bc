#include "platform/dosfile.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/blocks.hpp"
#include "platform/hash.hpp"

namespace {

constexpr std::size_t kBufferSize = kDosBufferSize;
constexpr std::size_t kHistory = kDosHistory;

// The temporary files of dosCreateNew and dosReplace are the final name
// followed by this and six letters or digits; the lock of dosLockName is the
// final name followed by kLockSuffix.
constexpr std::string_view kTempSuffix = ".topicc-";
constexpr std::string_view kTempPattern = "XXXXXX";
constexpr std::string_view kLockSuffix = ".topicc-lock";
// The most symbolic links followed from one name, as the host allows.
constexpr int kMaxLinkHops = 40;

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

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void flushWrites(DosFile* f) {
    if (f->pos > 0) {
        if (writeAll(f->fd, f->buf, f->pos) != 0) f->failed = true;
        f->pos = 0;
    }
}

// Puts n bytes into a writing buffer as they stand, flushing it as it fills.
void putBytes(DosFile* f, const char* data, std::size_t n) {
    while (n > 0) {
        if (f->pos == f->cap) flushWrites(f);
        std::size_t k = n < f->cap - f->pos ? n : f->cap - f->pos;
        std::memcpy(f->buf + f->pos, data, k);
        f->pos += k;
        data += k;
        n -= k;
    }
}

// The control characters among buffered bytes, each noted at the file
// offset where it first stands. Most documents hold none: where the machine
// has its vectors, four blocks are looked at together and only a group that
// holds one is looked at a byte at a time.
bool isControl(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F; }

#if defined(TOPICC_BLOCKS)
// All ones in each byte of the block v that is a control character.
__m128i controlBytes(__m128i v) {
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    const __m128i lineBytes = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
        _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    return _mm_or_si128(_mm_andnot_si128(lineBytes, low), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
}
#endif

void noteControls(DosFile* f, std::size_t from, std::size_t to) {
    const unsigned char* p = f->buf;
    const auto note = [f](unsigned char c, long offset) {
        const std::size_t k = c == 0x7F ? kDosControls - 1 : c;
        if (f->firstControl[k] < 0 || offset < f->firstControl[k]) f->firstControl[k] = offset;
    };
    const auto noteBytes = [&](std::size_t at, std::size_t end) {
        for (; at < end; ++at) {
            if (isControl(p[at])) note(p[at], f->start + static_cast<long>(at));
        }
    };
    std::size_t i = from;
#if defined(TOPICC_BLOCKS)
    constexpr std::size_t kGroup = 4 * kBlock;
    for (; i + kGroup <= to; i += kGroup) {
        const auto at = [&](std::size_t k) {
            return controlBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k * kBlock)));
        };
        const __m128i any = _mm_or_si128(_mm_or_si128(at(0), at(1)), _mm_or_si128(at(2), at(3)));
        if (_mm_movemask_epi8(any) != 0) noteBytes(i, i + kGroup);
    }
#endif
    noteBytes(i, to);
}

// Refills a reading buffer: keeps the unread bytes and a little history in
// front of them, then reads until the buffer is full or the file ends. A
// failed read ends the input there and is noted.
void readMore(DosFile* f) {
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
            f->readFailed = true;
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

void refill(DosFile* f) {
    if (!f->notesControls) {
        readMore(f);
        return;
    }
    const long freshFrom = f->start + static_cast<long>(f->end);  // what the buffer gets from here on
    readMore(f);
    const long first = freshFrom - f->start;
    noteControls(f, first > 0 ? static_cast<std::size_t>(first) : 0, f->end);
}

DosFile* makeStream(int fd, bool writing) {
    auto* f = new DosFile;
    f->fd = fd;
    f->writing = writing;
    f->cap = kBufferSize;
    f->buf = static_cast<unsigned char*>(std::calloc(kBufferSize + kDosPadding, 1));
    if (f->buf == nullptr) {
        ::close(fd);
        delete f;
        return nullptr;
    }
    return f;
}

DosFile* openWhole(const std::string& hostName);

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
    if (mode == DosMode::Write) return openWhole(hostName);
    // A named pipe opened for reading would wait for a writer: it opens at
    // once here and is refused below with every other file that is not regular.
    int flags = (mode == DosMode::Read ? O_RDONLY : O_RDWR) | O_NONBLOCK;
    int fd = ::open(hostName.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    return makeStream(fd, false);
}

DosFile* dosOpen(std::string_view dosName, DosMode mode) { return dosOpenHost(dosHostName(dosName), mode); }

namespace {

// The folder that holds a host name: its part in front of the last "/".
std::string folderOf(const std::string& host) {
    const std::size_t slash = host.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
}

// A symbolic link that another user may have planted: one owned neither by
// the user the run runs as nor by the owner of the folder that holds it. In
// a folder that others may write to (a shared one), such a link could send
// what the run writes to any file the run may write.
bool plantedByAnother(const std::string& link, const struct stat& linkStat) {
    if (linkStat.st_uid == ::geteuid()) return false;
    struct stat folder;
    return ::stat(folderOf(link).c_str(), &folder) != 0 || folder.st_uid != linkStat.st_uid;
}

// Where a host name leads: symbolic links are followed, also one whose
// target does not exist, to the name they point at; a link that another
// user may have planted is noted and not followed.
struct LinkWalk {
    std::string host;     // the name reached; empty for a name the host cannot take
    std::string planted;  // the link that another user may have planted, where one stands on the way
    std::string target;   // what that link points at
};
LinkWalk walkHost(std::string host) {
    LinkWalk walk;
    if (host.empty() || host.find('\0') != std::string::npos) return walk;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char target[PATH_MAX];
        ssize_t n = ::readlink(host.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) break;
        if (plantedByAnother(host, st)) {
            walk.planted = host;
            walk.target.assign(target, static_cast<std::size_t>(n));
            break;
        }
        // A relative target is taken from the link's own directory.
        std::size_t slash = host.rfind('/');
        std::string dir = target[0] == '/' || slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
        host = dir + std::string(target, static_cast<std::size_t>(n));
    }
    walk.host = host;
    return walk;
}
LinkWalk walkLinks(std::string_view dosName) { return walkHost(dosHostName(dosName)); }

// The host name that a file to be written lies under: empty where the host
// cannot take the name, or where a link that another user may have planted
// would lead the text elsewhere.
std::string writtenName(std::string_view dosName) {
    LinkWalk walk = walkLinks(dosName);
    return walk.planted.empty() ? walk.host : std::string();
}


// The start of the names of a host file's lock and temporary files, which
// put their suffixes behind it: the file's own name where the longer suffix
// fits the host's limit of a name, else the first characters of its last
// part and a hash of the whole of that part. So the two names that a file
// has beside it start alike, and two files whose long names only share
// their start share neither; every spelling of one folder gives one start.
std::string besideBase(const std::string& host) {
    constexpr std::size_t kHostNameMax = 255;  // characters of one part of a host path
    constexpr std::size_t kLongestSuffix = kTempSuffix.size() + kTempPattern.size();
    static_assert(kLockSuffix.size() <= kLongestSuffix, "the temporary suffix is the longer one");
    constexpr std::size_t kHashText = 17;  // "~" and sixteen hexadecimal digits
    const std::size_t slash = host.rfind('/');
    const std::size_t partFrom = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view part = std::string_view(host).substr(partFrom);
    if (part.size() + kLongestSuffix <= kHostNameMax) return host;
    char hash[kHashText + 1];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(fnv1a64(part)));
    return host.substr(0, partFrom + kHostNameMax - kLongestSuffix - kHashText) + hash;
}

// Makes an empty file of a unique temporary name beside the host name.
int makeTemp(const std::string& host, std::string* temp) {
    *temp = besideBase(host) + std::string(kTempSuffix) + std::string(kTempPattern);
    return ::mkostemp(temp->data(), O_CLOEXEC);
}

DosFile* tempStream(int fd, const std::string& temp, const std::string& host, bool replaces) {
    DosFile* f = makeStream(fd, true);
    if (f == nullptr) {
        ::unlink(temp.c_str());
        return nullptr;
    }
    f->publishAs = host;
    f->tempName = temp;
    f->replaces = replaces;
    return f;
}

// A new file gets the permissions that a plain create would give it.
void asCreated(int fd) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

// A file that replaces another keeps its owner where the host lets a run
// give it (a run of the owner, or of the administrator), and always its
// permissions.
void asReplaced(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    }
    ::fchmod(fd, old.st_mode & 07777);
}

// Puts a file written under a temporary name in place under its final name.
// A replacement is one rename. A new file is put in place only while no file
// has the name: by a rename that replaces nothing, or else a hard link, which
// do the test and the step in one; where the file system offers neither, the
// name lock keeps the other runs away, and only the moment between the test
// and the rename is open to another program.
int publish(const DosFile* f) {
    const char* temp = f->tempName.c_str();
    const char* host = f->publishAs.c_str();
    if (f->replaces) return ::rename(temp, host) == 0 ? 0 : 1;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, host, RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) return kDosNameTaken;
#endif
    if (::link(temp, host) == 0) return 0;
    if (errno == EEXIST) return kDosNameTaken;
    struct stat st;
    if (::lstat(host, &st) == 0) return kDosNameTaken;
    return ::rename(temp, host) == 0 ? 0 : 1;
}

// The stream of DosMode::Write: the text goes into a file beside the one of
// the name, which is put in place whole by a rename, so that no writer opens
// the named file itself: a link another user may have planted there is not
// followed, a file that is no regular file (a pipe, a device) is refused,
// and another name of the file (a hard link) keeps the old text.
DosFile* openWhole(const std::string& hostName) {
    LinkWalk walk = walkHost(hostName);
    if (walk.host.empty() || !walk.planted.empty()) return nullptr;
    struct stat st;
    const bool exists = ::lstat(walk.host.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return nullptr;
    std::string temp;
    int fd = makeTemp(walk.host, &temp);
    if (fd < 0) return nullptr;
    if (exists) {
        asReplaced(fd, st);
    } else {
        asCreated(fd);
    }
    DosFile* f = tempStream(fd, temp, walk.host, true);
    if (f != nullptr) f->keepsWhenAbandoned = true;
    return f;
}

}  // namespace

DosFile* dosCreateNew(std::string_view dosName) {
    std::string host = writtenName(dosName);
    if (host.empty()) return nullptr;
    struct stat st;
    if (::lstat(host.c_str(), &st) == 0) return nullptr;
    // The text goes into a file of a unique name beside the final one.
    std::string temp;
    int fd = makeTemp(host, &temp);
    if (fd < 0) return nullptr;
    asCreated(fd);
    return tempStream(fd, temp, host, false);
}

DosFile* dosReplace(std::string_view dosName) {
    std::string host = writtenName(dosName);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    std::string temp;
    int fd = makeTemp(host, &temp);
    if (fd < 0) return nullptr;
    asReplaced(fd, st);
    return tempStream(fd, temp, host, true);
}

DosFile* dosOpenText(std::string_view text) {
    auto* f = new DosFile;
    f->cap = text.empty() ? 1 : text.size();
    f->buf = static_cast<unsigned char*>(std::calloc(f->cap + kDosPadding, 1));
    if (f->buf == nullptr) {
        delete f;
        return nullptr;
    }
    if (!text.empty()) std::memcpy(f->buf, text.data(), text.size());
    f->end = text.size();
    f->eof = true;  // there is nothing beyond the text to read
    return f;
}

void dosNoteControls(DosFile* f) {
    if (f->notesControls || f->writing) return;
    f->notesControls = true;
    f->firstControl.fill(-1);
    noteControls(f, f->pos, f->end);
}

int dosClose(DosFile* f) {
    if (f == nullptr) return 1;
    if (f->writing) flushWrites(f);
    int rc = f->failed ? 1 : 0;
    if (f->fd >= 0 && ::close(f->fd) != 0) rc = 1;
    if (!f->publishAs.empty()) {
        if (rc == 0) rc = publish(f);
        ::unlink(f->tempName.c_str());
    }
    std::free(f->buf);
    delete f;
    return rc;
}

void dosAbandon(DosFile* f) {
    if (f == nullptr) return;
    const bool keeps = f->tempName.empty() || f->keepsWhenAbandoned;
    if (f->writing && keeps) flushWrites(f);
    bool complete = !f->failed;
    if (f->fd >= 0 && ::close(f->fd) != 0) complete = false;
    if (!f->tempName.empty()) {
        if (f->keepsWhenAbandoned && complete) publish(f);
        ::unlink(f->tempName.c_str());
    }
    std::free(f->buf);
    delete f;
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

int dosReadAll(DosFile* f, std::string& out) {
    if (f->writing) return 1;
    for (;;) {
        out.append(reinterpret_cast<const char*>(f->buf + f->pos), f->end - f->pos);
        f->pos = f->end;
        if (f->eof) return f->readFailed ? 1 : 0;
        refill(f);
    }
}

std::size_t dosFillAhead(DosFile* f, std::size_t want) {
    if (f->writing) return 0;
    if (f->end - f->pos < want && !f->eof) refill(f);
    return f->end - f->pos;
}

int dosWriteSlow(DosFile* f, const char* data, std::size_t n) {
    if (!f->writing) return 1;
    const char* end = data + n;
    while (data < end) {
        // The characters up to the next newline go in as whole pieces, the
        // newline as carriage return and newline.
        const char* nl = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
        const char* piece = nl != nullptr ? nl : end;
        putBytes(f, data, static_cast<std::size_t>(piece - data));
        data = piece;
        if (nl != nullptr) {
            if (f->pos + 2 > f->cap) flushWrites(f);
            f->buf[f->pos++] = '\r';
            f->buf[f->pos++] = '\n';
            ++data;
        }
    }
    return f->failed ? 1 : 0;
}

int dosWriteBytesSlow(DosFile* f, const char* data, std::size_t n) {
    if (!f->writing) return 1;
    putBytes(f, data, n);
    return f->failed ? 1 : 0;
}

int dosWriteAt(DosFile* f, unsigned long long offset, const char* data, std::size_t n) {
    if (!f->writing) return 1;
    flushWrites(f);
    while (n > 0 && !f->failed) {
        ssize_t k = ::pwrite(f->fd, data, n, static_cast<off_t>(offset));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            f->failed = true;
            break;
        }
        data += k;
        n -= static_cast<std::size_t>(k);
        offset += static_cast<unsigned long long>(k);
    }
    return f->failed ? 1 : 0;
}

namespace {

// Removes the temporary files of the host name that a run killed while it
// held the name's lock has left behind: every other run makes them only
// while it holds the lock, so none of them is in use.
void removeStaleTemps(const std::string& host) {
    std::size_t slash = host.rfind('/');
    std::string dir = slash == std::string::npos ? "." : host.substr(0, slash + 1);
    // The names makeTemp gives, without their unique part.
    std::string prefix = besideBase(host) + std::string(kTempSuffix);
    prefix.erase(0, slash == std::string::npos ? 0 : slash + 1);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        std::string_view entry(e->d_name);
        if (entry.size() != prefix.size() + kTempPattern.size() || entry.substr(0, prefix.size()) != prefix) continue;
        bool unique = true;
        for (char c : entry.substr(prefix.size())) {
            unique = unique && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        }
        if (unique) stale.emplace_back(entry);
    }
    ::closedir(d);
    for (const std::string& name : stale) ::unlink((slash == std::string::npos ? name : dir + name).c_str());
}

}  // namespace

namespace {

double secondsSince(const timespec& start) {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

// Waits for the lock of an open lock file, a little at a time, for as long
// as the wait allows: 0 held, 1 the host has no locks, kDosLockTimedOut.
int waitForLock(int fd, const std::string& lockName, const DosLockWait& wait, const timespec& start, bool* told) {
    constexpr long kLongestPause = 20'000'000;  // nanoseconds between two tries
    long pause = 1'000'000;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return 1;
        const double waited = secondsSince(start);
        if (waited >= wait.seconds) return kDosLockTimedOut;
        if (!*told && waited >= 1 && wait.waiting) {
            wait.waiting(lockName);
            *told = true;
        }
        const timespec nap{0, pause};
        ::nanosleep(&nap, nullptr);
        pause = pause * 2 < kLongestPause ? pause * 2 : kLongestPause;
    }
}

// Something other than a regular file at a lock name (a link, a directory,
// a pipe) is no lock a run could take: it is neither opened nor followed.
bool irregularLock(const std::string& lockName) {
    struct stat st;
    return ::lstat(lockName.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

std::string dosLockFile(std::string_view dosName) {
    LinkWalk walk = walkLinks(dosName);
    return walk.host.empty() ? std::string() : besideBase(walk.host) + std::string(kLockSuffix);
}

bool dosLockBlocked(std::string_view dosName) {
    const std::string lockName = dosLockFile(dosName);
    return !lockName.empty() && irregularLock(lockName);
}

int dosLockName(std::string_view dosName, DosNameLock* lock, const DosLockWait& wait) {
    std::string host = writtenName(dosName);
    if (host.empty()) return 1;
    std::string lockName = besideBase(host) + std::string(kLockSuffix);
    lock->lockName = lockName;
    timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    bool told = false;
    int fd = -1;
    bool locked = false;
    // The lock file is removed by its holder before it gives the lock up, so
    // a run that gets the lock of a file no longer under the name tries again.
    // A lock file that is there before this run opens it was left by a holder
    // that was killed, and only then can temporary files have been left too:
    // only then is the folder looked through for them (a manual's run takes
    // a lock for each of its many files in one folder).
    bool left = true;
    for (;;) {
        if (irregularLock(lockName)) return kDosLockNotRegular;
        left = true;
        fd = ::open(lockName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            left = false;
            fd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) continue;  // made meanwhile by another run
        }
        if (fd < 0) {
            if (errno == EINTR) continue;
            return errno == ELOOP || errno == EISDIR ? kDosLockNotRegular : 1;
        }
        struct stat held, named;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return kDosLockNotRegular;
        }
        const int rc = waitForLock(fd, lockName, wait, start, &told);
        if (rc == kDosLockTimedOut) {
            ::close(fd);
            return rc;
        }
        if (rc != 0) break;  // the host has no locks
        if (::lstat(lockName.c_str(), &named) == 0 && sameInode(held, named)) {
            locked = true;
            break;
        }
        ::close(fd);
    }
    if (locked && left) removeStaleTemps(host);
    lock->fd = fd;
    return 0;
}

DosNameLock::~DosNameLock() { dosUnlockName(this); }

void dosUnlockName(DosNameLock* lock) {
    if (lock->fd < 0) return;
    ::unlink(lock->lockName.c_str());
    ::close(lock->fd);
    lock->fd = -1;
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

bool dosIsRegular(std::string_view dosName) {
    struct stat st;
    return hostStat(dosName, &st) && S_ISREG(st.st_mode);
}

bool dosPlantedLink(std::string_view dosName, std::string* link, std::string* target) {
    LinkWalk walk = walkLinks(dosName);
    if (walk.planted.empty()) return false;
    *link = walk.planted;
    *target = walk.target;
    return true;
}

bool dosFolderReadOnly(std::string_view dosName) {
    const std::string host = walkLinks(dosName).host;
    if (host.empty()) return false;
    const std::string folder = folderOf(host);
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) != 0;
}

bool dosHasOtherNames(std::string_view dosName) {
    struct stat st;
    return hostStat(dosName, &st) && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

bool dosSameFile(std::string_view a, std::string_view b) {
    struct stat sa, sb;
    return hostStat(a, &sa) && hostStat(b, &sb) && sameInode(sa, sb);
}

bool dosFileId(std::string_view dosName, DosFileId* id) {
    struct stat st;
    if (!hostStat(dosName, &st)) return false;
    id->device = static_cast<unsigned long long>(st.st_dev);
    id->inode = static_cast<unsigned long long>(st.st_ino);
    return true;
}

bool dosSameTarget(std::string_view a, std::string_view b) {
    std::string ha = walkLinks(a).host;
    std::string hb = walkLinks(b).host;
    if (ha.empty() || hb.empty()) return false;
    struct stat sa, sb;
    bool ea = ::stat(ha.c_str(), &sa) == 0;
    bool eb = ::stat(hb.c_str(), &sb) == 0;
    if (ea || eb) return ea && eb && sameInode(sa, sb);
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
    return ::stat(da.c_str(), &dsa) == 0 && ::stat(db.c_str(), &dsb) == 0 && sameInode(dsa, dsb);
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

namespace {
class HostClock : public Clock {
public:
    DosTime now() override {
        DosTime t;
        dosGetTime(&t);
        return t;
    }
};
}  // namespace

Clock& hostClock() {
    static HostClock clock;  // holds nothing: the host keeps the time
    return clock;
}
