// Converting one HTML document into an RTF topic file and listing it in a
// help project file, for programs that convert documents themselves: each
// call is one run of the command line, and calls leave nothing behind that
// the next one would see.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/error.hpp"

// The values of the command line's options. An empty rtf or project takes
// the name the command line gives without the option.
struct ConvertOptions {
    std::string rtf;                        // -r: the RTF file
    std::string project;                    // -p: the help project file
    std::string definitions = "sizes.def";  // -d: the definition file
    std::string title = "Manual";           // -t: the title of the help window
    std::optional<std::string> path;        // -f: the path of the labels, for the document's directory
    bool printSettings = false;             // -s: list the layout values
    int columns = 100;                      // -a: the most cells of a table row
    bool html5 = false;                     // --html5: the document read as a browser reads it
    bool addresses = true;                  // --no-urls: links to the web keep their text alone
    bool pictures = false;                  // --pictures: the images become pictures (always with html5)
    int colours = 256;                      // --colours: the pictures' colours, 16, 256 or 24 (true colour)
};

// Converts the HTML file as the command line does with these options: the
// RTF file, the project file and every report and summary line into the
// sink (the banner and the help text are the command line's own). Returns
// the exit status.
int convertFile(std::string_view htmlFile, const ConvertOptions& options = {}, ReportSink& sink = console());

// Converts text held in memory as the content of the HTML file of that
// name, which names the outputs and the labels as convertFile's does and is
// not read. With sourceLines, line n of the text is reported as line
// sourceLines[n - 1]: a front end that translated a document names the
// lines of its source. With html5, the text is the document's bytes, which
// the run translates itself, and its reports name the lines of the text.
int convertText(std::string_view documentName, std::string_view text, const ConvertOptions& options = {},
                ReportSink& sink = console(), const std::vector<unsigned>* sourceLines = nullptr);

// The options of a whole manual's run (--manual).
struct ManualOptions {
    std::string project;                    // --manual=file, -p: the project file; empty: the start's name and ".hpj"
    std::string outputFolder;               // -o: the RTF files and the project file; empty: the project's folder
    std::optional<std::string> root;        // --root: the manual's root folder; none: the first start's folder
    std::optional<std::string> title;       // -t; none: the first start page's title
    std::string definitions = "sizes.def";  // -d: the definition file
    bool printSettings = false;             // -s: list the layout values
    int columns = 100;                      // -a: the most cells of a table row
    bool longNames = false;                 // --long-names: RTF files named after their whole paths
    bool addresses = true;                  // --no-urls: links to the web keep their text alone
    unsigned jobs = 0;                      // -j: pages converted at once; 0: one per core
    int colours = 256;                      // --colours: the pictures' colours, 16, 256 or 24 (true colour)
};

// Converts a whole manual as the command line's --manual does: the start
// pages (and every page they lead to below the root) or folders (every HTML
// page in them and below), each page into an RTF file of its own, one
// project file and one contents file, and the summary into the sink.
// Returns the exit status: 0 when every page converted, else 1.
int convertManual(const std::vector<std::string>& starts, const ManualOptions& options = {},
                  ReportSink& sink = console());
