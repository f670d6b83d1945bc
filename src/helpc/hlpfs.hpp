// The container of a help file: a 16-byte header, then the internal files,
// each behind a 9-byte header of its reserved and used size, and last the
// directory, a B+ tree of their names and places. The first internal file
// streams out as it is made (|TOPIC); the others are added whole. The file
// is written under a temporary name beside its own and put in place only
// when it is complete, so that an old help file stays as it was until then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "helpc/pipe.hpp"
#include "platform/dosfile.hpp"

namespace helpc {

constexpr std::uint32_t kHelpMagic = 0x00035F3F;
constexpr std::size_t kHelpHeaderSize = 16;
constexpr std::size_t kFileHeaderSize = 9;

class HelpFileSystem {
public:
    HelpFileSystem() = default;
    ~HelpFileSystem();  // a file not closed is given up
    HelpFileSystem(const HelpFileSystem&) = delete;
    HelpFileSystem& operator=(const HelpFileSystem&) = delete;

    // Starts the help file of the host name, under the lock of its name
    // (tell hears of a wait for it); false, with the reason, when it cannot
    // be made there. With ownThread, the bytes go to the file on a thread
    // of their own, so that the thread that makes them does not wait for
    // the system to take them (where the system starts no thread, they go
    // from the caller's).
    bool open(const std::string& hostName, std::string* why, const std::function<void(const std::string&)>& tell = {},
              bool ownThread = false);

    // The streamed internal file: begun first, written piece by piece, its
    // bytes patched later by their offset in it.
    void beginStreamed(std::string name);
    void write(std::string_view bytes);
    void patchStreamed(std::uint64_t at, unsigned char byte);
    void endStreamed();

    // A whole internal file, after the streamed one.
    void add(std::string name, std::string_view bytes);

    // Writes the directory and the header and puts the file in place;
    // false, with the reason, when it could not be written.
    bool close(std::string* why);
    // Gives the file up: its temporary file goes, an old one stays.
    void abandon();

    // The bytes written so far; once closed, the size of the file.
    std::uint64_t size() const { return written_; }

private:
    void put(std::string_view bytes);
    void fileHeader(std::uint32_t used, unsigned flags);
    // Every byte put is in the file, and a failure to write one is known.
    void endWriting();

    DosFilePtr file_;
    Pipe pipe_;  // to the writing thread, where there is one
    std::thread writing_;
    bool writeFailed_ = false;  // the writing thread's, read once it has ended
    DosNameLock lock_;
    std::string hostName_;
    std::uint64_t written_ = 0;
    std::vector<std::pair<std::string, std::uint32_t>> files_;  // name, offset of its header
    std::uint64_t streamedHeader_ = 0;
    std::uint64_t streamedUsed_ = 0;
    struct Patch {
        std::uint64_t at;
        unsigned char byte;
    };
    std::vector<Patch> patches_;
    bool failed_ = false;
};

}  // namespace helpc
