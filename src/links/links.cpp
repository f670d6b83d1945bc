#include "links/links.hpp"

#include <string>

#include "platform/dosdir.hpp"

namespace {

// The characters of a label text that a topic label cannot carry; each
// becomes "_".
constexpr char kLabelSeparators[] = {'\\', '/', '#', ':', '-'};
static_assert(sizeof(kLabelSeparators) == 5, "five characters are mapped to \"_\"");

constexpr std::size_t kNameMax = 8;       // characters of a DOS file name
constexpr std::size_t kExtensionMax = 3;  // characters of its extension, behind the dot

bool isLabelSeparator(char c) {
    for (char s : kLabelSeparators) {
        if (c == s) return true;
    }
    return false;
}

// A relative target must begin like a file or directory name, or with "/".
bool isTargetStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
           c == '-' || c == '.';
}

// The path part of a label text ends at its first "#".
template <std::size_t N>
std::size_t pathPartEnd(const Text<N>& labelText) {
    std::size_t hash = labelText.view().find('#');
    return hash == std::string_view::npos ? labelText.size() : hash;
}

// Every piece of the path part between backslashes, the one in front of the
// first backslash included, keeps its first dot and at most three characters
// behind it.
template <std::size_t N>
void cutExtensions(Text<N>& labelText) {
    std::size_t end = pathPartEnd(labelText);
    std::size_t start = 0;
    while (start <= end) {
        std::size_t stop = start;
        while (stop < end && labelText[stop] != '\\') ++stop;
        for (std::size_t i = start; i < stop; ++i) {
            if (labelText[i] != '.') continue;
            std::size_t keep = i + 1 + kExtensionMax;
            if (stop > keep) {
                labelText.erase(keep, stop - keep);
                end -= stop - keep;
                stop = keep;
            }
            break;
        }
        start = stop + 1;
    }
}

// Every component behind a backslash of the path part keeps at most eight
// characters of its name; the text in front of the first backslash (a drive,
// or the first directory of a relative path) is no component.
template <std::size_t N>
void cutNames(Text<N>& labelText) {
    std::size_t end = pathPartEnd(labelText);
    for (std::size_t i = 0; i < end; ++i) {
        if (labelText[i] != '\\') continue;
        std::size_t from = i + 1;
        std::size_t stop = from;
        while (stop < end && labelText[stop] != '.' && labelText[stop] != '\\') ++stop;
        if (stop - from > kNameMax) {
            labelText.erase(from + kNameMax, stop - from - kNameMax);
            end -= stop - from - kNameMax;
        }
    }
}

// The short forms of a host directory entry as a label text holds them: form
// 0 with the extension cut (the piece in front of the first backslash), form
// 1 with the name cut too (every component behind a backslash).
bool shortEntry(std::string_view entry, int form, std::string& out) {
    if (form > 1) return false;
    Text<2 * LabelText::capacity> piece;  // a backslash and a host entry name
    if (!piece.push('\\') || !piece.append(entry)) return false;
    cutExtensions(piece);
    if (form == 1) cutNames(piece);
    out.assign(piece.view().substr(1));
    return true;
}

}  // namespace

Links::Links(const DocumentNames& names, Diagnostics& diag, LinkFileTest linkFileTest)
    : names_(names), diag_(diag), linkFileTest_(linkFileTest) {}

void Links::label2rlf(std::string_view anchor, LabelText& out) {
    // Its file names get the shortening that link targets get, so that the
    // long names of host files give the labels that links to them give; 8.3
    // names stay as they are. The text is shortened in full and then cut at
    // the label's capacity, with a warning: two anchors whose labels differ
    // only beyond it get one label.
    Text<2 * LabelText::capacity> labelText(names_.path.view());
    labelText.appendCut(names_.name.view());
    labelText.appendCut("#");
    labelText.appendCut(anchor);
    cutExtensions(labelText);
    cutNames(labelText);
    path2rlf(labelText.view().substr(0, LabelText::capacity), out);
    if (labelText.size() > LabelText::capacity) {
        static_assert(LabelText::capacity == 255, "the warning names the capacity");
        constexpr std::string_view kCut = "topic label cut to 255 characters: ";
        Text<kCut.size() + LabelText::capacity + 1> message(kCut);
        message.append(out.view());
        diag_.warning(message);
    }
}

int Links::url2rlf(LabelText& target, LabelText& out) {
    if (URL2relURL(target) != 0) return 1;
    LabelText dosTarget;
    url2path(target, dosTarget);
    // A leading current-directory step names the directory that path names
    // already; it goes before path is put in front. The target itself keeps
    // it, so that a warning shows the target as written.
    while (dosTarget.size() >= 2 && dosTarget[0] == '.' && dosTarget[1] == '\\') dosTarget.erase(0, 2);
    // A base directory and target that do not fit the label text make the
    // link undefined: a cut text would name another file.
    LabelText labelText(names_.path.view());
    if (!labelText.append(dosTarget)) return 1;
    if (normPATH(labelText) != 0) return 1;
    cut_long_ext(labelText);
    cut_long_name(labelText);
    if (linkFileTest_(labelText) != 0) return 2;
    // A link without a fragment, or with an empty one ("x.htm#", "#"), goes
    // to the file's first topic, as a browser goes to the top of the page.
    const std::size_t hash = labelText.view().find('#');
    if (hash == std::string_view::npos || hash + 1 == labelText.size()) {
        const std::size_t sign = hash == std::string_view::npos ? 1 : 0;
        const std::string_view headLabel = names_.HeadLabel;
        if (headLabel.size() + sign > LabelText::capacity - labelText.size()) return 1;
        if (sign != 0) labelText.push('#');
        labelText.append(headLabel);
    }
    path2rlf(labelText, out);
    return 0;
}

void path2rlf(std::string_view labelText, LabelText& out) {
    LabelText label;
    for (char c : labelText) {
        if (!label.push(isLabelSeparator(c) ? '_' : c)) break;
    }
    out = label;
}

// target -> scheme ":" "//" host "/" path | ["/"] path | "#" fragment, with no "?"
int Links::URL2relURL(LabelText& target) const {
    std::string_view t = target.view();
    if (t.find('?') != std::string_view::npos) return 1;
    if (t.find(':') != std::string_view::npos) {
        // scheme://host/path: the path from the root stays.
        std::size_t first = t.find('/');
        if (first == std::string_view::npos) return 1;
        std::size_t second = t.find('/', first + 1);
        if (second == std::string_view::npos) return 1;
        std::size_t third = t.find('/', second + 1);
        if (third == std::string_view::npos || third + 1 >= t.size()) return 1;
        target.erase(0, third);
    }
    // A fragment alone names the current document.
    if (!target.empty() && target[0] == '#' && !target.insert(0, names_.name.view())) return 1;
    if (target.empty() || !isTargetStart(target[0])) return 1;
    return 0;
}

void url2path(std::string_view target, LabelText& out) {
    LabelText dosPath;
    for (char c : target) {
        if (!dosPath.push(c == '/' ? '\\' : c)) break;
    }
    out = dosPath;
}

int normPATH(LabelText& dosPath) {
    // A doubled backslash starts the path anew: a root-relative target
    // replaces the whole base directory, drive included.
    for (std::size_t at; (at = dosPath.view().find("\\\\")) != std::string_view::npos;) dosPath.erase(0, at + 1);
    // A current-directory step leaves one backslash.
    for (std::size_t at; (at = dosPath.view().find("\\.\\")) != std::string_view::npos;) dosPath.erase(at + 1, 2);
    // A parent step takes the directory in front of it along, also the one
    // that starts the text (sub\..\x.htm, a document in a subdirectory
    // converted from the directory above, links to x.htm). One with no
    // directory in front of it, or only a drive or another parent step, is
    // left as undefined.
    for (std::size_t at; (at = dosPath.view().find("\\..\\")) != std::string_view::npos;) {
        if (at == 0) return 1;
        std::size_t before = dosPath.view().rfind('\\', at - 1);
        if (before == std::string_view::npos) {
            const std::size_t drive = at >= 2 && dosPath[1] == ':' ? 2 : 0;
            const std::string_view folder = dosPath.view().substr(drive, at - drive);
            if (folder.empty() || folder == "..") return 1;
            dosPath.erase(drive, at + 4 - drive);
            continue;
        }
        dosPath.erase(before, at + 3 - before);
    }
    return 0;
}

void cut_long_ext(LabelText& labelText) { cutExtensions(labelText); }

void cut_long_name(LabelText& labelText) { cutNames(labelText); }

int exist(const LabelText& labelText) {
    LabelText file(labelText.view().substr(0, pathPartEnd(labelText)));
    return dosFindFile(file.view(), shortEntry) ? 0 : 1;
}
