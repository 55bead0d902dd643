#include "ContentsSections.h"

#include <map>
#include <optional>

namespace ulklibrary {

namespace {

constexpr std::size_t kTop = static_cast<std::size_t>(-1);

// A title as the visible text writes it: whitespace as single blanks, none
// at either end.
std::string AsVisible(std::string_view title) {
    std::string out;
    for (const char c : title) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (!blank)
            out.push_back(c);
        else if (!out.empty() && out.back() != ' ')
            out.push_back(' ');
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

ContentsSections::ContentsSections(const std::vector<ContentsEntry>& contents) {
    // Children in the order the contents list them; an entry whose parent
    // is not there stands at the top.
    std::map<int, std::size_t> byId;
    for (std::size_t i = 0; i < contents.size(); ++i)
        byId.emplace(contents[i].id, i);
    std::map<std::size_t, std::vector<std::size_t>> children;
    std::vector<std::size_t> top;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const auto parent = byId.find(contents[i].parentId);
        if (contents[i].parentId == 0 || parent == byId.end() || parent->second == i)
            top.push_back(i);
        else
            children[parent->second].push_back(i);
    }
    // Walked from the top (a stack, not recursion: a book's contents may
    // nest as deep as it likes), so that an entry in a cycle of parents,
    // which no top entry reaches, is left out, and none is visited twice.
    std::vector<bool> visited(contents.size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> stack; // entry, parent in entries_
    for (auto i = top.rbegin(); i != top.rend(); ++i)
        stack.emplace_back(*i, kTop);
    while (!stack.empty()) {
        const auto [i, parent] = stack.back();
        stack.pop_back();
        if (visited[i])
            continue;
        visited[i] = true;
        entries_.push_back({&contents[i], parent});
        const std::size_t self = entries_.size() - 1;
        if (const auto found = children.find(i); found != children.end())
            for (auto child = found->second.rbegin(); child != found->second.rend(); ++child)
                stack.emplace_back(*child, self);
    }
}

std::vector<std::string> ContentsSections::At(int page, std::size_t index,
                                              std::string_view pageText) const {
    // The last entry in reading order whose start is at or before the
    // place: entries of earlier pages, then those of this page found so far.
    std::optional<std::size_t> holder;
    int holderPage = -1;
    std::size_t cursor = 0; // where the last entry of this page was found
    bool passed = false;    // an entry of this page starts after the place
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const int start = entries_[i].entry->page;
        if (start > page)
            continue;
        if (start < page) {
            // A later entry of an earlier page, or one of the same page,
            // follows in reading order; an earlier page after a later one
            // (contents out of order) does not take the place back.
            if (start >= holderPage) {
                holder = i;
                holderPage = start;
            }
            continue;
        }
        if (passed)
            continue;
        const std::string title = AsVisible(entries_[i].entry->title);
        const std::size_t found =
            title.empty() ? std::string_view::npos : pageText.find(title, cursor);
        if (found != std::string_view::npos)
            cursor = found;
        if (cursor > index) {
            passed = true;
            continue;
        }
        holder = i;
        holderPage = page;
        if (found != std::string_view::npos)
            cursor = found + title.size();
    }
    std::vector<std::string> titles;
    for (std::size_t at = holder.value_or(kTop), depth = 0; at != kTop && depth < entries_.size();
         at = entries_[at].parent, ++depth)
        titles.insert(titles.begin(), entries_[at].entry->title);
    return titles;
}

} // namespace ulklibrary
