#include "links/pagemap.hpp"

std::size_t PageMap::add(std::string_view path) {
    const auto [at, added] = byPath_.emplace(std::string(path), pages_.size());
    if (!added) return at->second;
    ManualPage page;
    page.path.assign(path);
    pages_.push_back(std::move(page));
    const auto [folded, first] = byFoldedPath_.emplace(foldedCase(path), at->second);
    if (!first) folded->second = npos;
    return at->second;
}

std::size_t PageMap::findExact(std::string_view path) const {
    const auto exact = byPath_.find(std::string(path));
    return exact == byPath_.end() ? npos : exact->second;
}

std::size_t PageMap::find(std::string_view path) const {
    const std::size_t exact = findExact(path);
    if (exact != npos) return exact;
    const auto folded = byFoldedPath_.find(foldedCase(path));
    return folded == byFoldedPath_.end() ? npos : folded->second;
}

bool pathBelowRoot(std::string_view fromPage, std::string_view href, std::string& path, std::string& fragment) {
    const std::size_t hash = href.find('#');
    fragment.assign(hash == std::string_view::npos ? std::string_view() : href.substr(hash + 1));
    std::string_view file = href.substr(0, hash);
    const std::size_t slash = fromPage.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : fromPage.substr(0, slash);
    if (file.empty()) {
        path.assign(fromPage);
        return true;
    }
    // The steps of the folder and then of the target, "." left out and ".."
    // taking the step before it along.
    std::vector<std::string_view> steps;
    const auto walk = [&steps](std::string_view text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t stop = text.find('/', start);
            if (stop == std::string_view::npos) stop = text.size();
            const std::string_view step = text.substr(start, stop - start);
            if (step == "..") {
                if (steps.empty()) return false;
                steps.pop_back();
            } else if (!step.empty() && step != ".") {
                steps.push_back(step);
            }
            start = stop + 1;
        }
        return true;
    };
    if (!walk(folder) || !walk(file)) {
        path.assign(file);
        return false;
    }
    path.clear();
    for (std::string_view step : steps) {
        if (!path.empty()) path.push_back('/');
        path.append(step);
    }
    return true;
}

PageTarget PageMap::resolve(std::size_t fromPage, std::string_view href) const {
    PageTarget target;
    if (!pathBelowRoot(pages_[fromPage].path, href, target.path, target.fragment)) {
        target.kind = PageLink::Outside;
        return target;
    }
    target.page = find(target.path);
    if (target.page == npos) {
        target.kind = PageLink::Missing;
        return target;
    }
    const bool found = definesFragment(pages_[target.page].targets, target.fragment);
    target.kind = found ? PageLink::Page : PageLink::MissingFragment;
    return target;
}

void PageMap::label(std::size_t page, std::string_view anchor, LabelText& out) const {
    Text<2 * LabelText::capacity> labelText(pages_[page].prefix);
    labelText.appendCut(".");
    labelText.appendCut(anchor);
    path2rlf(labelText.view().substr(0, LabelText::capacity), out);
}
