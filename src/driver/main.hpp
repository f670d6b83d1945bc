// The conversion run: command line, file names, the order of the run, the
// project file and the summary. A run is one Conversion, which makes every
// object of the run and is gone when the run ends.
#pragma once

#include <string_view>

#include "common/text.hpp"
#include "common/types.hpp"
#include "diagnostics/error.hpp"
#include "driver/topicc.hpp"
#include "links/links.hpp"
#include "platform/dosfile.hpp"
#include "text/ftext.hpp"

using TitleText = Text<80>;

// The names and values of one run, as the command line or a caller gives them.
struct RunNames {
    FileNameText input;  // the HTML file
    FileNameText rtf;
    FileNameText project;
    FileNameText definitions{"sizes.def"};
    TitleText title{"Manual"};
    bool printSettings = false;
    DocumentNames document;  // name, path, HeadLabel, SpaltenMax
};

// What a run is handed besides its names; a test hands in its own.
struct RunHost {
    Clock* clock = nullptr;             // the times of the summary; null: the host's
    LinkFileTest linkFileTest = exist;  // the test whether the targets of links exist
    PageBudget* pages = nullptr;        // the text pages it may take; null: while memory lasts
};

void check(FileNameText& fileName, Diagnostics& diag);
void split(std::string_view fullName, Text<256>& pathOut, FileNameText& nameOut, Diagnostics& diag);
void creat_HPJ_Name(FileNameText& out, std::string_view fileName, Diagnostics& diag);
void creat_RTF_Name(FileNameText& out, std::string_view fileName, Diagnostics& diag);
// Writes the help text; returns the status of the run it ends, 1.
int helpText(const char* programName, Diagnostics& diag);

// The names of a run of the HTML file: "/" read as "\", ".htm" added to a
// name without extension, its path and name split off, and the default
// names of the outputs.
void nameRun(std::string_view htmlFile, RunNames& run, Diagnostics& diag);
// Takes the command line's options in the order they come; false at an
// option it does not know, for which the help text is due.
bool processOptions(int argc, char** argv, RunNames& run, Diagnostics& diag);
// Takes a caller's options, each as the command line takes its option.
void takeOptions(const ConvertOptions& options, RunNames& run, Diagnostics& diag);

// The run of the named HTML file, or of text held as its content: the
// settings, the RTF file, the project file and the summary. Returns 0; a
// fatal report ends it early.
int convert(const RunNames& run, const std::string_view* text, Diagnostics& diag, const RunHost& host,
            const DosTime& start);

// One run from its start to its exit status: a fatal report ends it with
// status 1, and so does a console that lost some of its output.
template <typename Body>
int guardedRun(Diagnostics& diag, Body&& body) {
    int status = 1;
    try {
        status = body();
    } catch (const FatalStop&) {
    }
    return diag.runStatus(status);
}

// The whole run of the command line; the process entry calls it.
int runTopicc(int argc, char** argv);
