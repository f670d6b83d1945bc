#include "helpc/hlpfs.hpp"

#include <algorithm>
#include <cstring>

#include "common/outputlock.hpp"
#include "helpc/btree.hpp"
#include "helpc/hlpbytes.hpp"
#include "platform/threads.hpp"

namespace helpc {

namespace {

// The directory's file header flag; the other files have none.
constexpr unsigned kDirectoryFlags = 4;
constexpr BTreeShape kDirectoryShape{0x0402, 1024, "z4"};

}  // namespace

HelpFileSystem::~HelpFileSystem() { abandon(); }

bool HelpFileSystem::open(const std::string& hostName, std::string* why, const std::function<void(const std::string&)>& tell,
                          bool ownThread) {
    hostName_ = hostName;
    if (dosExists(hostName) && !dosIsRegular(hostName)) {
        *why = "is not a regular file";
        return false;
    }
    if (dosExists(hostName) && dosWriteProtected(hostName)) {
        *why = "is write-protected";
        return false;
    }
    // Runs that write the same help file take turns; where no lock can be
    // made the file is still put in place whole.
    std::string notLocked;
    const int locked = lockOutputName(hostName, &lock_, tell, &notLocked);
    if (locked == kDosLockTimedOut || locked == kDosLockNotRegular) {
        *why = "cannot be written: " + notLocked;
        return false;
    }
    DosFile* f = dosExists(hostName) ? dosReplace(hostName) : dosCreateNew(hostName);
    if (f == nullptr) {
        dosUnlockName(&lock_);
        *why = "cannot be created";
        return false;
    }
    file_.reset(f);
    if (ownThread) {
        // Where the system starts no thread, the bytes go from this one.
        writing_ = startThread([this] {
            Bytes piece;
            while (pipe_.take(piece)) {
                if (!writeFailed_ && dosWriteBytes(file_.get(), piece.view().data(), piece.size()) != 0) {
                    writeFailed_ = true;
                }
                pipe_.giveBack(std::move(piece));
            }
        });
    }
    // The header, written again once the directory's place is known.
    put(std::string(kHelpHeaderSize, '\0'));
    return true;
}

void HelpFileSystem::put(std::string_view bytes) {
    if (file_ == nullptr) return;
    written_ += bytes.size();
    if (!writing_.joinable()) {
        if (dosWriteBytes(file_.get(), bytes.data(), bytes.size()) != 0) failed_ = true;
        return;
    }
    while (!bytes.empty()) {
        Bytes& piece = pipe_.piece();
        const std::size_t n = std::min(bytes.size(), Pipe::kPieceBytes - piece.size());
        piece.bytes(bytes.substr(0, n));
        bytes.remove_prefix(n);
        if (pipe_.full()) pipe_.send();
    }
}

void HelpFileSystem::endWriting() {
    if (!writing_.joinable()) return;
    if (!pipe_.piece().empty()) pipe_.send();
    pipe_.close();
    writing_.join();
    if (writeFailed_) failed_ = true;
}

void HelpFileSystem::fileHeader(std::uint32_t used, unsigned flags) {
    Bytes h;
    h.u32(used + kFileHeaderSize);  // reserved: no slack, as the viewer reads that far
    h.u32(used);
    h.u8(flags);
    put(h.view());
}

void HelpFileSystem::beginStreamed(std::string name) {
    streamedHeader_ = written_;
    files_.emplace_back(std::move(name), static_cast<std::uint32_t>(written_));
    put(std::string(kFileHeaderSize, '\0'));
    streamedUsed_ = 0;
}

void HelpFileSystem::write(std::string_view bytes) {
    put(bytes);
    streamedUsed_ += bytes.size();
}

void HelpFileSystem::patchStreamed(std::uint64_t at, unsigned char byte) {
    patches_.push_back({streamedHeader_ + kFileHeaderSize + at, byte});
}

void HelpFileSystem::endStreamed() {
    Bytes h;
    h.u32(static_cast<std::uint32_t>(streamedUsed_ + kFileHeaderSize));
    h.u32(static_cast<std::uint32_t>(streamedUsed_));
    h.u8(0);
    for (std::size_t i = 0; i < h.size(); ++i) {
        patches_.push_back({streamedHeader_ + i, static_cast<unsigned char>(h.view()[i])});
    }
}

void HelpFileSystem::add(std::string name, std::string_view bytes) {
    files_.emplace_back(std::move(name), static_cast<std::uint32_t>(written_));
    fileHeader(static_cast<std::uint32_t>(bytes.size()), 0);
    put(bytes);
}

bool HelpFileSystem::close(std::string* why) {
    if (file_ == nullptr) {
        *why = "was not opened";
        return false;
    }
    std::sort(files_.begin(), files_.end());
    BTreeBuilder dir(kDirectoryShape);
    for (const auto& [name, at] : files_) {
        Bytes leaf;
        leaf.zstring(name);
        leaf.u32(at);
        Bytes key;
        key.zstring(name);
        dir.add(leaf.view(), key.view());
    }
    const std::string tree = dir.finish();
    const std::uint64_t dirAt = written_;
    fileHeader(static_cast<std::uint32_t>(tree.size()), kDirectoryFlags);
    put(tree);
    endWriting();

    Bytes head;
    head.u32(kHelpMagic);
    head.u32(static_cast<std::uint32_t>(dirAt));
    head.u32(0xFFFFFFFF);  // no free list: the files lie back to back
    head.u32(static_cast<std::uint32_t>(written_));
    for (std::size_t i = 0; i < head.size(); ++i) patches_.push_back({i, static_cast<unsigned char>(head.view()[i])});

    // The patches in file order, each run of adjacent bytes in one write.
    std::stable_sort(patches_.begin(), patches_.end(), [](const Patch& a, const Patch& b) { return a.at < b.at; });
    std::string run;
    for (std::size_t i = 0; i < patches_.size();) {
        const std::uint64_t from = patches_[i].at;
        run.clear();
        std::size_t j = i;
        while (j < patches_.size() && patches_[j].at <= from + run.size()) {
            if (patches_[j].at == from + run.size()) {
                run.push_back(static_cast<char>(patches_[j].byte));
            } else {
                run[patches_[j].at - from] = static_cast<char>(patches_[j].byte);  // set again: the last value holds
            }
            ++j;
        }
        if (dosWriteAt(file_.get(), from, run.data(), run.size()) != 0) failed_ = true;
        i = j;
    }
    patches_.clear();

    const int rc = failed_ ? 1 : dosClose(file_.release());
    if (failed_) abandon();
    dosUnlockName(&lock_);
    if (rc == kDosNameTaken) {
        *why = "was created by another program meanwhile";
        return false;
    }
    if (rc != 0 || failed_) {
        *why = "could not be written";
        return false;
    }
    return true;
}

void HelpFileSystem::abandon() {
    if (writing_.joinable()) {
        pipe_.stop();
        pipe_.close();
        writing_.join();
    }
    if (file_ != nullptr) {
        dosAbandon(file_.release());
        dosUnlockName(&lock_);
    }
}

}  // namespace helpc
