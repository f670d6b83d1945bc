#include "driver/hpj.hpp"

#include "common/text.hpp"
#include "common/utils.hpp"
#include "driver/error.hpp"
#include "platform/dosfile.hpp"

namespace {

// A line of an existing project file; a longer line matches no RTF file name.
using ProjectLine = Text<256>;

}  // namespace

// Writes a new project file: the options, the title, the files section and
// the RTF file as its last line, with no newline behind it. The file appears
// only when it is complete; should another run have made it meanwhile, the
// RTF file is listed in that one instead.
void create_HPJ_file(std::string_view projectFile, std::string_view rtfFile, std::string_view title) {
    DosFile* f = dosCreateNew(projectFile);
    if (f == nullptr) {
        if (dosExists(projectFile)) {
            insert_in_HPJ_file(projectFile, rtfFile);
            return;
        }
        fileError("can not create projekt file");
    }
    dosWrite(f, "[options]\nCOMPRESS=TRUE\nREPORT=ON\nTITLE=");
    dosWrite(f, title);
    dosWrite(f, "\n[FILES]\n");
    dosWrite(f, rtfFile);
    int rc = dosClose(f);
    if (rc == kDosNameTaken) {
        insert_in_HPJ_file(projectFile, rtfFile);
        return;
    }
    if (rc != 0) fileError("can not close projekt file");
}

// Adds the RTF file at the end unless some line already equals it (case
// ignored). The file stays locked from the first read to the close, so runs
// that update one project file at once take turns and each sees the lines
// of the others.
void insert_in_HPJ_file(std::string_view projectFile, std::string_view rtfFile) {
    DosFile* f = dosOpen(projectFile, DosMode::Update);
    if (f == nullptr) fileError("can not create projekt file");
    dosLock(f);

    ProjectLine line;
    bool lineTooLong = false;
    bool listed = false;
    auto endOfLine = [&] {
        if (!lineTooLong && equalsIgnoringCase(line, rtfFile)) listed = true;
    };
    for (int c = dosGetc(f); c != -1; c = dosGetc(f)) {
        if (c == '\n') {
            endOfLine();
            line.clear();
            lineTooLong = false;
        } else if (!line.push(static_cast<char>(c))) {
            lineTooLong = true;
        }
    }
    endOfLine();

    bool appended = true;
    if (!listed) {
        appended = dosSeekEnd(f) == 0;
        if (!line.empty()) dosWrite(f, "\n");
        dosWrite(f, rtfFile);
    }
    if (dosClose(f) != 0 || !appended) fileError("can not close projekt file");
}
