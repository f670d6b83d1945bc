#include "driver/main.hpp"

#include <cstdio>
#include <cstdlib>

#include "codegen/codegen.hpp"
#include "links/links.hpp"
#include "common/utils.hpp"
#include "driver/error.hpp"
#include "driver/hpj.hpp"
#include "parse/parser.hpp"
#include "platform/dosfile.hpp"
#include "scan/fileio.hpp"
#include "scan/scanner.hpp"
#include "settings/sizes.hpp"
#include "text/ftext.hpp"

DocumentNames& runDocument() {
    static DocumentNames names;
    return names;
}

namespace {

using TitleText = Text<80>;

// The values main holds for the run besides the globals.
struct RunNames {
    FileNameText input;
    FileNameText rtf;
    FileNameText project;
    FileNameText definitions;
    TitleText title;
    bool printSettings = false;
};

[[noreturn]] void tooLong() { fileError("command-line value too long"); }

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
void setValue(Text<N>& out, std::string_view value) {
    if (!out.assign(value)) tooLong();
    if (holdsControlCharacter(value)) fileError("command-line value holds a control character");
}

// A host file argument: "/" separates directories as "\" does.
template <std::size_t N>
void setFileValue(Text<N>& out, std::string_view value) {
    setValue(out, value);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '/') out[i] = '\\';
    }
}

bool isHelpRequest(std::string_view arg) {
    return arg == "-?" || equalsIgnoringCase(arg, "-h") || equalsIgnoringCase(arg, "-help");
}

// The value of -a: a whole decimal number, held at the limits of an int.
// Anything else would set a limit the user never asked for, and every table
// of the document would then fail.
int columnLimit(std::string_view text) {
    WholeNumber number;
    if (!wholeNumber(text, number)) fileError("command-line value not a number");
    return clampToInt(number);
}

// Default output name: the file name up to its first dot, then the extension.
void defaultName(FileNameText& out, std::string_view fileName, std::string_view extension) {
    setValue(out, fileName);
    std::size_t dot = out.view().find('.');
    if (dot == std::string_view::npos) {
        if (!out.push('.')) tooLong();
    } else {
        out.truncate(dot + 1);
    }
    if (!out.append(extension)) tooLong();
}

// options -> { -a<number> | -d<file> | -f <path> | -p<file> | -r<file> | -s | -t <title> } HTML-file
// Only the second character of an argument names its option.
void processOptions(int argc, char** argv, RunNames& run) {
    for (int i = 1; i < argc - 1; ++i) {
        const char* arg = argv[i];
        const char option = arg[0] == '\0' ? '\0' : arg[1];
        const char* rest = option == '\0' ? "" : arg + 2;
        switch (option) {
            case 'a':
                runDocument().SpaltenMax = columnLimit(rest);
                break;
            case 'd':
                setValue(run.definitions, rest);
                break;
            case 'f': {
                Text<256>& path = runDocument().path;
                setFileValue(path, argv[++i]);
                if ((path.empty() || path[path.size() - 1] != '\\') && !path.push('\\')) tooLong();
                break;
            }
            case 'p':
                setValue(run.project, rest);
                break;
            case 'r':
                setValue(run.rtf, rest);
                break;
            case 's':
                run.printSettings = true;
                break;
            case 't':
                setValue(run.title, argv[++i]);
                break;
            default:
                helpText(argv[0]);
        }
    }
}

// The run writes the RTF file and then the project file; neither may be a
// file that the run reads, nor may they be one file.
void refuseOverwriting(const RunNames& run) {
    struct Clash {
        std::string_view written;
        std::string_view read;
        const char* message;
    };
    const Clash clashes[] = {
        {run.rtf, run.input, "RTF-file would overwrite the Inputfile"},
        {run.project, run.input, "HPJ-file would overwrite the Inputfile"},
        {run.project, run.rtf, "HPJ-file would overwrite the RTF-file"},
        {run.rtf, run.definitions, "RTF-file would overwrite the DEF-file"},
        {run.project, run.definitions, "HPJ-file would overwrite the DEF-file"},
    };
    for (const Clash& c : clashes) {
        if (dosSameTarget(c.written, c.read)) fileError(c.message);
    }
}

// Creates the project file, or lists the RTF file in the existing one.
void handleProjectFile(const RunNames& run) {
    if (!dosExists(run.project)) {
        create_HPJ_file(run.project, run.rtf, run.title);
        return;
    }
    refuseSpecialFile(run.project, runDiagnostics());
    if (dosWriteProtected(run.project)) fileError("found a write-protected HPJ-file");
    insert_in_HPJ_file(run.project, run.rtf);
}

void printSummary(const DosTime& start, const DosTime& end, const RunNames& run) {
    unsigned warningCount = 0;
    unsigned errorCount = 0;
    value_of_WarningsErrors(&warningCount, &errorCount);
    runDiagnostics().printFormat("\ntime in use : %.2f sec", diffTime(start, end));
    runDiagnostics().printFormat("\nWarnings    : %u", warningCount);
    runDiagnostics().printFormat("\nErrors      : %u", errorCount);
    runDiagnostics().printFormat("\nDEF-File    : %s", run.definitions.c_str());
    runDiagnostics().printFormat("\nInputfile   : %s", run.input.c_str());
    runDiagnostics().printFormat("\nRTF-File    : %s", run.rtf.c_str());
    runDiagnostics().printFormat("\nProjekt-File: %s", run.project.c_str());
    runDiagnostics().printFormat("\nPath        : %s", runDocument().path.c_str());
    runDiagnostics().printFormat("\nName        : %s\n\n", runDocument().name.c_str());
}

}  // namespace

void check(FileNameText& fileName) {
    for (std::size_t i = fileName.size(); i > 0; --i) {
        const char c = fileName[i - 1];
        if (c == '.') return;
        if (c == '\\') break;
    }
    if (!fileName.append(".htm")) tooLong();
}

void split(std::string_view fullName, Text<256>& pathOut, FileNameText& nameOut) {
    std::size_t slash = fullName.rfind('\\');
    std::size_t nameFrom = slash == std::string_view::npos ? 0 : slash + 1;
    setValue(pathOut, fullName.substr(0, nameFrom));
    setValue(nameOut, fullName.substr(nameFrom));
}

void creat_HPJ_Name(FileNameText& out, std::string_view fileName) { defaultName(out, fileName, "hpj"); }

void creat_RTF_Name(FileNameText& out, std::string_view fileName) { defaultName(out, fileName, "rtf"); }

void helpText(const char* programName) {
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
    runDiagnostics().printFormat("Syntax:\t%s [options] HTML-File\n\n", programName != nullptr ? programName : "topicc");
    for (const char* line : kLines) runDiagnostics().printFormat("%s\n", line);
    std::exit(consoleStatus(1));
}

namespace {
int runOnce(int argc, char** argv) {
    DosTime start;
    dosGetTime(&start);
    runDiagnostics().printFormat("topicc %s\n", TOPICC_VERSION);
    const char* programName = argc > 0 ? argv[0] : nullptr;
    if (argc < 2) helpText(programName);

    RunNames run;
    setFileValue(run.input, argv[argc - 1]);
    if (isHelpRequest(run.input)) helpText(programName);
    check(run.input);
    split(run.input, runDocument().path, runDocument().name);
    creat_HPJ_Name(run.project, runDocument().name);
    creat_RTF_Name(run.rtf, runDocument().name);
    run.definitions.assign("sizes.def");
    run.title.assign("Manual");
    runDocument().HeadLabel.assign("top_of_file_label");
    processOptions(argc, argv, run);

    runSizes() = initSizes(run.definitions, runDiagnostics());
    if (run.printSettings) printSizes(runSizes(), runDiagnostics());

    Diagnostics& diag = runDiagnostics();
    TextBuffers& buffers = runTextBuffers();
    Links links(runDocument(), diag);
    CodeGen codegen(runSizes(), links, buffers, diag, runDocument());
    Scanner scanner(runInput(), buffers, diag);
    Parser parser(scanner, codegen, buffers, diag, runSizes(), runDocument());
    runInput().openInput(run.input);
    refuseOverwriting(run);
    codegen.openOutput(run.rtf);
    parser.beginParser();
    codegen.closeOutput();
    runInput().closeInput();

    handleProjectFile(run);

    DosTime end;
    dosGetTime(&end);
    printSummary(start, end, run);
    return consoleStatus(0);
}
}  // namespace

int runTopicc(int argc, char** argv) {
    try {
        return runOnce(argc, argv);
    } catch (const FatalStop&) {
        return consoleStatus(1);
    }
}
