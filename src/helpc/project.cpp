#include "helpc/project.hpp"

#include <cstdint>
#include <set>

#include "platform/ascii.hpp"
#include "platform/dosdir.hpp"
#include "platform/dosfile.hpp"

namespace helpc {
namespace {

// ---------------------------------------------------------------------------
// The sections and options that the 1992 compiler knows.

enum class Section {
    Options,    // the compiler's options
    Files,      // the RTF files, one a line
    BuildTags,  // the tags of BUILD, which is not supported
    Config,     // macros run when the help file opens
    Bitmaps,    // pictures found before the bitmap folders are searched
    Map,        // context strings and the numbers programs ask for them by
    Alias,      // context strings that stand for others
    Windows,    // the main window and the secondary ones
    Baggage,    // files stored in the help file as they are: not supported
    Unknown,    // a section the compiler does not know
};

struct SectionRow {
    Section section;
    std::string_view name;
};
constexpr SectionRow kSections[] = {
    {Section::Options, "OPTIONS"}, {Section::Files, "FILES"},     {Section::BuildTags, "BUILDTAGS"},
    {Section::Config, "CONFIG"},   {Section::Bitmaps, "BITMAPS"}, {Section::Map, "MAP"},
    {Section::Alias, "ALIAS"},     {Section::Windows, "WINDOWS"}, {Section::Baggage, "BAGGAGE"},
};

enum class OptionKind {
    Title,        // TITLE: the help window's title
    Copyright,    // COPYRIGHT: the notice of the About box
    Contents,     // CONTENTS: the contents topic
    Compress,     // COMPRESS: LZ77 blocks or none
    Root,         // ROOT: the folders of the RTF files
    BmRoot,       // BMROOT: the folders of the pictures
    Silent,       // an option that means nothing for the help file
    Unsupported,  // an option that changes the help file, which topichc does not do
};

struct OptionRow {
    std::string_view name;
    OptionKind kind;
};
constexpr OptionRow kOptions[] = {
    {"BMROOT", OptionKind::BmRoot},         {"BUILD", OptionKind::Unsupported},
    {"COMPRESS", OptionKind::Compress},     {"CONTENTS", OptionKind::Contents},
    {"COPYRIGHT", OptionKind::Copyright},   {"ERRORLOG", OptionKind::Silent},
    {"FORCEFONT", OptionKind::Unsupported}, {"ICON", OptionKind::Unsupported},
    {"LANGUAGE", OptionKind::Unsupported},  {"MAPFONTSIZE", OptionKind::Unsupported},
    {"MULTIKEY", OptionKind::Unsupported},  {"OLDKEYPHRASE", OptionKind::Silent},
    {"OPTCDROM", OptionKind::Silent},       {"REPORT", OptionKind::Silent},
    {"ROOT", OptionKind::Root},             {"TITLE", OptionKind::Title},
    {"WARNING", OptionKind::Silent},
};

// The values of COMPRESS: HIGH and MEDIUM add phrase compression in the
// 1992 compiler, which a help file does without; LZ77 stays.
struct CompressRow {
    std::string_view value;
    bool compress;
};
constexpr CompressRow kCompressValues[] = {
    {"TRUE", true},   {"ON", true},  {"YES", true}, {"HIGH", true}, {"MEDIUM", true},
    {"1", true},      {"FALSE", false}, {"OFF", false}, {"NO", false}, {"0", false},
};

// The limits of a [WINDOWS] entry, as the window record holds them.
constexpr std::size_t kWindowNameMost = 8;
constexpr std::size_t kCaptionMost = 50;
constexpr unsigned kScreenMost = 1023;  // the viewer's virtual screen
// Headers that include headers: a cycle ends here.
constexpr int kIncludeDepthMost = 16;

// ---------------------------------------------------------------------------
// Text helpers.

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The text up to a ";" that starts a comment behind a name: one that
// follows a blank. A name may hold a ";" of its own (topicc writes one
// that begins with it behind ".\\").
std::string_view beforeComment(std::string_view s) {
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == ';' && isBlank(s[i - 1])) return trim(s.substr(0, i));
    }
    return trim(s);
}

// Splits at the separator where it stands outside quotes and parentheses.
std::vector<std::string_view> splitOutside(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    int depth = 0;
    bool quoted = false;
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (c == separator && depth == 0) {
            parts.push_back(trim(s.substr(from, i - from)));
            from = i + 1;
        }
    }
    parts.push_back(trim(s.substr(from)));
    return parts;
}

// A line "name = value", each side without its blanks.
struct Assignment {
    std::string_view name;
    std::string_view value;
};
bool splitAssignment(std::string_view line, Assignment& out) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    out.name = trim(line.substr(0, equals));
    out.value = trim(line.substr(equals + 1));
    return true;
}

// The lines of a text, each with its number (from 1) and without its line
// end (LF, or CR LF) and the blanks around it.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
    unsigned number = 0;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        each(++number, trim(text.substr(from, end - from)));
        from = end + 1;
    }
}

// A number as C writes it: decimal, or hexadecimal behind 0x; a suffix of
// U and L letters, and parentheses around it, as a header's #define has them.
bool parseNumber(std::string_view s, std::uint32_t& value) {
    s = trim(s);
    while (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = trim(s.substr(1, s.size() - 2));
    while (!s.empty() && (s.back() == 'L' || s.back() == 'l' || s.back() == 'U' || s.back() == 'u')) s.remove_suffix(1);
    unsigned base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        if (digit >= base) return false;
        v = v * base + digit;
        if (v > 0xFFFFFFFFu) return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

// ---------------------------------------------------------------------------
// Names on the host.

std::string dosForm(std::string_view name) {
    std::string s(name);
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    return s;
}

// A name that does not depend on the folder it is read from: a leading
// backslash, after a drive letter or not.
bool isRooted(std::string_view dosName) {
    if (dosName.size() >= 2 && dosName[1] == ':') dosName.remove_prefix(2);
    return !dosName.empty() && dosName[0] == '\\';
}

// The folder of a DOS file name, with its backslash; empty for the current one.
std::string folderOf(std::string_view dosName) {
    const std::size_t slash = dosName.rfind('\\');
    if (slash != std::string_view::npos) return std::string(dosName.substr(0, slash + 1));
    if (dosName.size() >= 2 && dosName[1] == ':') return std::string(dosName.substr(0, 2));
    return {};
}

// The name read from the folder; its "." parts (the folder itself) left out.
std::string joinDos(std::string_view folder, std::string_view name) {
    std::string joined = dosForm(name);
    if (!folder.empty() && !isRooted(joined)) {
        std::string inFolder(folder);
        if (inFolder.back() != '\\' && inFolder.back() != ':') inFolder += '\\';
        joined = inFolder + joined;
    }
    for (std::size_t at; (at = joined.find("\\.\\")) != std::string::npos;) joined.erase(at, 2);
    if (joined.size() > 2 && joined.compare(joined.size() - 2, 2, "\\.") == 0) joined.resize(joined.size() - 2);
    while (joined.size() > 2 && joined.compare(0, 2, ".\\") == 0) joined.erase(0, 2);
    if (joined.size() > 1 && joined.back() == '\\') joined.pop_back();
    return joined;
}

// The host name of a folder given as a DOS name; "." for the current one.
std::string hostFolder(std::string_view dosFolder) {
    const std::string joined = joinDos(dosFolder, ".");
    return dosFindHostName(joined == "." || joined.empty() ? "." : joined, nullptr);
}

// The host name of the name in the first folder that holds it; empty when none does.
std::string findIn(std::string_view name, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        std::string found = dosFindHostName(joinDos(folder, name), nullptr);
        if (!found.empty() && dosIsRegular(found)) return found;
    }
    return {};
}

// ---------------------------------------------------------------------------
// The reader.

struct Line {
    Section section;
    unsigned number;
    std::string_view text;  // trimmed, not empty, no comment line
};

class ProjectReader {
public:
    ProjectReader(std::string_view projectFile, ProjectFiles& out, Messages& messages)
        : out_(out), messages_(messages), dosName_(dosForm(projectFile)), folder_(folderOf(dosName_)) {
        out_.project.projectFile = std::string(projectFile);
        place_.file = std::string(projectFile);
    }

    void read(std::string_view text);

private:
    void warning(unsigned line, std::string_view message) { messages_.warning(at(line), message); }
    void error(unsigned line, std::string_view message) { messages_.error(at(line), message); }
    const Place& at(unsigned line) {
        place_.line = line;
        return place_;
    }

    std::vector<Line> splitLines(std::string_view text);
    bool assignment(const Line& line, std::string_view what, Assignment& a);
    void option(const Line& line);
    void folders(const Line& line, std::string_view value, std::vector<std::string>& into);
    void file(const Line& line);
    void bitmap(const Line& line);
    void mapLine(const Line& line);
    void mapText(std::string_view fileName, std::string_view folder, std::string_view text, int depth);
    bool mapEntry(std::string_view context, std::string_view number, unsigned line);
    void include(std::string_view target, std::string_view folder, unsigned line, int depth);
    void alias(const Line& line);
    void window(const Line& line);

    ProjectFiles& out_;
    Messages& messages_;
    Place place_;
    const std::string dosName_;
    const std::string folder_;          // the project's folder, as a DOS name
    std::vector<std::string> roots_;    // ROOT, as DOS names
    std::vector<std::string> bmroots_;  // BMROOT, as DOS names
    std::vector<std::string> fileFolders_;
    std::set<DosFileId> listed_;  // the files of [FILES] so far: a manual lists hundreds
};

// The lines of every section, each without its line end (LF, or CR LF) and
// its blanks; comment lines and empty lines are left out.
std::vector<Line> ProjectReader::splitLines(std::string_view text) {
    std::vector<Line> lines;
    Section section = Section::Unknown;
    bool inSection = false;
    forEachLine(text, [&](unsigned number, std::string_view line) {
        if (line.empty() || line[0] == ';') return;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            const std::string_view name = trim(line.substr(1, close == std::string_view::npos ? close : close - 1));
            inSection = true;
            section = Section::Unknown;
            for (const SectionRow& row : kSections) {
                if (equalsIgnoringCase(name, row.name)) section = row.section;
            }
            if (close == std::string_view::npos) error(number, "section name without \"]\"");
            // [BUILDTAGS] needs no word: without BUILD, which is not
            // supported, every topic is compiled.
            if (section == Section::Unknown) {
                warning(number, "unknown section [" + std::string(name) + "]: its lines are ignored");
            } else if (section == Section::Baggage) {
                warning(number, "[BAGGAGE] is not supported: its files are left out");
            }
            return;
        }
        if (!inSection) {
            error(number, "line outside a section: ignored");
            return;
        }
        lines.push_back(Line{section, number, line});
    });
    return lines;
}

void ProjectReader::read(std::string_view text) {
    const std::vector<Line> lines = splitLines(text);
    // The options first, wherever they stand: ROOT and BMROOT say where the
    // names of the other sections are found.
    for (const Line& line : lines) {
        if (line.section == Section::Options) option(line);
    }
    HelpProject& project = out_.project;
    fileFolders_ = roots_.empty() ? std::vector<std::string>{folder_} : roots_;
    project.bitmapFolders.clear();
    for (const std::string& folder : !bmroots_.empty() ? bmroots_ : fileFolders_) {
        std::string host = hostFolder(folder);
        if (!host.empty()) project.bitmapFolders.push_back(host);
    }
    for (const Line& line : lines) {
        switch (line.section) {
            case Section::Files: file(line); break;
            case Section::Bitmaps: bitmap(line); break;
            case Section::Map: mapLine(line); break;
            case Section::Alias: alias(line); break;
            case Section::Windows: window(line); break;
            case Section::Config: project.config.push_back(Macro{std::string(line.text), at(line.number)}); break;
            case Section::Options:
            case Section::BuildTags:
            case Section::Baggage:
            case Section::Unknown: break;
        }
    }
}

// A line "name = value"; one without "=" is an error, and left out.
bool ProjectReader::assignment(const Line& line, std::string_view what, Assignment& a) {
    if (splitAssignment(line.text, a)) return true;
    error(line.number, std::string(what) + " without \"=\": ignored");
    return false;
}

void ProjectReader::option(const Line& line) {
    Assignment a;
    if (!assignment(line, "option", a)) return;
    const std::string_view name = a.name;
    const std::string_view value = a.value;
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptions) {
        if (equalsIgnoringCase(name, r.name)) row = &r;
    }
    if (row == nullptr) {
        warning(line.number, "unknown option " + std::string(name) + ": ignored");
        return;
    }
    HelpProject& project = out_.project;
    switch (row->kind) {
        case OptionKind::Title: project.title = std::string(value); break;
        case OptionKind::Copyright: project.copyright = std::string(value); break;
        case OptionKind::Contents:
            project.contents = std::string(value);
            project.contentsPlace = at(line.number);
            break;
        case OptionKind::Compress: {
            for (const CompressRow& c : kCompressValues) {
                if (equalsIgnoringCase(value, c.value)) {
                    project.compress = c.compress;
                    return;
                }
            }
            error(line.number, "COMPRESS takes TRUE, ON, YES, HIGH, MEDIUM, 1, FALSE, OFF, NO or 0: ignored");
            break;
        }
        case OptionKind::Root: folders(line, value, roots_); break;
        case OptionKind::BmRoot: folders(line, value, bmroots_); break;
        case OptionKind::Silent: break;
        case OptionKind::Unsupported:
            warning(line.number, "option " + std::string(row->name) + " is not supported: ignored");
            break;
    }
}

// ROOT and BMROOT: folders separated by commas or semicolons, each read
// from the project's folder.
void ProjectReader::folders(const Line& line, std::string_view value, std::vector<std::string>& into) {
    into.clear();
    std::size_t from = 0;
    while (from <= value.size()) {
        std::size_t end = value.find_first_of(",;", from);
        if (end == std::string_view::npos) end = value.size();
        const std::string_view folder = trim(value.substr(from, end - from));
        from = end + 1;
        if (folder.empty()) continue;
        const std::string host = hostFolder(joinDos(folder_, folder));
        if (host.empty() || !dosIsDirectory(host)) {
            error(line.number, "folder not found: " + std::string(folder));
            continue;
        }
        into.push_back(host);
    }
}

void ProjectReader::file(const Line& line) {
    const std::string_view name = beforeComment(line.text);
    if (name.empty()) return;
    std::string found = findIn(name, fileFolders_);
    if (found.empty() && !isRooted(dosForm(name))) {
        // topicc lists an RTF file by the name it wrote it under, which is
        // read from the folder it ran in; that need not be the project's.
        found = findIn(name, {std::string()});
        if (!found.empty()) {
            warning(line.number, "file " + std::string(name) + " not beside the project: taken from the current folder");
        }
    }
    if (found.empty()) {
        error(line.number, "file not found: " + std::string(name));
        return;
    }
    DosFileId id;
    if (dosFileId(found, &id) && !listed_.insert(id).second) {
        warning(line.number, "file listed twice: " + std::string(name));
        return;
    }
    out_.project.rtfFiles.push_back(found);
    out_.rtfNames.emplace_back(name);
}

void ProjectReader::bitmap(const Line& line) {
    const std::string_view name = beforeComment(line.text);
    if (name.empty()) return;
    std::string found = findIn(name, out_.project.bitmapFolders);
    if (found.empty()) {
        error(line.number, "bitmap not found: " + std::string(name));
        return;
    }
    out_.project.bitmapFiles.push_back(found);
}

// A [MAP] line of the project: "context number", "context=number",
// "#define context number" or "#include <file>".
void ProjectReader::mapLine(const Line& line) {
    std::string_view text = line.text;
    const std::size_t comment = text.find("//");
    if (comment != std::string_view::npos) text = trim(text.substr(0, comment));
    if (text.empty()) return;
    if (text.substr(0, 8) == "#include") {
        include(trim(text.substr(8)), folder_, line.number, 0);
        return;
    }
    if (text.substr(0, 7) == "#define") text = trim(text.substr(7));
    const std::size_t split = text.find_first_of(" \t=");
    if (split == std::string_view::npos) {
        error(line.number, "[MAP] line without a number: ignored");
        return;
    }
    std::string_view number = trim(text.substr(split));
    if (!number.empty() && number[0] == '=') number = trim(number.substr(1));
    if (!mapEntry(text.substr(0, split), number, line.number)) {
        error(line.number, "not a number: " + std::string(number));
    }
}

bool ProjectReader::mapEntry(std::string_view context, std::string_view number, unsigned line) {
    std::uint32_t value = 0;
    if (!parseNumber(number, value)) return false;
    for (const MapEntry& entry : out_.project.map) {
        if (entry.number == value) {
            warning(line, "map number " + std::string(trim(number)) + " given twice: ignored");
            return true;
        }
    }
    out_.project.map.push_back(MapEntry{std::string(context), value, at(line)});
    return true;
}

// A C header of the [MAP]: its "#define name number" lines are map lines,
// its "#include" lines include further headers; everything else a header
// holds (guards, declarations, comments) is passed over.
void ProjectReader::mapText(std::string_view fileName, std::string_view folder, std::string_view text, int depth) {
    const std::string saved = place_.file;
    forEachLine(text, [&](unsigned number, std::string_view line) {
        place_.file = std::string(fileName);
        if (line.substr(0, 8) == "#include") {
            include(trim(line.substr(8)), folder, number, depth);
            return;
        }
        if (line.substr(0, 7) != "#define") return;
        line = trim(line.substr(7));
        const std::size_t comment = line.find("//");
        if (comment != std::string_view::npos) line = trim(line.substr(0, comment));
        const std::size_t block = line.find("/*");
        if (block != std::string_view::npos) line = trim(line.substr(0, block));
        const std::size_t split = line.find_first_of(" \t");
        if (split == std::string_view::npos) return;  // a guard, no number
        mapEntry(line.substr(0, split), line.substr(split), number);
    });
    place_.file = saved;
}

void ProjectReader::include(std::string_view target, std::string_view folder, unsigned line, int depth) {
    if (target.size() >= 2 && ((target.front() == '<' && target.back() == '>') || (target.front() == '"' && target.back() == '"'))) {
        target = trim(target.substr(1, target.size() - 2));
    }
    if (target.empty()) {
        error(line, "#include without a file name");
        return;
    }
    if (depth >= kIncludeDepthMost) {
        error(line, "#include nested deeper than 16 files: ignored");
        return;
    }
    std::vector<std::string> folders{std::string(folder)};
    for (const std::string& root : fileFolders_) folders.push_back(root);
    const std::string found = findIn(target, folders);
    if (found.empty()) {
        error(line, "#include file not found: " + std::string(target));
        return;
    }
    DosFilePtr f(dosOpenHost(found, DosMode::Read));
    std::string text;
    if (f == nullptr || dosReadAll(f.get(), text) != 0) {
        error(line, "#include file not readable: " + std::string(target));
        return;
    }
    mapText(target, folderOf(dosForm(found)), text, depth + 1);
}

void ProjectReader::alias(const Line& line) {
    Assignment a;
    if (!assignment(line, "[ALIAS] line", a)) return;
    const std::string_view name = a.name;
    const std::string_view target = a.value;
    if (name.empty() || target.empty()) {
        error(line.number, "[ALIAS] line without a context string on either side: ignored");
        return;
    }
    for (const Alias& a : out_.project.aliases) {
        if (equalsIgnoringCase(a.name, name)) {
            warning(line.number, "alias " + std::string(name) + " given twice: ignored");
            return;
        }
    }
    out_.project.aliases.push_back(Alias{std::string(name), std::string(target), at(line.number)});
}

// A colour "(red, green, blue)", each 0 to 255.
bool parseColour(std::string_view text, Rgb& colour) {
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
    const std::vector<std::string_view> parts = splitOutside(text.substr(1, text.size() - 2), ',');
    if (parts.size() != 3) return false;
    std::uint32_t v[3];
    for (int i = 0; i < 3; ++i) {
        if (!parseNumber(parts[static_cast<std::size_t>(i)], v[i]) || v[i] > 255) return false;
    }
    colour = Rgb{static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[2])};
    return true;
}

// name = "caption", (x, y, width, height), maximize, (r, g, b), (r, g, b), on-top
// Every value may be left out, an empty one between commas included.
void ProjectReader::window(const Line& line) {
    Assignment a;
    if (!assignment(line, "[WINDOWS] line", a)) return;
    WindowDef w;
    w.place = at(line.number);
    const std::string_view name = a.name;
    if (name.empty() || name.size() > kWindowNameMost) {
        error(line.number, "window name of 1 to 8 characters expected: ignored");
        return;
    }
    for (const WindowDef& other : out_.project.windows) {
        if (equalsIgnoringCase(other.name, name)) {
            error(line.number, "window " + std::string(name) + " defined twice: ignored");
            return;
        }
    }
    const bool main = equalsIgnoringCase(name, "main");
    w.type = main ? "MAIN" : "SECONDARY";
    w.name = std::string(name);
    w.given = WindowDef::kType | WindowDef::kName;

    const std::vector<std::string_view> values = splitOutside(a.value, ',');
    constexpr std::size_t kValues = 6;
    if (values.size() > kValues) warning(line.number, "window definition with more than six values: the rest ignored");
    for (std::size_t i = 0; i < values.size() && i < kValues; ++i) {
        std::string_view v = values[i];
        if (v.empty()) continue;
        switch (i) {
            case 0: {  // the caption
                if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
                if (v.size() > kCaptionMost) {
                    error(line.number, "window caption longer than 50 characters: cut");
                    v = v.substr(0, kCaptionMost);
                }
                w.caption = std::string(v);
                w.given |= WindowDef::kCaption;
                break;
            }
            case 1: {  // the position and the size
                if (v.size() < 2 || v.front() != '(' || v.back() != ')') {
                    error(line.number, "window position not written \"(x, y, width, height)\": ignored");
                    break;
                }
                const std::vector<std::string_view> parts = splitOutside(v.substr(1, v.size() - 2), ',');
                constexpr std::uint16_t kBits[] = {WindowDef::kX, WindowDef::kY, WindowDef::kWidth,
                                                   WindowDef::kHeight};
                std::int16_t* fields[] = {&w.x, &w.y, &w.width, &w.height};
                if (parts.size() > 4) error(line.number, "window position with more than four values");
                for (std::size_t k = 0; k < parts.size() && k < 4; ++k) {
                    if (parts[k].empty()) continue;
                    std::uint32_t n = 0;
                    if (!parseNumber(parts[k], n) || n > kScreenMost) {
                        error(line.number, "window position value " + std::string(parts[k]) + " outside 0 to 1023: ignored");
                        continue;
                    }
                    *fields[k] = static_cast<std::int16_t>(n);
                    w.given |= kBits[k];
                }
                break;
            }
            case 2: {  // maximized or not
                std::uint32_t n = 0;
                if (!parseNumber(v, n) || n > 0xFFFF) {
                    error(line.number, "window size choice not a number: ignored");
                    break;
                }
                w.maximize = static_cast<std::uint16_t>(n);
                w.given |= WindowDef::kMaximize;
                break;
            }
            case 3:
            case 4: {  // the colours of the scrolling and the non-scrolling region
                Rgb colour;
                if (!parseColour(v, colour)) {
                    error(line.number, "window colour not written \"(red, green, blue)\" with values 0 to 255: ignored");
                    break;
                }
                if (i == 3) {
                    w.colour = colour;
                    w.given |= WindowDef::kColour;
                } else {
                    w.nonScrollColour = colour;
                    w.given |= WindowDef::kNonScrollColour;
                }
                break;
            }
            case 5: {  // on top of other windows
                std::uint32_t n = 0;
                if (!parseNumber(v, n)) {
                    error(line.number, "window on-top choice not a number: ignored");
                    break;
                }
                w.onTop = n != 0;
                w.given |= WindowDef::kOnTop;
                break;
            }
        }
    }
    out_.project.windows.push_back(std::move(w));
}

}  // namespace

void readProjectText(std::string_view projectFile, std::string_view text, ProjectFiles& out, Messages& messages) {
    ProjectReader(projectFile, out, messages).read(text);
}

bool readProject(std::string_view projectFile, ProjectFiles& out, Messages& messages) {
    const std::string host = dosFindHostName(dosForm(projectFile), nullptr);
    DosFilePtr f(host.empty() ? nullptr : dosOpenHost(host, DosMode::Read));
    Place place{std::string(projectFile), 0, {}};
    if (f == nullptr) {
        messages.error(place, "project file not found or not readable");
        return false;
    }
    std::string text;
    if (dosReadAll(f.get(), text) != 0) {
        messages.error(place, "read error on the project file");
        return false;
    }
    readProjectText(projectFile, text, out, messages);
    return true;
}

}  // namespace helpc
