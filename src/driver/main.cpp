#include "driver/main.hpp"

#include <memory>
#include <optional>

#include "codegen/codegen.hpp"
#include "common/utils.hpp"
#include "driver/frontend.hpp"
#include "driver/hpj.hpp"
#include "driver/manual.hpp"
#include "driver/outputs.hpp"
#include "parse/parser.hpp"
#include "scan/fileio.hpp"
#include "scan/scanner.hpp"
#include "settings/sizes.hpp"

namespace {

[[noreturn]] void tooLong(Diagnostics& diag) { diag.fileError("command-line value too long"); }

// A control character (a byte 0 to 31, or 127) would reach the project file
// as it stands: a line end there starts a line or a section of its own.
bool holdsControlCharacter(std::string_view value) {
    for (char c : value) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) return true;
    }
    return false;
}

template <std::size_t N>
void setValue(Text<N>& out, std::string_view value, Diagnostics& diag) {
    if (!out.assign(value)) tooLong(diag);
    if (holdsControlCharacter(value)) diag.fileError("command-line value holds a control character");
}

// A host file argument: "/" separates directories as "\" does.
template <std::size_t N>
void setFileValue(Text<N>& out, std::string_view value, Diagnostics& diag) {
    setValue(out, value, diag);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '/') out[i] = '\\';
    }
}

// -f: a path that ends in a backslash.
void setPath(Text<256>& path, std::string_view value, Diagnostics& diag) {
    setFileValue(path, value, diag);
    if ((path.empty() || path[path.size() - 1] != '\\') && !path.push('\\')) tooLong(diag);
}

// The long options: arguments that begin with "--", named up to an "=" that
// only an option with a value has, its value behind it.
enum class LongOption { Html5, Translation, NoUrls, Pictures, Colours, Help, Version };
struct LongOptionRow {
    LongOption option;
    const char* name;
    const char* valueName;  // in the help text; null: the option takes no value
    const char* help[2];    // its lines in the help text; the second may be null
};
constexpr LongOptionRow kLongOptions[] = {
    {LongOption::Html5, "html5", nullptr,
     {"read the HTML-file as a web browser reads it (any HTML,", "any character set) and convert what it shows."}},
    {LongOption::Translation, "translation", "file",
     {"write what --html5 converts, in the accepted HTML, into", "file and stop; implies --html5."}},
    {LongOption::NoUrls, "no-urls", nullptr,
     {"with --html5: a link to the web keeps its text alone, not", "its address behind it."}},
    {LongOption::Pictures, "pictures", nullptr,
     {"make the images pictures of the help file (as --html5", "and --manual always do)."}},
    {LongOption::Colours, "colours", "n",
     {"the pictures' colours: 256 (default), 16 (the VGA", "display's), 24 (true colour)."}},
    {LongOption::Help, "help", nullptr, {"print this text.", nullptr}},
    {LongOption::Version, "version", nullptr, {"print the version.", nullptr}},
};

// The option of an argument without its "--"; the help text for one that
// is unknown, or written without the value it takes or with one it does
// not take.
Request takeLongOption(std::string_view text, RunNames& run, Diagnostics& diag) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? "" : text.substr(equals + 1);
    for (const LongOptionRow& row : kLongOptions) {
        if (name != row.name) continue;
        if ((row.valueName != nullptr) != (equals != std::string_view::npos)) return Request::HelpText;
        switch (row.option) {
            case LongOption::Html5:
                run.html5 = true;
                return Request::Convert;
            case LongOption::Translation:
                if (value.empty()) return Request::HelpText;
                setValue(run.translation, value, diag);
                run.html5 = true;
                return Request::Convert;
            case LongOption::NoUrls:
                run.document.addresses = false;
                return Request::Convert;
            case LongOption::Pictures:
                run.pictures = true;
                return Request::Convert;
            case LongOption::Colours:
                return pictureColours(value, run.colours) ? Request::Convert : Request::HelpText;
            case LongOption::Help:
                return Request::LongHelp;
            case LongOption::Version:
                return Request::Version;
        }
    }
    return Request::HelpText;
}

// What an argument asks for where it stands alone or last: a help request
// (-?, and -h and -help in any case), --help or --version; Convert for an
// HTML file.
Request standingRequest(std::string_view arg) {
    if (arg == "-?" || equalsIgnoringCase(arg, "-h") || equalsIgnoringCase(arg, "-help")) return Request::HelpText;
    if (arg == "--help") return Request::LongHelp;
    if (arg == "--version") return Request::Version;
    return Request::Convert;
}

// Default output name: the file name up to its first dot, then the extension.
void defaultName(FileNameText& out, std::string_view fileName, std::string_view extension, Diagnostics& diag) {
    setValue(out, fileName, diag);
    std::size_t dot = out.view().find('.');
    if (dot == std::string_view::npos) {
        if (!out.push('.')) tooLong(diag);
    } else {
        out.truncate(dot + 1);
    }
    if (!out.append(extension)) tooLong(diag);
}

// A written file and a file that the run reads or writes besides, which
// must not be one file.
struct Clash {
    std::string_view written;
    std::string_view other;
    const char* message;
};

template <std::size_t N>
void refuseClashes(const Clash (&clashes)[N], Diagnostics& diag) {
    for (const Clash& c : clashes) {
        if (dosSameTarget(c.written, c.other)) diag.fileError(c.message);
    }
}

// The run writes the RTF file and then the project file; neither may be a
// file that the run reads, nor may they be one file, and neither may be
// written where another user could have led it.
void refuseOverwriting(const RunNames& run, Diagnostics& diag) {
    const Clash clashes[] = {
        {run.rtf, run.input, "RTF-file would overwrite the Inputfile"},
        {run.project, run.input, "HPJ-file would overwrite the Inputfile"},
        {run.project, run.rtf, "HPJ-file would overwrite the RTF-file"},
        {run.rtf, run.definitions, "RTF-file would overwrite the DEF-file"},
        {run.project, run.definitions, "HPJ-file would overwrite the DEF-file"},
    };
    refuseClashes(clashes, diag);
    refuseUnsafeOutput(run.rtf, diag);
    refuseUnsafeOutput(run.project, diag);
}

// A translation run writes the translation alone; it goes over none of the
// files that the run names, so that a mistyped name loses no work.
void refuseOverwritingByTranslation(const RunNames& run, Diagnostics& diag) {
    const Clash clashes[] = {
        {run.translation, run.input, "translation would overwrite the Inputfile"},
        {run.translation, run.rtf, "translation would overwrite the RTF-file"},
        {run.translation, run.project, "translation would overwrite the HPJ-file"},
    };
    refuseClashes(clashes, diag);
    refuseUnsafeOutput(run.translation, diag);
}

// The folder part of a DOS name, with its closing "\" (or "/", read as
// one); empty for a name in the current folder. The bitmaps of a run go
// beside its RTF file (or its translation).
std::string dosFolderOf(std::string_view dosName) {
    const std::size_t slash = dosName.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string() : std::string(dosName.substr(0, slash + 1));
}

// The summary's first lines: the time, the counts of warnings and errors.
void printCounts(const DosTime& start, const DosTime& end, Diagnostics& diag) {
    unsigned warningCount = 0;
    unsigned errorCount = 0;
    diag.value_of_WarningsErrors(&warningCount, &errorCount);
    diag.printFormat("\ntime in use : %.2f sec", diffTime(start, end));
    diag.printFormat("\nWarnings    : %u", warningCount);
    diag.printFormat("\nErrors      : %u", errorCount);
}

// The bytes of the document: the text handed in, or the HTML file's.
std::string_view documentBytes(const RunNames& run, const std::string_view* text, std::string& bytes,
                               Diagnostics& diag) {
    if (text != nullptr) return *text;
    bytes = readHtmlBytes(run.input, diag);
    return bytes;
}

// The summary's line of the pictures, in a run that made any.
void printPictures(const PictureSet& pictures, Diagnostics& diag) {
    const std::size_t bitmaps = pictures.bitmaps().size();
    if (bitmaps > 0) diag.printFormat("\nPictures    : %zu", bitmaps);
}

// The run that writes the translated document and ends: the document's
// bytes, the translation with its notes, the file, and a summary of its own.
// Its pictures' bitmaps go beside the translation, which names them, so
// that the translation converted with --pictures finds them there.
int writeTranslationRun(const RunNames& run, const std::string_view* text, Diagnostics& diag, Clock& clock,
                        const DosTime& start) {
    Html5Translation translation;
    PictureSet pictures(PictureOptions{run.colours, dosFolderOf(run.translation), false, lockWaitTeller(diag)});
    {
        std::string bytes;
        const std::string_view source = documentBytes(run, text, bytes, diag);
        refuseOverwritingByTranslation(run, diag);
        PagePictures shown(pictures, run.input);
        translation = translateDocument(source, run.input, run.document, diag, false, &shown);
    }
    writeTranslation(run.translation, translation.document, diag);
    printCounts(start, clock.now(), diag);
    diag.printFormat("\nInputfile   : %s", run.input.c_str());
    diag.printFormat("\nTranslation : %s", run.translation.c_str());
    printPictures(pictures, diag);
    diag.printFormat("\nName        : %s\n\n", run.document.name.c_str());
    return 0;
}

// Creates the project file, or lists the RTF file in the existing one, and
// the folder of the run's bitmaps where it made any. The new text replaces
// the file whole, in its folder; a file with other names (hard links) would
// keep its old text under them, and runs through the other names would each
// list their own files: it is left as it is.
void handleProjectFile(const RunNames& run, std::optional<std::string_view> bitmapFolder, Diagnostics& diag) {
    if (!dosExists(run.project)) {
        refuseUnwritableFolder(run.project, diag);
        create_HPJ_file(run.project, run.rtf, run.title, diag, bitmapFolder);
        return;
    }
    if (dosWriteProtected(run.project)) diag.fileError("found a write-protected HPJ-file");
    if (dosHasOtherNames(run.project)) {
        diag.fileError(std::string(run.project) + " has other names (hard links) that an update would not reach");
    }
    refuseUnwritableFolder(run.project, diag);
    insert_in_HPJ_file(run.project, run.rtf, diag, bitmapFolder);
}

// One conversion: everything the run reads and changes, made in the order
// the run needs it and gone when the run ends, whichever way it ends. The
// settings are read first and from then on only read; the output files are
// closed by the objects that own them.
class Conversion {
public:
    Conversion(const RunNames& run, Diagnostics& diag, const RunHost& host)
        : run_(run),
          diag_(diag),
          clock_(host.clock != nullptr ? *host.clock : hostClock()),
          pageOfManual_(host.manual.map != nullptr),
          sizes_(host.sizes != nullptr ? *host.sizes : initSizes(run.definitions, diag)),
          input_(diag),
          buffers_(host.pages),
          links_(run.document, diag, host.linkFileTest, host.manual),
          ownPictures_(host.pictures == nullptr && (run.html5 || run.pictures)
                           ? std::make_unique<PictureSet>(
                                 PictureOptions{run.colours, dosFolderOf(run.rtf), false, lockWaitTeller(diag)})
                           : nullptr),
          pictures_(host.pictures != nullptr ? host.pictures : ownPictures_.get()),
          codegen_(sizes_, links_, buffers_, diag, run.document, RunPictures{pictures_, run.input}),
          scanner_(input_, buffers_, diag),
          parser_(scanner_, codegen_, buffers_, diag, sizes_, run.document) {}

    // The line map of a translation goes with it.
    ~Conversion() {
        if (run_.html5) diag_.mapLines(nullptr);
    }

    int convert(const std::string_view* text, const DosTime& start) {
        if (run_.printSettings && !pageOfManual_) printSizes(sizes_, diag_);
        if (run_.html5) {
            openTranslation(text);
        } else if (text != nullptr) {
            input_.openText(*text);
        } else {
            input_.openInput(run_.input);
        }
        refuseOverwriting(run_, diag_);
        // Runs that write one RTF file take turns, so that the holder of
        // the lock may remove what a killed run left beside it.
        refuseUnwritableFolder(run_.rtf, diag_);
        lockOutput(run_.rtf, &rtfLock_, "Outputfile not create!", diag_);
        codegen_.openOutput(run_.rtf);
        parser_.beginParser();
        codegen_.closeOutput();
        dosUnlockName(&rtfLock_);
        input_.closeInput();
        if (pageOfManual_) return 0;

        std::optional<std::string_view> bitmapFolder;
        if (ownPictures_ != nullptr && !ownPictures_->bitmaps().empty()) bitmapFolder = dosFolderOf(run_.rtf);
        handleProjectFile(run_, bitmapFolder, diag_);

        printSummary(start, clock_.now());
        return 0;
    }

private:
    // The translator reads the front end's translation of the document,
    // and its reports name the lines of the HTML source. The document's
    // bytes go before the front end's work is done, and the translation
    // once the reader holds its copy: only the line map stays.
    void openTranslation(const std::string_view* text) {
        Html5Translation translation;
        {
            std::string bytes;
            const std::string_view source = documentBytes(run_, text, bytes, diag_);
            refuseOverwriting(run_, diag_);
            std::optional<PagePictures> shown;
            if (pictures_ != nullptr) shown.emplace(*pictures_, run_.input);
            translation = translateDocument(source, run_.input, run_.document, diag_, false, shown ? &*shown : nullptr);
        }
        sourceLines_ = std::move(translation.sourceLine);
        diag_.mapLines(&sourceLines_);
        input_.openText(translation.document);
    }

    void printSummary(const DosTime& start, const DosTime& end) {
        printCounts(start, end, diag_);
        diag_.printFormat("\nDEF-File    : %s", run_.definitions.c_str());
        diag_.printFormat("\nInputfile   : %s", run_.input.c_str());
        diag_.printFormat("\nRTF-File    : %s", run_.rtf.c_str());
        if (ownPictures_ != nullptr) printPictures(*ownPictures_, diag_);
        diag_.printFormat("\nProjekt-File: %s", run_.project.c_str());
        diag_.printFormat("\nPath        : %s", run_.document.path.c_str());
        diag_.printFormat("\nName        : %s\n\n", run_.document.name.c_str());
    }

    const RunNames& run_;
    Diagnostics& diag_;
    Clock& clock_;
    const bool pageOfManual_;
    const Sizes sizes_;
    InputFile input_;
    TextBuffers buffers_;
    Links links_;
    std::unique_ptr<PictureSet> ownPictures_;  // a run's of its own with pictures, not a manual's page
    PictureSet* pictures_;                     // the pictures its images show; none without
    DosNameLock rtfLock_;  // given up after the RTF file: a run that ends early leaves it as far as it got
    CodeGen codegen_;
    Scanner scanner_;
    Parser parser_;
    std::vector<unsigned> sourceLines_;  // html5: the source line of each line of the translation
};

}  // namespace

void check(FileNameText& fileName, Diagnostics& diag) {
    for (std::size_t i = fileName.size(); i > 0; --i) {
        const char c = fileName[i - 1];
        if (c == '.') return;
        if (c == '\\') break;
    }
    if (!fileName.append(".htm")) tooLong(diag);
}

void split(std::string_view fullName, Text<256>& pathOut, FileNameText& nameOut, Diagnostics& diag) {
    std::size_t slash = fullName.rfind('\\');
    std::size_t nameFrom = slash == std::string_view::npos ? 0 : slash + 1;
    setValue(pathOut, fullName.substr(0, nameFrom), diag);
    setValue(nameOut, fullName.substr(nameFrom), diag);
}

void creat_HPJ_Name(FileNameText& out, std::string_view fileName, Diagnostics& diag) {
    defaultName(out, fileName, "hpj", diag);
}

void creat_RTF_Name(FileNameText& out, std::string_view fileName, Diagnostics& diag) {
    defaultName(out, fileName, "rtf", diag);
}

int helpText(const char* programName, Diagnostics& diag) {
    static constexpr const char* kLines[] = {
        "HTML-File\tThe name of the HTML-file. If no extension is given,",
        "\t\tthe default one is htm.",
        "\noptions:",
        "-r[file]\tfile spezifies the name of the output RTF-file. The default",
        "\t\tname is the name of the HTML-file with the extension rtf.",
        "-p[file]\tfile spezifies the name of the output HPJ-file for the hc31",
        "\t\tcompiler. The default name is the name of the HTML-file with",
        "\t\tthe extension hpj.",
        "-d[file]\tfile spezifies the name of the definition-file. See the",
        "\t\tmanual for informations. The default name is sizes.def.",
        "-f\"[path]\"\tName of the path.",
        "-t\"[title]\"\tName of the title for the help-window.",
        "-s\t\tPrint the values from the definition-file.",
        "-a<column>\tmax. column in a table (default:100)",
    };
    static_assert(sizeof kLines / sizeof kLines[0] == 14, "fourteen lines behind the syntax");
    diag.printFormat("Syntax:\t%s [options] HTML-File\n\n", programName != nullptr ? programName : "topicc");
    for (const char* line : kLines) diag.printFormat("%s\n", line);
    return 1;
}

// The long options follow the help text, each in the column of the
// one-letter options' explanations (a long name on a line of its own).
int longHelpText(const char* programName, Diagnostics& diag) {
    helpText(programName, diag);
    diag.print("\nlong options:\n");
    for (const LongOptionRow& row : kLongOptions) {
        std::string option = std::string("--") + row.name;
        if (row.valueName != nullptr) option += std::string("=") + row.valueName;
        const char* gap = option.size() < 8 ? "\t\t" : option.size() < 16 ? "\t" : "\n\t\t";
        diag.printFormat("%s%s%s\n", option.c_str(), gap, row.help[0]);
        if (row.help[1] != nullptr) diag.printFormat("\t\t%s\n", row.help[1]);
    }
    printManualHelp(diag);
    return 0;
}

void nameRun(std::string_view htmlFile, RunNames& run, Diagnostics& diag) {
    setFileValue(run.input, htmlFile, diag);
    check(run.input, diag);
    split(run.input, run.document.path, run.document.name, diag);
    creat_HPJ_Name(run.project, run.document.name, diag);
    creat_RTF_Name(run.rtf, run.document.name, diag);
}

// options -> { -a<number> | -d<file> | -f <path> | -p<file> | -r<file> | -s | -t <title>
//             | --html5 | --translation=<file> | --no-urls | --pictures | --colours=<n> | --help | --version } HTML-file
// An argument that begins with "--" is a long option; else only its second
// character names its option.
Request processOptions(int argc, char** argv, RunNames& run, Diagnostics& diag) {
    for (int i = 1; i < argc - 1; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' && arg[1] == '-') {
            const Request request = takeLongOption(arg + 2, run, diag);
            if (request != Request::Convert) return request;
            continue;
        }
        const char option = arg[0] == '\0' ? '\0' : arg[1];
        const char* rest = option == '\0' ? "" : arg + 2;
        switch (option) {
            case 'a':
                run.document.SpaltenMax = columnLimit(rest, diag);
                break;
            case 'd':
                setValue(run.definitions, rest, diag);
                break;
            case 'f':
                setPath(run.document.path, argv[++i], diag);
                break;
            case 'p':
                setValue(run.project, rest, diag);
                break;
            case 'r':
                setValue(run.rtf, rest, diag);
                break;
            case 's':
                run.printSettings = true;
                break;
            case 't':
                setValue(run.title, argv[++i], diag);
                break;
            default:
                return Request::HelpText;
        }
    }
    return Request::Convert;
}

// The value of -a, held at the limits of an int. Anything else would set a
// limit the user never asked for, and every table of the document would
// then fail.
int columnLimit(std::string_view text, Diagnostics& diag) {
    WholeNumber number;
    if (!wholeNumber(text, number)) diag.fileError("command-line value not a number");
    return clampToInt(number);
}

void setRunValue(FileNameText& out, std::string_view value, Diagnostics& diag) { setValue(out, value, diag); }

bool pictureColours(std::string_view value, PictureColours& colours) {
    for (PictureColours c : {PictureColours::Sixteen, PictureColours::Palette, PictureColours::TrueColour}) {
        if (value == std::to_string(static_cast<int>(c))) {
            colours = c;
            return true;
        }
    }
    return false;
}

void takeOptions(const ConvertOptions& options, RunNames& run, Diagnostics& diag) {
    run.document.SpaltenMax = options.columns;
    setValue(run.definitions, options.definitions, diag);
    if (options.path) setPath(run.document.path, *options.path, diag);
    if (!options.project.empty()) setValue(run.project, options.project, diag);
    if (!options.rtf.empty()) setValue(run.rtf, options.rtf, diag);
    run.printSettings = options.printSettings;
    run.html5 = options.html5;
    run.document.addresses = options.addresses;
    run.pictures = options.pictures;
    if (!pictureColours(std::to_string(options.colours), run.colours)) diag.fileError("colours not 16, 256 or 24");
    setValue(run.title, options.title, diag);
}

int convert(const RunNames& run, const std::string_view* text, Diagnostics& diag, const RunHost& host,
            const DosTime& start) {
    if (!run.translation.empty()) {
        return writeTranslationRun(run, text, diag, host.clock != nullptr ? *host.clock : hostClock(), start);
    }
    Conversion conversion(run, diag, host);
    return conversion.convert(text, start);
}

int runTopicc(int argc, char** argv) {
    const DosTime start = hostClock().now();
    Diagnostics diag;
    return guardedRun(diag, [&] {
        diag.printFormat("topicc %s\n", TOPICC_VERSION);
        const char* programName = argc > 0 ? argv[0] : nullptr;
        Request request = argc < 2 ? Request::HelpText : standingRequest(argv[argc - 1]);
        if (request == Request::Convert && asksForManual(argc, argv)) return manualCommand(argc, argv, diag, start);
        RunNames run;
        if (request == Request::Convert) {
            nameRun(argv[argc - 1], run, diag);
            request = processOptions(argc, argv, run, diag);
        }
        switch (request) {
            case Request::Convert:
                return convert(run, nullptr, diag, RunHost{}, start);
            case Request::HelpText:
                return helpText(programName, diag);
            case Request::LongHelp:
                return longHelpText(programName, diag);
            case Request::Version:
                break;
        }
        return 0;  // the banner is the version
    });
}
