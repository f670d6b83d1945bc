#include "driver/manual.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "common/utils.hpp"
#include "driver/frontend.hpp"
#include "driver/helpproject.hpp"
#include "driver/keywords.hpp"
#include "driver/main.hpp"
#include "driver/outputs.hpp"
#include "driver/pagenames.hpp"
#include "html5/names.hpp"
#include "html5/writer.hpp"
#include "links/pagemap.hpp"
#include "platform/cores.hpp"
#include "platform/listing.hpp"
#include "platform/threads.hpp"
#include "settings/sizes.hpp"

namespace fs = std::filesystem;

namespace {

// The manual's options as the long help text shows them.
struct ManualOptionRow {
    const char* shown;
    const char* help[2];  // the second may be null
};
constexpr ManualOptionRow kManualOptions[] = {
    {"--manual[=file]",
     {"convert a whole manual: the HTML-files given, the pages", "they lead to, or every page of a folder given."}},
    {"--root=dir", {"the manual's root folder (default: the first page's).", nullptr}},
    {"--long-names", {"name the RTF-files after the pages' whole paths.", nullptr}},
    {"-o dir", {"with --manual: the folder of the output files.", nullptr}},
    {"-j n", {"with --manual: pages converted at once (default: all", "cores)."}},
};

// The value of -j: a whole positive number.
unsigned jobCount(std::string_view text, Diagnostics& diag) {
    WholeNumber number;
    if (!wholeNumber(text, number) || number.negative || clampToInt(number) < 1)
        diag.fileError("command-line value not a number");
    return static_cast<unsigned>(clampToInt(number));
}

// A host path of the command line: "\" separates folders as "/" does.
std::string hostPath(std::string_view arg) {
    std::string path(arg);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The folder joined with a path below it; an empty folder is the current one.
std::string joined(const std::string& folder, const std::string& path) {
    if (folder.empty() || folder == ".") return path;
    return folder.back() == '/' ? folder + path : folder + "/" + path;
}

std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The anchor name of a page's first topic, as every run names it.
std::string_view headLabel() {
    static const DocumentNames defaults;
    return defaults.HeadLabel.view();
}

// The reports of one page, held until the page's turn on the console.
class PageSink : public ReportSink {
public:
    void write(std::string_view text) override { text_.append(text); }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// One page of the manual from its discovery to its summary line.
struct Page {
    std::string path;      // below the root
    std::string hostFile;  // the file on the host
    PageSink sink;
    Diagnostics diag{sink};
    Html5Translation translation;
    bool read = false;    // its translation is made
    bool failed = false;
    std::string why;      // of the failure
    PageTally tally;
    std::string rtf;      // the RTF file's name
    std::string title;    // Windows-1252
    std::string shortTitle;  // without the manual's name
    std::vector<std::string> keywords;  // the texts of its keyword footnotes
};

// Runs work(i) for every i below count on `jobs` threads at once, and
// then(i) on the calling thread for each i in turn, as soon as work(i) and
// every then before it are done. With one job, everything runs on the
// calling thread.
template <typename Work, typename Then>
void inTurn(std::size_t count, unsigned jobs, Work work, Then then) {
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            work(i);
            then(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable doneOne;
    std::vector<char> done(count, 0);
    const auto worker = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            work(i);
            std::lock_guard<std::mutex> hold(mutex);
            done[i] = 1;
            doneOne.notify_all();
        }
    };
    std::vector<std::thread> threads = startThreads(static_cast<unsigned>(std::min<std::size_t>(jobs, count)), worker);
    if (threads.empty()) worker();  // the system starts none: the work is done here, in order
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::unique_lock<std::mutex> wait(mutex);
            doneOne.wait(wait, [&] { return done[i] != 0; });
        }
        then(i);
    }
    for (std::thread& t : threads) t.join();
}

// A page's work that ends with a fatal report, or with no memory left,
// fails the page; the others go on.
template <typename Body>
void pageWork(Page& page, Body body) {
    try {
        body();
        return;
    } catch (const FatalStop&) {
        page.why = page.diag.fatalMessage();
    } catch (const std::bad_alloc&) {
        page.why = "out of memory";
    }
    page.failed = true;
}

// The title of the project: its first 50 characters, the help compiler's
// most, cut behind a word where it can be; a ";" (which would start a
// comment) as ",".
std::string projectTitle(std::string title) {
    constexpr std::size_t kTitleMost = 50;
    if (title.size() > kTitleMost) {
        const std::size_t blank = title.rfind(' ', kTitleMost);
        title.resize(blank != std::string::npos && blank > kTitleMost / 2 ? blank : kTitleMost);
    }
    std::replace(title.begin(), title.end(), ';', ',');
    return title;
}

// A text of a contents line: "=" would end it, and a line end the line.
std::string contentsTextOf(std::string text) {
    for (char& c : text) {
        if (c == '=') c = '-';
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

class ManualRun {
public:
    ManualRun(const std::vector<std::string>& starts, const ManualOptions& options, Diagnostics& diag)
        : startArgs_(starts), options_(options), diag_(diag) {}

    int run(const DosTime& start) {
        settle();
        PictureColours colours = PictureColours::Palette;
        if (!pictureColours(std::to_string(options_.colours), colours)) diag_.fileError("colours not 16, 256 or 24");
        pictures_ = std::make_unique<PictureSet>(
            PictureOptions{colours, output_.empty() ? std::string() : output_ + "/", true, lockWaitTeller(diag_)});
        sizes_ = std::make_unique<const Sizes>(initSizes(options_.definitions, diag_));
        if (options_.printSettings) printSizes(*sizes_, diag_);
        discover();
        namePagesAndLabels();
        convertPages();
        writeProject();
        printSummary(start);
        for (const auto& page : pages_) {
            if (page->failed) return 1;
        }
        return 0;
    }

private:
    // The root, the start pages, the output folder and the project file.
    void settle() {
        if (startArgs_.empty()) diag_.fileError("no HTML-file given");
        std::vector<std::string> starts;
        for (const std::string& arg : startArgs_) starts.push_back(hostPath(arg));
        const bool firstIsFolder = dosIsDirectory(starts[0]);
        if (options_.root) {
            root_ = hostPath(*options_.root);
        } else {
            root_ = firstIsFolder ? starts[0] : std::string(folderOf(starts[0]));
        }
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
        const fs::path rootAbsolute = fs::absolute(root_.empty() ? "." : root_).lexically_normal();
        for (const std::string& start : starts) {
            const fs::path relative = fs::absolute(start).lexically_normal().lexically_relative(rootAbsolute);
            std::string below = relative.generic_string();
            if (below == ".") below.clear();
            if (relative.empty() || below.rfind("..", 0) == 0) diag_.fileError("HTML-file not below the root: " + start);
            if (dosIsDirectory(start)) {
                const std::vector<std::string> files = listings_.filesBelow(start);
                std::vector<std::string> pages;
                for (const std::string& file : files) {
                    if (html5::isDocumentPath(file)) pages.push_back(below.empty() ? file : below + "/" + file);
                }
                // A folder's own index page comes first.
                const auto index = std::find_if(pages.begin(), pages.end(), [](const std::string& p) {
                    return p.find('/') == std::string::npos && foldedCase(fileNameOf(p).substr(0, 6)) == "index.";
                });
                if (index != pages.end()) std::rotate(pages.begin(), index, index + 1);
                startPages_.insert(startPages_.end(), pages.begin(), pages.end());
            } else {
                startPages_.push_back(below);
            }
        }
        if (startPages_.empty()) diag_.fileError("no HTML-file in the folder: " + starts[0]);

        // The project file in the output folder: named by the option, else
        // after the first start.
        std::string project = hostPath(options_.project);
        if (project.empty()) {
            const std::string base = firstIsFolder ? fs::absolute(starts[0]).lexically_normal().filename().string()
                                                   : std::string(fileNameOf(starts[0]));
            const std::string named = base.empty() ? std::string("manual") : base;
            const std::size_t dot = named.find('.');
            project = (dot == std::string::npos ? named : named.substr(0, dot)) + ".hpj";
        }
        output_ = options_.outputFolder.empty() ? std::string(folderOf(project)) : hostPath(options_.outputFolder);
        projectName_ = std::string(fileNameOf(project));
        if (output_.empty() && !options_.outputFolder.empty()) output_ = ".";
        // An output folder that is not there yet is made.
        std::error_code madeNot;
        if (!output_.empty() && !dosIsDirectory(output_) && !fs::create_directories(output_, madeNot))
            diag_.fileError("can not create the folder " + output_);
        const std::size_t dot = projectName_.rfind('.');
        const std::string stem = dot == std::string::npos ? projectName_ : projectName_.substr(0, dot);
        contentsName_ = stem + ".cnt";
        helpFile_ = stem + ".hlp";
    }

    Page& addPage(const std::string& path) {
        const std::size_t n = map_.add(path);
        if (n == pages_.size()) {
            pages_.push_back(std::make_unique<Page>());
            pages_.back()->path = path;
            pages_.back()->hostFile = joined(root_, path);
            pages_.back()->diag.nameSource(path);
        }
        return *pages_[n];
    }

    // The front end's reading of a page, with its outline.
    void readPage(Page& page) {
        pageWork(page, [&] {
            DocumentNames names;
            names.name.assign(fileNameOf(page.path));
            names.SpaltenMax = options_.columns;
            names.addresses = options_.addresses;
            const std::string bytes = readHtmlBytes(page.hostFile, page.diag);
            PagePictures shown(*pictures_, page.hostFile);
            page.translation = translateDocument(bytes, page.hostFile, names, page.diag, true, &shown);
            page.read = true;
        });
    }

    // The pages that a page's links lead to and that are found below the
    // root, new in the map, in the order of the links.
    void followLinks(const Page& page) {
        std::string path;
        std::string fragment;
        std::string found;
        for (const Html5OutlineLink& link : page.translation.outline.links) {
            if (!pathBelowRoot(page.path, link.href, path, fragment)) continue;
            // Most links lead to a page found before, or to a path looked
            // up before.
            if (map_.findExact(path) != PageMap::npos || !lookedUp_.insert(path).second) continue;
            // The file of the path as the host has it: of that name, else
            // the one of that name ignoring case, as the map finds a page.
            if (!listings_.findFile(root_, path, found) || !html5::isDocumentPath(found)) continue;
            addPage(found);
        }
    }

    // What this thread does with each page read, in reading order: it
    // follows the page's links, and names the pictures that the page is
    // the first to show and writes their bitmaps, so that every run names
    // them alike however many pages are read at once.
    void pageRead(const Page& page) {
        followLinks(page);
        pictures_->nameInOrder(page.translation.outline.pictures);
    }

    // Breadth first from the first start page: the pages its links lead
    // to, in the order the links first appear, then theirs; the start pages
    // not reached so come next, with the pages they lead to. Pages are read
    // on the threads as soon as they are found, and their links followed on
    // this thread in reading order, so that the order is the same however
    // many read at once.
    void discover() {
        std::size_t nextStart = 0;
        // The next start page not yet found, or with every one: all of them.
        const auto seedStarts = [&](bool all) {
            const std::size_t before = map_.size();
            for (; nextStart < startPages_.size() && (all || map_.size() == before); ++nextStart)
                addPage(startPages_[nextStart]);
        };
        seedStarts(false);
        const auto readInTurn = [&] {
            for (std::size_t i = 0; i < pages_.size(); ++i) {
                readPage(*pages_[i]);
                if (pages_[i]->read) pageRead(*pages_[i]);
                if (i + 1 == pages_.size()) seedStarts(true);
            }
        };
        const unsigned jobs = this->jobs();
        if (jobs <= 1) {
            readInTurn();
            return;
        }
        // The pages to read and which are read, shared with the threads
        // under the lock; the list of pages itself is this thread's alone.
        // The readers wait for pages to read, this thread for the page
        // whose links come next.
        std::mutex mutex;
        std::condition_variable toRead;
        std::condition_variable read;
        std::vector<Page*> found;
        std::vector<char> done;
        std::size_t nextToRead = 0;
        std::size_t awaited = 0;
        bool finished = false;
        const auto publish = [&] {
            std::lock_guard<std::mutex> hold(mutex);
            const std::size_t before = found.size();
            while (found.size() < pages_.size()) found.push_back(pages_[found.size()].get());
            done.resize(found.size(), 0);
            if (found.size() - before == 1) toRead.notify_one();
            if (found.size() - before > 1) toRead.notify_all();
        };
        const auto reader = [&] {
            std::unique_lock<std::mutex> hold(mutex);
            for (;;) {
                toRead.wait(hold, [&] { return finished || nextToRead < found.size(); });
                if (nextToRead >= found.size()) return;
                const std::size_t i = nextToRead++;
                Page* page = found[i];
                hold.unlock();
                readPage(*page);
                hold.lock();
                done[i] = 1;
                if (i == awaited) read.notify_one();
            }
        };
        publish();
        std::vector<std::thread> threads = startThreads(jobs, reader);
        if (threads.empty()) {
            readInTurn();  // the system starts no thread; none has read a page
            return;
        }
        // The links of every page read so far in a row are followed before
        // the pages they found are handed to the readers at once.
        for (std::size_t i = 0; i < pages_.size();) {
            std::size_t readUpTo = i;
            {
                std::unique_lock<std::mutex> hold(mutex);
                awaited = i;
                read.wait(hold, [&] { return done[i] != 0; });
                while (readUpTo < done.size() && done[readUpTo] != 0) ++readUpTo;
            }
            for (; i < readUpTo; ++i) {
                if (pages_[i]->read) pageRead(*pages_[i]);
                if (i + 1 == pages_.size()) seedStarts(true);
            }
            publish();
        }
        {
            std::lock_guard<std::mutex> hold(mutex);
            finished = true;
            toRead.notify_all();
        }
        for (std::thread& t : threads) t.join();
    }

    unsigned jobs() const {
        if (options_.jobs != 0) return options_.jobs;
        return hostCores();
    }

    // The pages' names and labels, their targets in the map, and the check
    // that no context string is given twice; the keywords and titles.
    void namePagesAndLabels() {
        std::vector<std::string> paths;
        for (const auto& page : pages_) paths.push_back(page->path);
        const std::vector<PageNames> names = namePages(paths, options_.longNames);
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            map_.page(i).prefix = names[i].prefix;
            pages_[i]->rtf = names[i].rtf;
            for (const std::string& target : pages_[i]->translation.outline.targets)
                map_.page(i).targets.insert(foldedCase(target));
        }

        std::unordered_map<std::string, std::size_t> owners;  // folded context string: its page
        LabelText label;
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            Page& page = *pages_[i];
            if (!page.read) continue;
            std::vector<std::string> anchors{std::string(headLabel())};
            for (const std::string& t : page.translation.outline.targets) anchors.push_back(t);
            for (const std::string& anchor : anchors) {
                map_.label(i, anchor, label);
                const auto [owner, first] = owners.emplace(foldedCase(label.view()), i);
                if (first) continue;
                page.diag.derror("context string " + std::string(label.view()) + " also given by " +
                                 pages_[owner->second]->path);
            }
        }

        std::vector<std::string> titles;
        for (const auto& page : pages_) titles.push_back(page->translation.outline.title);
        const std::string name = manualName(titles);
        for (auto& page : pages_) {
            if (!page->read) continue;
            const Html5Outline& outline = page->translation.outline;
            page->title = html5::ansiText(outline.title);
            page->shortTitle = html5::ansiText(withoutManualName(outline.title, name));
            std::vector<std::string> keywords{page->shortTitle};
            for (const Html5OutlineHeading& h : outline.headings) keywords.push_back(html5::ansiText(h.text));
            page->keywords = keywordFootnotes(keywords);
        }
    }

    // The browse sequence's number of a page: its place in reading order.
    std::string browseNumber(std::size_t page) const {
        std::string digits = std::to_string(page + 1);
        const std::size_t width = std::max<std::size_t>(4, std::to_string(pages_.size()).size());
        return "manual:" + std::string(width - digits.size(), '0') + digits;
    }

    void convertPage(std::size_t i) {
        Page& page = *pages_[i];
        if (!page.read) return;
        const DosTime start = hostClock().now();
        pageWork(page, [&] {
            RunNames run;
            setRunValue(run.input, page.hostFile, page.diag);
            setRunValue(run.rtf, joined(output_, page.rtf), page.diag);
            setRunValue(run.definitions, options_.definitions, page.diag);
            std::string folder(folderOf(page.path));
            std::replace(folder.begin(), folder.end(), '/', '\\');
            if (!folder.empty()) folder.push_back('\\');
            if (!run.document.path.assign(folder)) page.diag.fileError("command-line value too long");
            setRunValue(run.document.name, fileNameOf(page.path), page.diag);
            run.document.SpaltenMax = options_.columns;
            run.document.keywords = page.keywords;
            run.document.browse = browseNumber(i);
            RunHost host;
            host.manual = ManualLinks{&map_, i, &page.tally};
            host.sizes = sizes_.get();
            host.pictures = pictures_.get();
            page.diag.mapLines(&page.translation.sourceLine);
            const std::string_view text = page.translation.document;
            struct Unmap {
                Diagnostics& diag;
                ~Unmap() { diag.mapLines(nullptr); }
            } unmap{page.diag};
            convert(run, &text, page.diag, host, start);
        });
        // What the contents file and the summary need stays.
        page.translation.document = std::string();
        page.translation.sourceLine = std::vector<unsigned>();
    }

    // Every page converted on its own thread, its messages written when its
    // turn comes, in reading order.
    void convertPages() {
        inTurn(
            pages_.size(), jobs(), [&](std::size_t i) { convertPage(i); },
            [&](std::size_t i) { diag_.print(pages_[i]->sink.take()); });
    }

    std::string topLabel(std::size_t page) const {
        LabelText label;
        map_.label(page, headLabel(), label);
        return std::string(label.view());
    }

    bool converted(std::size_t page) const { return pages_[page]->read && !pages_[page]->failed; }

    // The lines of a contents file from the first page's lists of links that
    // hold lists of links themselves; none when it has no such list.
    std::vector<ContentsLine> contentsFromLists() const {
        struct Entry {
            std::string text;
            std::string label;
            std::vector<Entry> children;
        };
        std::vector<ContentsLine> lines;
        if (!converted(0)) return lines;
        const Html5Outline& outline = pages_[0]->translation.outline;
        // The lists as a tree: each item its first link and the lists inside
        // it or inside the description behind it.
        std::vector<std::vector<Entry>*> lists;  // the open lists
        std::vector<std::vector<Entry>> roots;  // the outermost lists
        int items = 0;                          // the items open
        bool linkTaken = false;                 // the open item has its link
        for (const Html5OutlineStep& step : outline.lists) {
            switch (step.mark) {
                case Html5OutlineMark::ListBegin:
                    if (lists.empty()) {
                        roots.emplace_back();
                        lists.push_back(&roots.back());
                    } else if (!lists.back()->empty()) {
                        lists.push_back(&lists.back()->back().children);
                    } else {
                        lists.push_back(lists.back());
                    }
                    break;
                case Html5OutlineMark::ListEnd:
                    if (!lists.empty()) lists.pop_back();
                    break;
                case Html5OutlineMark::ItemBegin:
                    if (lists.empty()) break;
                    lists.back()->emplace_back();
                    ++items;
                    linkTaken = false;
                    break;
                case Html5OutlineMark::ItemEnd:
                    --items;
                    linkTaken = true;
                    break;
                case Html5OutlineMark::MoreBegin:
                case Html5OutlineMark::MoreEnd:
                    linkTaken = true;
                    break;
                case Html5OutlineMark::Link: {
                    if (lists.empty() || lists.back()->empty() || linkTaken || items <= 0) break;
                    const Html5OutlineLink& link = outline.links[step.link];
                    const PageTarget target = map_.resolve(0, link.href);
                    Entry& entry = lists.back()->back();
                    entry.text = contentsTextOf(html5::ansiText(link.text));
                    if ((target.kind == PageLink::Page || target.kind == PageLink::MissingFragment) &&
                        converted(target.page)) {
                        LabelText label;
                        const bool top = target.fragment.empty() || target.kind == PageLink::MissingFragment;
                        map_.label(target.page, top ? headLabel() : std::string_view(target.fragment), label);
                        entry.label.assign(label.view());
                    }
                    linkTaken = true;
                    break;
                }
            }
        }
        // Entries without a text or a way on go; the deepest level is 9.
        const auto emit = [&lines](const auto& self, const std::vector<Entry>& entries, int level) -> void {
            for (const Entry& e : entries) {
                if (e.text.empty() && e.children.empty()) continue;
                const std::string text = e.text.empty() ? std::string("...") : e.text;
                if (e.children.empty() || level == 9) {
                    if (!e.label.empty()) lines.push_back(ContentsLine{level, text, e.label});
                    continue;
                }
                lines.push_back(ContentsLine{level, text, {}});
                if (!e.label.empty()) lines.push_back(ContentsLine{level + 1, text, e.label});
                self(self, e.children, level + 1);
            }
        };
        const auto nested = [](const std::vector<Entry>& list) {
            for (const Entry& e : list) {
                for (const Entry& c : e.children) {
                    if (!c.label.empty() || !c.children.empty()) return true;
                }
            }
            return false;
        };
        for (const std::vector<Entry>& list : roots) {
            if (nested(list)) emit(emit, list, 1);
        }
        return lines;
    }

    // The contents from the pages' headings: each page in reading order,
    // as a book of its second-level headings where they are jump targets.
    std::vector<ContentsLine> contentsFromHeadings() const {
        std::vector<ContentsLine> lines;
        LabelText label;
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            if (!converted(i)) continue;
            const Page& page = *pages_[i];
            const std::string text = contentsTextOf(page.shortTitle);
            std::vector<ContentsLine> sections;
            for (const Html5OutlineHeading& h : page.translation.outline.headings) {
                if (h.level != 2 || h.label.empty()) continue;
                map_.label(i, h.label, label);
                sections.push_back(ContentsLine{2, contentsTextOf(html5::ansiText(h.text)), std::string(label.view())});
            }
            if (sections.empty()) {
                lines.push_back(ContentsLine{1, text, topLabel(i)});
                continue;
            }
            lines.push_back(ContentsLine{1, text, {}});
            lines.push_back(ContentsLine{2, text, topLabel(i)});
            lines.insert(lines.end(), sections.begin(), sections.end());
        }
        return lines;
    }

    void writeProject() {
        HelpProject project;
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            if (!converted(i)) continue;
            if (project.contents.empty()) project.contents = topLabel(i);
            project.files.push_back(pages_[i]->rtf);
        }
        project.title = options_.title ? *options_.title : projectTitle(pages_[0]->title);
        if (project.title.empty()) project.title = "Manual";
        // The bitmaps are in the output folder, the project's own.
        if (!pictures_->bitmaps().empty()) project.bitmapFolder = ".";
        writeWhole(joined(output_, projectName_), projectText(project), diag_);
        std::vector<ContentsLine> lines = contentsFromLists();
        if (lines.empty()) lines = contentsFromHeadings();
        writeWhole(joined(output_, contentsName_), contentsText(helpFile_, project.title, lines), diag_);
    }

    void printSummary(const DosTime& start) {
        unsigned warnings = 0;
        unsigned errors = 0;
        diag_.value_of_WarningsErrors(&warnings, &errors);
        std::size_t converted = 0;
        std::size_t jumps = 0;
        unsigned leaving = 0;
        // The targets that jumps miss: files below the root that are no
        // page, and pages that failed; how often, and where first.
        struct Miss {
            std::size_t count = 0;
            std::size_t page = 0;
            unsigned line = 0;
        };
        std::map<std::string, Miss> missed;
        std::vector<std::string> missedOrder;
        const auto miss = [&](const std::string& target, std::size_t page, unsigned line) {
            auto [at, first] = missed.emplace(target, Miss{0, page, line});
            if (first) missedOrder.push_back(target);
            ++at->second.count;
        };
        std::size_t dead = 0;
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            const Page& page = *pages_[i];
            unsigned w = 0;
            unsigned e = 0;
            page.diag.value_of_WarningsErrors(&w, &e);
            warnings += w;
            errors += e;
            if (!this->converted(i)) continue;
            ++converted;
            jumps += page.tally.jumps.size();
            leaving += page.tally.leaving;
            for (const PageTally::Jump& j : page.tally.jumps) {
                if (this->converted(j.page)) continue;
                ++dead;
                miss(pages_[j.page]->path, i, j.line);
            }
            for (const PageTally::Missing& m : page.tally.missing) {
                ++dead;
                miss(m.target, i, m.line);
            }
        }
        diag_.printFormat("\ntime in use : %.2f sec", diffTime(start, hostClock().now()));
        diag_.printFormat("\nWarnings    : %u", warnings);
        diag_.printFormat("\nErrors      : %u", errors);
        diag_.printFormat("\nPages       : %zu found, %zu converted, %zu failed", pages_.size(), converted,
                          pages_.size() - converted);
        const char* label = "\nFailed      : ";
        for (const auto& page : pages_) {
            if (!page->failed) continue;
            diag_.printFormat("%s%s: %s", label, page->path.c_str(), page->why.c_str());
            label = "\n              ";
        }
        diag_.printFormat("\nTopics      : %zu", converted);
        diag_.printFormat("\nJumps       : %zu, %zu to a missing target", jumps + dead, dead);
        // The targets missed most come first; of as many, the one met first.
        std::stable_sort(missedOrder.begin(), missedOrder.end(), [&missed](const std::string& a, const std::string& b) {
            return missed[a].count > missed[b].count;
        });
        constexpr std::size_t kMissesShown = 10;
        label = "\nMissing     : ";
        for (std::size_t k = 0; k < missedOrder.size() && k < kMissesShown; ++k) {
            const Miss& m = missed[missedOrder[k]];
            diag_.printFormat("%s%s (%zu), first in %s line %u", label, missedOrder[k].c_str(), m.count,
                              pages_[m.page]->path.c_str(), m.line);
            label = "\n              ";
        }
        if (missedOrder.size() > kMissesShown)
            diag_.printFormat("%sand %zu targets more", label, missedOrder.size() - kMissesShown);
        diag_.printFormat("\nLeaving     : %u links to pages outside the manual", leaving);
        diag_.printFormat("\nPictures    : %zu", pictures_->bitmaps().size());
        diag_.printFormat("\nDEF-File    : %s", options_.definitions.c_str());
        diag_.printFormat("\nProjekt-File: %s", joined(output_, projectName_).c_str());
        diag_.printFormat("\nContents    : %s\n\n", joined(output_, contentsName_).c_str());
    }

    const std::vector<std::string>& startArgs_;
    const ManualOptions& options_;
    Diagnostics& diag_;
    std::string root_;                    // the manual's root folder, as the host names it
    std::vector<std::string> startPages_;  // below the root
    std::string output_;
    std::string projectName_;
    std::string contentsName_;
    std::string helpFile_;
    std::unique_ptr<const Sizes> sizes_;
    std::unique_ptr<PictureSet> pictures_;  // every page's, each source converted once
    FolderListings listings_;
    std::unordered_set<std::string> lookedUp_;  // the paths of links looked up in the listings
    PageMap map_;
    std::vector<std::unique_ptr<Page>> pages_;  // in reading order, numbered as in the map
};

}  // namespace

bool asksForManual(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--manual" || arg.rfind("--manual=", 0) == 0) return true;
    }
    return false;
}

// manual -> { --manual[=<file>] | --root=<dir> | --long-names | --no-urls | --html5 | --pictures | --colours=<n> | -o <dir> | -j <n>
//           | -a<number> | -d<file> | -p<file> | -s | -t <title> } START { START }
int manualCommand(int argc, char** argv, Diagnostics& diag, const DosTime& start) {
    const char* programName = argc > 0 ? argv[0] : nullptr;
    ManualOptions options;
    std::vector<std::string> starts;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.empty() || arg[0] != '-') {
            starts.emplace_back(arg);
            continue;
        }
        if (arg == "--help") return longHelpText(programName, diag);
        if (arg == "--version") return 0;
        if (arg == "--html5" || arg == "--pictures") continue;  // the manual's pages are read so anyway
        if (arg.rfind("--", 0) == 0) {
            const std::size_t equals = arg.find('=');
            const std::string_view name = arg.substr(0, equals);
            const std::string_view value = equals == std::string_view::npos ? "" : arg.substr(equals + 1);
            if (name == "--manual") {
                if (equals != std::string_view::npos && value.empty()) return helpText(programName, diag);
                options.project.assign(value);
            } else if (name == "--root" && !value.empty()) {
                options.root = std::string(value);
            } else if (arg == "--long-names") {
                options.longNames = true;
            } else if (arg == "--no-urls") {
                options.addresses = false;
            } else if (name == "--colours") {
                PictureColours colours;
                if (!pictureColours(value, colours)) return helpText(programName, diag);
                options.colours = static_cast<int>(colours);
            } else if (name == "--translation") {
                diag.fileError("option does not go with --manual: --translation");
            } else {
                return helpText(programName, diag);
            }
            continue;
        }
        const char option = arg.size() > 1 ? arg[1] : '\0';
        const std::string_view rest = arg.size() > 2 ? arg.substr(2) : std::string_view();
        // -o and -j take the rest of the argument, or the next one.
        const auto valueOf = [&](std::string_view& value) {
            if (!rest.empty()) {
                value = rest;
                return true;
            }
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        std::string_view value;
        switch (option) {
            case 'a':
                options.columns = columnLimit(rest, diag);
                break;
            case 'd':
                options.definitions.assign(rest);
                break;
            case 'p':
                options.project.assign(rest);
                break;
            case 's':
                options.printSettings = true;
                break;
            case 't':
                if (i + 1 >= argc) return helpText(programName, diag);
                options.title = std::string(argv[++i]);
                break;
            case 'o':
                if (!valueOf(value)) return helpText(programName, diag);
                options.outputFolder.assign(value);
                break;
            case 'j':
                if (!valueOf(value)) return helpText(programName, diag);
                options.jobs = jobCount(value, diag);
                break;
            case 'r':
            case 'f':
                diag.fileError(std::string("option does not go with --manual: -") + option);
            default:
                return helpText(programName, diag);
        }
    }
    if (starts.empty()) return helpText(programName, diag);
    return convertManual(starts, options, diag, start);
}

int convertManual(const std::vector<std::string>& starts, const ManualOptions& options, Diagnostics& diag,
                  const DosTime& start) {
    // The values that reach the project file or a page's names are taken
    // as a page's run takes its options.
    FileNameText check;
    setRunValue(check, options.definitions, diag);
    if (options.title) setRunValue(check, *options.title, diag);
    ManualRun run(starts, options, diag);
    return run.run(start);
}

void printManualHelp(Diagnostics& diag) {
    for (const ManualOptionRow& row : kManualOptions) {
        const std::string_view shown = row.shown;
        const char* gap = shown.size() < 8 ? "\t\t" : shown.size() < 16 ? "\t" : "\n\t\t";
        diag.printFormat("%s%s%s\n", row.shown, gap, row.help[0]);
        if (row.help[1] != nullptr) diag.printFormat("\t\t%s\n", row.help[1]);
    }
}
