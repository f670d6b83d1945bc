#include "pictures/pictures.hpp"

#include "common/outputlock.hpp"
#include "common/utils.hpp"
#include "pictures/bmp.hpp"
#include "pictures/bmpread.hpp"
#include "pictures/decode.hpp"
#include "pictures/resample.hpp"
#include "pictures/source.hpp"
#include "platform/ascii.hpp"
#include "platform/hash.hpp"
#include "platform/dosfile.hpp"
#include "platform/dosread.hpp"

namespace {

constexpr std::size_t kStemMost = 4;   // characters of the source's name in a bitmap's name
constexpr std::size_t kHashDigits = 4;  // the rest of the eight, from the hash
constexpr std::string_view kNoStem = "PIC";  // the stem of a data: URL, or of a name of no letter or digit
constexpr unsigned kNameAttempts = 64;   // names tried for one source before it is given up

// The hash of a source's identity and the number of the name tried.
std::uint64_t hashOf(std::string_view s, unsigned salt) {
    const char saltBytes[4] = {static_cast<char>(salt), static_cast<char>(salt >> 8), static_cast<char>(salt >> 16),
                               static_cast<char>(salt >> 24)};
    return fnv1a64(std::string_view(saltBytes, sizeof saltBytes), fnv1a64(s));
}

// What tells one conversion from another: the source, the size, the colours.
std::string identityOf(const std::string& source, const PictureRequest& r, PictureColours colours) {
    return source + '\n' + std::to_string(r.width) + 'x' + std::to_string(r.height) + '\n' + std::to_string(static_cast<int>(colours));
}

// Writes the bitmap in one step (a reader sees the old file or the new one),
// taking turns with other runs that write the same name; a lock not taken
// gives its reason.
bool writeBitmap(const std::string& dosName, const std::string& bytes, const PictureOptions& options, std::string* why) {
    // Where a run's other outputs may go: never through a link that another
    // user may have planted, nor in place of what is no regular file.
    std::string link;
    std::string target;
    if (dosPlantedLink(dosName, &link, &target) || (dosExists(dosName) && !dosIsRegular(dosName)) ||
        dosLockBlocked(dosName))
        return false;
    DosNameLock lock;
    if (lockOutputName(dosName, &lock, options.lockWaiting, why) != 0) return false;
    for (int tries = 0; tries < 2; ++tries) {
        const bool exists = dosExists(dosName);
        DosFilePtr f(exists ? dosReplace(dosName) : dosCreateNew(dosName));
        if (!f) return false;
        if (dosWriteBytes(f.get(), bytes) != 0) return false;
        const int rc = dosClose(f.release());
        if (rc == 0) return true;
        if (rc != kDosNameTaken) return false;  // made meanwhile by a run without the lock: replaced next
    }
    return false;
}

// A file name that a picture reference of the RTF holds as it stands: a
// DOS name of one to eight letters, digits, "_", "-" or "~", and ".bmp".
bool isDosBitmapName(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot > 8 || dot == std::string_view::npos) return false;
    for (char c : name.substr(0, dot)) {
        if (!isAsciiAlnum(c) && c != '_' && c != '-' && c != '~') return false;
    }
    const std::string_view ext = name.substr(dot + 1);
    return equalsIgnoringCase(ext, "bmp");
}

BitmapName ownName(std::string_view name) {
    BitmapName own;
    for (char c : name) own.push(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return own;
}

// A Windows bitmap that the help compiler stores as it stands, of a DOS
// name and shown at its own size, needs no conversion.
bool keptAsItStands(const PictureSource& s, const PictureRequest& r, PictureResult& result) {
    if (s.dataUrl || !isDosBitmapName(s.name)) return false;
    BmpSize size;
    if (!helpCompilerBitmap(s.bytes, &size)) return false;
    const PictureSize shown = shownSize(size.width, size.height, r.width, r.height);
    if (shown.width != size.width || shown.height != size.height) return false;
    result.width = size.width;
    result.height = size.height;
    return true;
}

}  // namespace

std::string pictureWarning(const PictureResult& result, std::string_view address) {
    std::string w = pictureFaultWords(result.fault);
    w += pictureShownName(address);
    if (!result.detail.empty()) w += " (" + result.detail + ")";
    return w;
}

Bitmap makeBitmap(std::string_view bytes, std::uint32_t width, std::uint32_t height, PictureColours colours) {
    Bitmap b;
    Decoded d = decodePicture(bytes, DecodeWish{width, height});
    if (d.fault != PictureFault::None) {
        b.result.fault = d.fault;
        b.result.detail = std::move(d.detail);
        return b;
    }
    flattenOnWhite(d.raster);
    const PictureSize size = shownSize(d.raster.width, d.raster.height, width, height);
    std::string why;
    if (!pictureSizeAllowed(size.width, size.height, &why)) {
        b.result.fault = PictureFault::TooLarge;
        b.result.detail = "shown at " + why;
        return b;
    }
    IndexedPicture picture;
    if (!resample(d.raster, size) || !quantise(d.raster, colours, picture)) {
        b.result.fault = PictureFault::TooLarge;
        b.result.detail = "no memory for it";
        return b;
    }
    d.raster = Raster{};
    b.result.width = picture.width;
    b.result.height = picture.height;
    b.bytes = bmpFile(picture);
    return b;
}

BitmapName bitmapName(std::string_view stem, std::string_view identity, unsigned attempt) {
    BitmapName name;
    for (char c : stem) {
        if (name.size() == kStemMost) break;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name.push(c);
    }
    if (name.empty()) name.append(kNoStem);
    constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uint64_t h = hashOf(identity, attempt);
    for (std::size_t i = 0; i < kHashDigits; ++i, h /= 36) name.push(kDigits[h % 36]);
    name.append(".BMP");
    return name;
}

// What the set knows of one source at one size: its conversion, the
// bitmap's bytes until they are written, and its name.
struct PictureSet::Entry {
    std::string identity;
    std::string stem;
    BitmapName own;          // a bitmap used as it stands: its own name
    std::string sourceFile;  // and its host file
    PictureResult result;
    std::string bytes;  // the bitmap, until it is written
    std::string key;    // the mark that translate gave, with namesInOrder
    bool done = false;  // converted, or failed
    bool named = false;
};

PictureSet::PictureSet(PictureOptions options) : options_(std::move(options)) {}
PictureSet::~PictureSet() = default;

PictureResult PictureSet::convert(const PictureRequest& request) {
    const std::shared_ptr<Entry> entry = entryFor(request);
    std::lock_guard<std::mutex> hold(mutex_);
    return entry->result;
}

PictureResult PictureSet::translate(const PictureRequest& request, std::string& key) {
    const std::shared_ptr<Entry> entry = entryFor(request);
    std::lock_guard<std::mutex> hold(mutex_);
    key.clear();
    if (entry->result.fault != PictureFault::None) return entry->result;
    if (!options_.namesInOrder) {
        key = std::string(entry->result.name.view());
    } else {
        if (entry->key.empty()) entry->key = "#" + std::to_string(keys_.size() + 1);
        key = entry->key;
    }
    keys_.emplace(key, entry);
    return entry->result;
}

std::optional<PictureResult> PictureSet::translated(std::string_view key) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto at = keys_.find(std::string(key));
    if (at == keys_.end()) return std::nullopt;
    PictureResult r = at->second->result;
    if (r.fault == PictureFault::None && r.name.empty()) {
        r.fault = PictureFault::NotWritten;
        r.detail = "no name given";
    }
    return r;
}

void PictureSet::nameInOrder(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            const auto at = keys_.find(key);
            if (at == keys_.end()) continue;
            entry = at->second;
        }
        name(*entry);
    }
}

std::vector<BitmapName> PictureSet::bitmaps() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return written_;
}

std::size_t PictureSet::converted() const {
    std::lock_guard<std::mutex> hold(mutex_);
    std::size_t n = 0;
    for (const auto& [identity, entry] : entries_)
        if (entry->done && entry->result.fault == PictureFault::None) ++n;
    return n;
}

// The entry of the request's source, converted: by this call, or by the
// call before it (on another thread, this one waits). A source that cannot
// be read is not remembered: a file may appear later in the run.
std::shared_ptr<PictureSet::Entry> PictureSet::entryFor(const PictureRequest& request) {
    PictureSource source = locatePictureSource(request.page, request.address);
    if (source.fault != PictureFault::None) {
        auto failed = std::make_shared<Entry>();
        failed->result.fault = source.fault;
        failed->done = true;
        return failed;
    }
    const std::string identity = identityOf(source.identity, request, options_.colours);
    std::shared_ptr<Entry> entry;
    {
        std::unique_lock<std::mutex> hold(mutex_);
        const auto known = entries_.find(identity);
        if (known != entries_.end()) {
            entry = known->second;
            done_.wait(hold, [&entry] { return entry->done; });
            return entry;
        }
        entry = std::make_shared<Entry>();
        entry->identity = identity;
        entry->stem = source.stem;
        entries_.emplace(identity, entry);
    }
    readPictureBytes(source);
    PictureResult result;
    if (source.fault != PictureFault::None) {
        result.fault = source.fault;
        result.detail = std::move(source.detail);
    } else if (keptAsItStands(source, request, result)) {
        entry->own = ownName(source.name);
        entry->sourceFile = source.identity;
        entry->bytes = std::move(source.bytes);
    } else {
        Bitmap bitmap = makeBitmap(source.bytes, request.width, request.height, options_.colours);
        source.bytes = std::string();
        result = std::move(bitmap.result);
        entry->bytes = std::move(bitmap.bytes);
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        entry->result = std::move(result);
        if (source.fault != PictureFault::None) entries_.erase(identity);
    }
    if (!options_.namesInOrder) name(*entry);
    {
        std::lock_guard<std::mutex> hold(mutex_);
        entry->done = true;
    }
    done_.notify_all();
    return entry;
}

// Gives the converted picture its name, once, and writes its bitmap: its
// own name where it is used as it stands and the name is free (no other
// source of the run took it, and no other file of the folder has it), else
// the first free name of its stem and hash.
void PictureSet::name(Entry& entry) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (entry.named || entry.result.fault != PictureFault::None) {
            entry.named = true;
            return;
        }
    }
    bool inPlace = false;  // the bitmap used as it stands is the folder's file already
    bool ownFree = !entry.own.empty();
    if (ownFree) {
        const std::string target = options_.folder + std::string(entry.own.view());
        inPlace = dosSameFile(target, entry.sourceFile);
        if (!inPlace && dosExists(target)) {
            std::string there;
            inPlace = dosReadHostFile(dosHostName(target), kPictureMostFileBytes, there) == DosReadStatus::Read &&
                      there == entry.bytes;
            ownFree = inPlace;
        }
    }
    BitmapName chosen;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (ownFree) {
            auto [owner, fresh] = nameOwner_.emplace(std::string(entry.own.view()), entry.identity);
            if (fresh || owner->second == entry.identity) chosen = entry.own;
        }
        for (unsigned attempt = 0; chosen.empty(); ++attempt) {
            if (attempt == kNameAttempts) {
                entry.result.fault = PictureFault::NotWritten;
                entry.result.detail = "no free name";
                entry.named = true;
                entry.bytes = std::string();
                return;
            }
            const BitmapName name = bitmapName(entry.stem, entry.identity, attempt);
            auto [owner, fresh] = nameOwner_.emplace(std::string(name.view()), entry.identity);
            if (fresh || owner->second == entry.identity) chosen = name;
        }
    }
    const std::string target = options_.folder + std::string(chosen.view());
    std::string notLocked;
    const bool written = (inPlace && chosen == entry.own.view()) || writeBitmap(target, entry.bytes, options_, &notLocked);
    std::lock_guard<std::mutex> hold(mutex_);
    entry.bytes = std::string();
    entry.named = true;
    if (!written) {
        entry.result.fault = PictureFault::NotWritten;
        entry.result.detail = notLocked.empty() ? target : notLocked;
        return;
    }
    entry.result.name = chosen;
    written_.push_back(chosen);
}
