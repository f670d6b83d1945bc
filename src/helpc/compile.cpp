#include "helpc/compile.hpp"

#include <cstdio>
#include <new>
#include <string>

#include "helpc/handoff.hpp"
#include "helpc/hlpwriter.hpp"
#include "helpc/project.hpp"
#include "helpc/rtfread.hpp"
#include "platform/blocks.hpp"
#include "platform/cores.hpp"
#include "platform/dosdir.hpp"
#include "platform/dosfile.hpp"

namespace helpc {
namespace {

// The compiler's messages on the console, one line each with its place,
// counted for the closing report.
class ConsoleMessages : public Messages {
public:
    explicit ConsoleMessages(ReportSink& sink) : sink_(sink) {}

    void warning(const Place& place, std::string_view message) override {
        write("Warning", place, message);
        ++warnings;
    }
    void error(const Place& place, std::string_view message) override {
        write("Error  ", place, message);
        ++errors;
    }
    void note(std::string_view text) override {
        sink_.write(text);
        sink_.write("\n");
        sink_.flush();
    }

    unsigned warnings = 0;
    unsigned errors = 0;

private:
    void write(const char* prefix, const Place& place, std::string_view message) {
        std::string line = prefix;
        line += ' ';
        line += place.file;
        if (place.line != 0) line += " line " + std::to_string(place.line);
        if (!place.topic.empty()) line += " (topic \"" + place.topic + "\")";
        line += ": ";
        line += message;
        line += '\n';
        sink_.write(line);
    }
    ReportSink& sink_;
};

// A count with a comma between each three digits.
std::string grouped(unsigned long long n) {
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

void line(ReportSink& sink, const char* label, const std::string& value) {
    char head[32];
    std::snprintf(head, sizeof head, "%-12s: ", label);
    sink.write(head);
    sink.write(value);
    sink.write("\n");
}

// The help file's name: -o's, or the project's with the extension ".hlp".
std::string helpFileName(const std::string& projectHost, const CompileOptions& options) {
    if (!options.output.empty()) return dosHostName(options.output);
    std::string name = projectHost;
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) name.resize(dot);
    return name + ".hlp";
}

// One run: the project, its RTF files into the writer, the closing report.
class Compilation {
public:
    Compilation(std::string_view project, const CompileOptions& options, ReportSink& sink)
        : project_(project), options_(options), sink_(sink), messages_(sink) {}

    // The run; one that runs out of memory ends as a fatal fault, its
    // help file given up on the way out.
    int run() {
        try {
            return compile();
        } catch (const std::bad_alloc&) {
            return fatal("out of memory: no help file written");
        }
    }

private:
    int compile();
    int fatal(std::string_view message) {
        messages_.error(Place{std::string(project_), 0, {}}, message);
        return report(nullptr, 1);
    }
    int report(const HelpWriter* writer, int status);

    std::string_view project_;
    const CompileOptions& options_;
    ReportSink& sink_;
    ConsoleMessages messages_;
    IgnoredWords ignored_;
    std::string helpFile_;
};

int Compilation::compile() {
    ProjectFiles files;
    if (!readProject(project_, files, messages_)) return report(nullptr, 1);
    const HelpProject& project = files.project;
    if (project.rtfFiles.empty()) return fatal("the project lists no RTF file that is found: no help file written");

    const std::string projectHost = dosFindHostName(std::string(project_), nullptr);
    helpFile_ = helpFileName(projectHost.empty() ? dosHostName(project_) : projectHost, options_);
    if (dosSameTarget(helpFile_, projectHost)) return fatal("the help file would overwrite the project file");
    for (std::size_t i = 0; i < project.rtfFiles.size(); ++i) {
        if (dosSameTarget(helpFile_, project.rtfFiles[i])) {
            return fatal("the help file would overwrite the RTF file " + files.rtfNames[i]);
        }
    }

    HelpWriter writer(project, messages_);
    if (!writer.open(helpFile_)) return report(nullptr, 1);
    // The files are read on a thread of their own while the writer makes
    // the records of what is read, and where a third core is there, the
    // bytes are taken apart on one more; every message of the reading goes
    // the same way as the records.
    const unsigned threads = kFastRoads ? hostCores() : 1;
    const bool tokensOnOwnThread = threads > 2;
    const HandOff::Reading reading = [&](TopicSink& sink, Messages& messages) {
        for (std::size_t i = 0; i < project.rtfFiles.size(); ++i) {
            const std::string& name = files.rtfNames[i];
            DosFilePtr f(dosOpenHost(project.rtfFiles[i], DosMode::Read));
            if (f == nullptr) {
                messages.error(Place{name, 0, {}}, "can not read the RTF file: left out");
                continue;
            }
            if (!readRtf(f.get(), name, sink, messages, ignored_, tokensOnOwnThread)) return false;
            if (f->readFailed) messages.error(Place{name, 0, {}}, "read error: the rest of the file is left out");
        }
        return true;
    };
    HandOff handOff(writer, messages_);
    if (!handOff.run(reading, threads > 1)) return report(nullptr, 1);
    if (!writer.finish()) return report(nullptr, 1);
    return report(&writer, 0);
}

// The closing report: the counts of the help file and of the messages, the
// control words ignored, and the file written.
int Compilation::report(const HelpWriter* writer, int status) {
    if (ignored_.total() > 0) {
        if (options_.verbose) {
            for (const IgnoredWords::Word& w : ignored_.words()) {
                std::string s = "Ignored \\" + w.name + ": " + grouped(w.count) + (w.count == 1 ? " time" : " times") +
                                ", first in " + w.first.file + " line " + std::to_string(w.first.line) + "\n";
                sink_.write(s);
            }
            if (ignored_.words().size() == IgnoredWords::kListedMost) {
                sink_.write("Ignored: more control words than listed\n");
            }
        }
        line(sink_, "Ignored RTF", grouped(ignored_.total()) + " control words" + (options_.verbose ? "" : " (-v lists them)"));
    }
    if (writer != nullptr) {
        const WriterCounts counts = writer->counts();
        line(sink_, "Topics", grouped(counts.topics));
        line(sink_, "Jumps", grouped(counts.jumps));
        line(sink_, "Popups", grouped(counts.popups));
        line(sink_, "Keywords", grouped(counts.keywords));
        line(sink_, "Pictures", grouped(counts.pictures));
    }
    line(sink_, "Warnings", std::to_string(messages_.warnings));
    line(sink_, "Errors", std::to_string(messages_.errors));
    if (writer != nullptr) {
        line(sink_, "Help file", helpFile_ + ", " + grouped(writer->counts().bytes) + " bytes");
    } else {
        line(sink_, "Help file", "not written");
    }
    return sink_.finish() ? status : 1;
}

}  // namespace

int compileProject(std::string_view project, const CompileOptions& options, ReportSink& sink) {
    return Compilation(project, options, sink).run();
}

}  // namespace helpc
