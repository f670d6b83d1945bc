// Topic labels: the help context strings of anchors and link targets. A link
// to an anchor yields exactly the label that the anchor itself was given,
// also across documents converted in separate runs.
#pragma once

#include <string_view>

#include "common/text.hpp"
#include "common/types.hpp"
#include "diagnostics/error.hpp"

using LabelText = Text<256>;

// The test whether the target file of a resolved link exists: 0 exists,
// 1 missing. The run tests the host's files (exist); a test hands in one
// that stands for the files of a DOS drive.
using LinkFileTest = int (*)(const LabelText& labelText);

int exist(const LabelText& labelText);  // 0 exists, 1 missing

// The labels of one document: its anchors and the targets of its links.
class Links {
public:
    Links(const DocumentNames& names, Diagnostics& diag, LinkFileTest linkFileTest = exist);

    // The label of an anchor of the current document: path, name, "#",
    // anchor, its file names shortened as those of link targets are; cut at 255.
    void label2rlf(std::string_view anchor, LabelText& out);
    // Resolves a link target (rewritten in place) into a label: 0 resolved,
    // 1 not a usable link, 2 the target file does not exist.
    int url2rlf(LabelText& target, LabelText& out);
    int URL2relURL(LabelText& target) const;

private:
    const DocumentNames& names_;
    Diagnostics& diag_;
    LinkFileTest linkFileTest_;
};

void path2rlf(std::string_view labelText, LabelText& out);
void url2path(std::string_view target, LabelText& out);
int normPATH(LabelText& dosPath);

void cut_long_ext(LabelText& labelText);
void cut_long_name(LabelText& labelText);
