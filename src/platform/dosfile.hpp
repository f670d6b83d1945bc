// The DOS host layer: text-mode file streams, file tests and the clock, as
// the rest of the program expects them from MS-DOS.
//
// Text mode: reading folds a carriage return followed by a newline into one
// newline (a lone carriage return is an ordinary character); writing turns
// every newline into carriage return and newline. Characters are bytes 0 to
// 255; the end of input is -1. Positions are byte offsets of the file that
// can be sought back to; seeking within the buffered data costs no system
// call and keeps the buffer.
//
// File names are DOS names: "\" separates directories and a leading drive
// letter with its colon names the current drive. On the host they are opened
// with "\" turned into "/" and the drive dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/blocks.hpp"

// The capacity of the buffer of a stream on a file: one read or write of the
// host moves this many bytes.
constexpr std::size_t kDosBufferSize = 512 * 1024;
// Bytes kept in front of the read position when a reading buffer is
// refilled, so that a set-back of a few characters never leaves the buffer.
constexpr std::size_t kDosHistory = 64;

// Behind the capacity of every buffer there is a block more: so that a
// search may look at a block from any place of a reading buffer at once
// (StopBytes::findPadded; there its bytes are zero), and a short piece may
// be copied into a writing buffer as a block, the padding taking what goes
// beyond the piece (dosWritePadded).
constexpr std::size_t kDosPadding = kBlock;

// The control characters: the bytes 0 to 31 but tab, line feed and carriage
// return, and 127 (DEL), which it follows in DosFile::firstControl.
constexpr std::size_t kDosControls = 33;

struct DosFile {
    int fd = -1;
    bool writing = false;
    bool failed = false;          // a write to the host failed
    unsigned char* buf = nullptr;  // cap bytes and kDosPadding behind them
    std::size_t cap = 0;
    std::size_t pos = 0;          // next byte to read / write
    std::size_t end = 0;          // bytes valid in buf when reading
    long start = 0;               // file offset of buf[0]
    bool eof = false;             // the host file has no more bytes beyond end
    bool readFailed = false;      // a read from the host failed: the input ends there, cut
    std::string publishAs;        // written whole: the host name the file gets at close
    std::string tempName;         // written whole: the host name it is written under
    bool replaces = false;        // written whole: the file put in place replaces the one of the name
    bool keepsWhenAbandoned = false;  // DosMode::Write: given up, what it was given is put in place
    bool notesControls = false;       // dosNoteControls: the reads note the control characters
    // Per control character (its byte; DEL last): the file offset where it
    // first stands in what was read so far, or -1.
    std::array<long, kDosControls> firstControl{};
};

enum class DosMode {
    Read,    // existing regular file, reading
    Write,   // written whole: a new file, or the new text of an existing one
    Update,  // existing regular file that may be written, reading; not truncated
};

// Opens a DOS name; null when the host refuses. Read and Update open only a
// regular file (symbolic links followed), and never wait for a writer as a
// named pipe would. Write never opens the file of the name: its text goes
// into a temporary file beside it, which dosClose puts in its place in one
// step (keeping an existing file's permissions), and only when every write
// succeeded; a stream given up puts in place what it was given, as a plain
// file would keep it. So no link that another user may have planted is
// followed (dosPlantedLink), a file that is no regular file is refused, a
// failed write leaves the old text, and another name of the file (a hard
// link) keeps the old text. The file's folder must be writable.
DosFile* dosOpen(std::string_view dosName, DosMode mode);
// From now on a reading stream notes the control characters that it reads,
// what it holds already included (DosFile::firstControl).
void dosNoteControls(DosFile* f);
// Opens a host name as it stands (no DOS name translation); null on failure.
DosFile* dosOpenHost(const std::string& hostName, DosMode mode);
// A reading stream over a copy of the text, read as a file of these bytes
// would be: text mode, positions and seeking alike.
DosFile* dosOpenText(std::string_view text);
// Flushes and closes; 0 on success, nonzero when a write or the close failed,
// kDosNameTaken for a dosCreateNew stream whose name was taken meanwhile. A
// stream written whole (Write, dosCreateNew, dosReplace) puts its file in
// place here, and only when every write succeeded; otherwise its temporary
// file is removed.
constexpr int kDosNameTaken = 2;
int dosClose(DosFile* f);
// Closes a stream whose work has been given up: what a plain file or a
// Write stream has been given is kept (the Write file put in place when its
// writes succeeded), while a dosCreateNew or dosReplace file is not put in
// place (its temporary file is removed). Null is allowed.
void dosAbandon(DosFile* f);

// A stream owned by a scope: given up when the scope is left without
// dosClose (then call release() and close it).
struct DosFileCloser {
    void operator()(DosFile* f) const { dosAbandon(f); }
};
using DosFilePtr = std::unique_ptr<DosFile, DosFileCloser>;

int dosGetcSlow(DosFile* f);

// Reads one character in text mode: 0 to 255, or -1 at the end of input
// (and after a failed read: readFailed tells the two apart).
inline int dosGetc(DosFile* f) {
    if (f->pos + 1 < f->end) {
        unsigned char c = f->buf[f->pos++];
        if (c != '\r') return c;
        if (f->buf[f->pos] == '\n') {
            ++f->pos;
            return '\n';
        }
        return '\r';
    }
    return dosGetcSlow(f);
}

// What dosGetRun read besides the characters themselves.
struct DosRunLines {
    int newlines = 0;           // newlines among the characters
    std::size_t afterLast = 0;  // characters behind the last newline (all when there is none)
};

// The bytes at which dosGetRun stops, and the line ends it must look at.
enum : unsigned char {
    kDosOrdinary = 0,  // copied as it is
    kDosLineEnd = 1,   // carriage return or newline: text mode folds the pair
    kDosStop = 2,      // ends the run, not read
};
struct DosStops {
    unsigned char kind[256];
};
constexpr DosStops dosStops(unsigned char stopA, unsigned char stopB) {
    DosStops s{};
    s.kind[static_cast<unsigned char>('\r')] = kDosLineEnd;
    s.kind[static_cast<unsigned char>('\n')] = kDosLineEnd;
    s.kind[stopA] = kDosStop;
    s.kind[stopB] = kDosStop;
    return s;
}

// Reads characters in text mode, as dosGetc one after another would, into
// out: at most room of them, and none from the first stop byte on. It stops
// early where the buffered bytes run out (dosGetc goes on from there), so a
// count below room does not mean a stop byte is next. Returns the count.
std::size_t dosGetRun(DosFile* f, char* out, std::size_t room, const DosStops& stops, DosRunLines* lines);

// The bytes buffered behind the read position of a reading stream, as the
// file holds them (line ends not folded); empty for a writing stream. They
// stay in place until the next read, which may refill the buffer.
inline std::string_view dosAhead(const DosFile* f) {
    if (f->writing) return {};
    return std::string_view(reinterpret_cast<const char*>(f->buf) + f->pos, f->end - f->pos);
}
// As dosAhead, for a stream opened for reading (dosOpen with DosMode::Read,
// or dosOpenText): the bytes buffered behind its read position.
inline std::string_view dosAheadReading(const DosFile* f) {
    return std::string_view(reinterpret_cast<const char*>(f->buf) + f->pos, f->end - f->pos);
}
// Moves the read position over the first n bytes of dosAhead.
inline void dosSkip(DosFile* f, std::size_t n) { f->pos += n; }

// The current position as a byte offset; -1 when it cannot be taken.
inline long dosTell(const DosFile* f) { return f->start + static_cast<long>(f->pos); }
// Sets a reading stream back to a position taken by dosTell; 0 on success.
int dosSeek(DosFile* f, long position);
// Appends the rest of a reading stream to out as its bytes stand, line ends
// unchanged; 0 at the end of the file, 1 when a read failed.
int dosReadAll(DosFile* f, std::string& out);

// Refills a reading stream's buffer where fewer than want bytes are buffered
// behind its read position and the file has more: the bytes that a reader
// of raw bytes (dosAheadReading, dosSkip) looks at next. Returns the bytes
// buffered then, fewer than want only at the end of the file; want is at
// most half of kDosBufferSize.
std::size_t dosFillAhead(DosFile* f, std::size_t want);

int dosWriteSlow(DosFile* f, const char* data, std::size_t n);

// Writes n characters in text mode; 0 on success, 1 when the host refused.
// Most pieces fit the buffer and have no newline, or one at their end (an
// RTF fragment that ends its line): one search and one copy here, with the
// CR in front of that newline; the rest in dosWriteSlow, which writes the
// same bytes.
inline int dosWrite(DosFile* f, const char* data, std::size_t n) {
    if (n == 0) return f->writing && !f->failed ? 0 : 1;
    if (f->writing && n <= f->cap - f->pos) {
        const void* newline = std::memchr(data, '\n', n);
        if (newline == nullptr) {
            std::memcpy(f->buf + f->pos, data, n);
            f->pos += n;
            return f->failed ? 1 : 0;
        }
        if (newline == data + n - 1 && n < f->cap - f->pos) {
            std::memcpy(f->buf + f->pos, data, n - 1);
            f->buf[f->pos + n - 1] = '\r';
            f->buf[f->pos + n] = '\n';
            f->pos += n + 1;
            return f->failed ? 1 : 0;
        }
    }
    return dosWriteSlow(f, data, n);
}
inline int dosWrite(DosFile* f, std::string_view s) { return dosWrite(f, s.data(), s.size()); }

// A constant text, turned into the bytes that text mode writes for it once,
// when it is made: every newline as carriage return and newline. Where those
// bytes fit kDosConstantMost, writing the constant is one copy of that fixed
// size (of which only its bytes count).
constexpr std::size_t kDosConstantMost = 32;
struct DosConstant {
    std::string_view text;
    char bytes[kDosConstantMost] = {};
    std::size_t size = 0;  // of bytes; 0 where they do not fit (text is written then)
};
constexpr DosConstant dosConstant(std::string_view text) {
    DosConstant c{text};
    std::size_t n = 0;
    for (char ch : text) {
        if (ch == '\n') {
            if (n + 2 > kDosConstantMost) return DosConstant{text};
            c.bytes[n++] = '\r';
        }
        if (n + 1 > kDosConstantMost) return DosConstant{text};
        c.bytes[n++] = ch;
    }
    c.size = n;
    return c;
}

// Writes a constant text as dosWrite does: where its bytes fit and the
// buffer has room for the fixed copy, one copy of that size.
inline int dosWriteConstant(DosFile* f, const DosConstant& c) {
    if (c.size != 0 && f->writing && f->cap - f->pos >= kDosConstantMost) {
        std::memcpy(f->buf + f->pos, c.bytes, kDosConstantMost);
        f->pos += c.size;
        return f->failed ? 1 : 0;
    }
    return dosWrite(f, c.text);
}
int dosWriteBytesSlow(DosFile* f, const char* data, std::size_t n);

// Writes bytes as they stand, without the newline conversion of text mode;
// 0 on success, 1 when the host refused. What fits the buffer is one copy.
inline int dosWriteBytes(DosFile* f, const char* data, std::size_t n) {
    if (f->writing && n <= f->cap - f->pos) {
        if (n > 0) std::memcpy(f->buf + f->pos, data, n);
        f->pos += n;
        return f->failed ? 1 : 0;
    }
    return dosWriteBytesSlow(f, data, n);
}
inline int dosWriteBytes(DosFile* f, std::string_view bytes) { return dosWriteBytes(f, bytes.data(), bytes.size()); }
// Writes bytes over bytes written before, at a byte offset from the start
// of a writing stream's file: the bytes buffered so far go to the file
// first, then these are written at their place. The stream goes on
// writing where it stood. 0 on success, 1 when the host refused.
int dosWriteAt(DosFile* f, unsigned long long offset, const char* data, std::size_t n);
// As dosWriteBytes, for bytes with kDosPadding readable bytes behind them
// (a run in a reading buffer): a piece of at most that many is one copy of
// fixed size, of which only the piece counts; a longer piece of a text run
// goes as such copies one after the other, the last one reaching into the
// padding of both buffers.
constexpr std::size_t kDosPaddedMost = 128;  // longer pieces: one memcpy
inline int dosWritePadded(DosFile* f, const char* data, std::size_t n) {
    if (n <= kDosPaddedMost && f->writing && n <= f->cap - f->pos) {
        unsigned char* to = f->buf + f->pos;
        std::memcpy(to, data, kDosPadding);
        for (std::size_t i = kDosPadding; i < n; i += kDosPadding) std::memcpy(to + i, data + i, kDosPadding);
        f->pos += n;
        return f->failed ? 1 : 0;
    }
    return dosWriteBytes(f, data, n);
}

// As dosWriteBytes, for bytes at the start of a buffer of whole blocks that
// holds them (a Text of such a capacity): where the output has room, the
// copy takes the blocks that hold the bytes, of which only the bytes count.
inline int dosWriteBlocks(DosFile* f, const char* data, std::size_t n) {
    const std::size_t blocks = wholeBlocks(n);
    if (f->writing && blocks <= f->cap - f->pos) {
        for (std::size_t i = 0; i < blocks; i += kBlock) std::memcpy(f->buf + f->pos + i, data + i, kBlock);
        f->pos += n;
        return f->failed ? 1 : 0;
    }
    return dosWriteBytes(f, data, n);
}

// The host name of a DOS name: "\" becomes "/", a leading "x:" is dropped.
std::string dosHostName(std::string_view dosName);

// A file of this DOS name exists (existence only, no access right tested).
bool dosExists(std::string_view dosName);
// The file is write-protected: on the host, it has no write permission bit.
bool dosWriteProtected(std::string_view dosName);
// The DOS name names a directory on the host.
bool dosIsDirectory(std::string_view dosName);
// The DOS name names a regular file on the host (symbolic links followed):
// no directory, device or named pipe.
bool dosIsRegular(std::string_view dosName);
// The two DOS names name the same existing host file.
bool dosSameFile(std::string_view a, std::string_view b);
// Which host file a name leads to (symbolic links followed), as two names of
// one file share it: a test of many names against each other stats each once.
struct DosFileId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    friend bool operator<(const DosFileId& a, const DosFileId& b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    }
};
// False when no file of the DOS name exists.
bool dosFileId(std::string_view dosName, DosFileId* id);
// The two DOS names would name one host file: the same existing file, or,
// where neither exists yet, the same last part in the same directory. A
// symbolic link whose target does not exist stands for the target's name.
bool dosSameTarget(std::string_view a, std::string_view b);

// The name leads through a symbolic link that another user may have
// planted: one owned neither by the user the run runs as nor by the owner of
// the folder that holds it. Such a link is never followed where a file is
// written; link and target tell which one it is (host names).
bool dosPlantedLink(std::string_view dosName, std::string* link, std::string* target);
// The folder of the file that the DOS name leads to exists, and this run may
// not make files in it: no file of the name can appear whole there.
bool dosFolderReadOnly(std::string_view dosName);
// The DOS name names a regular file that has other names besides (hard
// links), which a file put in place under this one would not reach.
bool dosHasOtherNames(std::string_view dosName);

// Files that runs write take turns through a lock on the name. The lock is
// a file beside the named one (its name followed by ".topicc-lock"; a name
// too long for that suffix is cut and given a hash of the whole, which its
// temporary files share), present only while a run holds it; the host
// releases it when its holder dies. Having the lock, a run removes what a
// killed holder left behind: the temporary files of that name. Symbolic
// links are followed to the file they name, so every name of one file has
// one lock, but none that another user may have planted. Where the host has
// no locks, runs do not take turns, but every change still appears whole.
struct DosNameLock {
    DosNameLock() = default;
    DosNameLock(const DosNameLock&) = delete;
    DosNameLock& operator=(const DosNameLock&) = delete;
    ~DosNameLock();  // gives the lock up when it is still held

    int fd = -1;
    std::string lockName;  // the lock file's host name, once dosLockName has found it
};
// How long dosLockName waits for a lock that another holder keeps.
struct DosLockWait {
    unsigned seconds = 60;
    // Called once when the lock has not come within a second.
    std::function<void(const std::string& lockName)> waiting;
};
// Waits for the lock; 0 when held, 1 when no lock file can be made there,
// kDosLockTimedOut when another holder kept it longer than the wait allows,
// kDosLockNotRegular when something other than a regular file stands at the
// lock's name (a link, a directory, a pipe), which is never opened.
constexpr int kDosLockTimedOut = 2;
constexpr int kDosLockNotRegular = 3;
int dosLockName(std::string_view dosName, DosNameLock* lock, const DosLockWait& wait = DosLockWait{});
void dosUnlockName(DosNameLock* lock);
// The host name of the lock file of a DOS name; empty for a name the host
// cannot take.
std::string dosLockFile(std::string_view dosName);
// Something other than a regular file stands at the lock's name.
bool dosLockBlocked(std::string_view dosName);

// Creates a file of the DOS name only if none exists; the stream is open for
// writing. Null when the file exists or cannot be created. The text is
// written under a temporary name beside it and put in place by dosClose in
// one step, so no other process ever sees the file half written; when a file
// of the name has appeared meanwhile, dosClose leaves that one alone and
// returns kDosNameTaken. Meant for a name locked with dosLockName.
DosFile* dosCreateNew(std::string_view dosName);
// Writes a new text of an existing file, which dosClose puts in place of the
// old one in one step: other processes see the old text or the new one,
// never a part, and a failed write leaves the old text as it was. The new
// file keeps the old one's permissions. Null when the file does not exist or
// no file can be made beside it. Meant for a name locked with dosLockName.
DosFile* dosReplace(std::string_view dosName);

// Time of day as the DOS clock gives it.
struct DosTime {
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    unsigned hundredths = 0;
};
void dosGetTime(DosTime* t);

// The time of day as a run takes it for its summary; tests hand in a clock
// of their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DosTime now() = 0;
};
// The host's clock (dosGetTime).
Clock& hostClock();
