#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/JSONTree.h"
#include "Features/Import/Reading.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace Harnwick::BrowserDataImport {

namespace {

using Key = JSONTree::Key;
using Index = JSONTree::Index;
using Source = BrowserImportPayload::Source;

constexpr auto firefoxRoots = std::to_array<std::string_view>(
    {"placesRoot", "bookmarksMenuFolder", "toolbarFolder", "unfiledBookmarksFolder", "mobileFolder"});

/// A list still to be walked, and the folders around it.
struct PendingList {
    std::vector<Index> nodes;
    std::size_t next = 0;
    FolderPath path;
};

/// Walks lists of nodes depth first and in order. `visit` gets each node that has a type, with the type and the
/// folders around it, and returns the list of a folder that is to be walked next.
template <typename Visit>
void walk(const JSONTree& tree, std::vector<Index> top, Visit visit) {
    std::vector<PendingList> stack;
    stack.push_back({.nodes = std::move(top)});
    while (!stack.empty()) {
        auto& list = stack.back();
        if (list.next == list.nodes.size()) {
            stack.pop_back();
            continue;
        }
        const auto node = list.nodes[list.next++];
        const auto type = tree.text(node, Key::type);
        if (tree.isEmptyObject(node) || !type)
            continue;
        if (std::optional<PendingList> inner = visit(node, *type, list.path))
            stack.push_back(std::move(*inner));
    }
}

/// The list of a folder node, inside the folders of `path` and, unless its name is empty, of its own.
PendingList folderList(const JSONTree& tree, Index node, const FolderPath& path, std::string_view name) {
    const auto trimmed = Text::trim(name);
    return {.nodes = tree.objects(node, Key::children).value_or(std::vector<Index>()),
            .path = trimmed.empty() ? path : path.appending(Text::repaired(trimmed))};
}

void addBookmark(BrowserImportPayload& payload, const JSONTree& tree, Index node, Key address, Key title,
                 const FolderPath& path, const std::function<std::optional<Date>()>& added) {
    const auto text = tree.text(node, address);
    const auto url = text ? webURL(*text) : std::nullopt;
    if (!Detail::admitsBookmark(payload, url))
        return;
    payload.bookmarks.push_back({
        .url = *url,
        .title = cleanTitle(tree.text(node, title).value_or(""), *url),
        .folderPath = path,
        .addedAt = added(),
    });
}

BrowserImportPayload chromiumBookmarks(const JSONTree& tree) {
    const auto roots = tree.member(tree.root(), Key::roots);
    if (!roots || tree.kind(*roots) != JSONTree::Kind::object)
        throw HarnwickError::unusableFile(notChromiumBookmarks);

    BrowserImportPayload payload{.source = Source::chromiumBookmarks};
    for (const auto key : {Key::bookmarkBar, Key::other, Key::synced}) {
        const auto root = tree.member(*roots, key);
        if (!root || tree.kind(*root) != JSONTree::Kind::object)
            continue;
        walk(tree, tree.objects(*root, Key::children).value_or(std::vector<Index>()),
             [&](Index node, std::string_view type, const FolderPath& path) -> std::optional<PendingList> {
                 if (type == "folder")
                     return folderList(tree, node, path, tree.text(node, Key::name).value_or(""));
                 if (type == "url") {
                     addBookmark(payload, tree, node, Key::url, Key::name, path, [&]() -> std::optional<Date> {
                         const auto added = tree.text(node, Key::dateAdded);
                         const auto microseconds = added ? Text::toInteger(*added) : std::nullopt;
                         return microseconds ? chromiumDate(*microseconds) : std::nullopt;
                     });
                 }
                 return std::nullopt;
             });
    }
    return payload;
}

BrowserImportPayload firefoxBackup(const JSONTree& tree) {
    BrowserImportPayload payload{.source = Source::firefoxBackup};
    walk(tree, {tree.root()},
         [&](Index node, std::string_view type, const FolderPath& path) -> std::optional<PendingList> {
             if (type == "text/x-moz-place-container") {
                 const auto root = tree.text(node, Key::root);
                 const bool isRoot = root && std::ranges::find(firefoxRoots, *root) != firefoxRoots.end();
                 return folderList(tree, node, path, isRoot ? "" : tree.text(node, Key::title).value_or(""));
             }
             if (type == "text/x-moz-place") {
                 addBookmark(payload, tree, node, Key::uri, Key::title, path, [&]() -> std::optional<Date> {
                     const auto added = tree.number(node, Key::dateAddedMicroseconds);
                     return added ? unixDate(*added) : std::nullopt;
                 });
             }
             return std::nullopt;
         });
    return payload;
}

std::optional<std::int64_t> wholeNumber(double value) {
    if (!std::isfinite(value) || value < -9.0e18 || value > 9.0e18)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

/// The visits of a list, one for each address. A large list holds hundreds of thousands of addresses, so an entry
/// keeps views into the tree, and the table holds only their positions.
class VisitTable {
public:
    struct Entry {
        std::string_view address;
        std::string_view rawTitle;
        Date lastVisit;
        std::int64_t visitCount;
    };

    /// The entry for `address`, or a new one made by `make`.
    template <typename Make>
    std::pair<Entry&, bool> find(std::string_view address, Make make) {
        if (2 * (entries_.size() + 1) > slots_.size())
            grow();
        for (auto slot = hash(address) & (slots_.size() - 1);; slot = (slot + 1) & (slots_.size() - 1)) {
            if (slots_[slot] == empty) {
                slots_[slot] = static_cast<std::uint32_t>(entries_.size());
                entries_.push_back(make());
                return {entries_.back(), true};
            }
            if (auto& entry = entries_[slots_[slot]]; entry.address == address)
                return {entry, false};
        }
    }

    std::deque<Entry>& entries() { return entries_; }

private:
    static constexpr std::uint32_t empty = std::numeric_limits<std::uint32_t>::max();

    static std::size_t hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

    void grow() {
        std::vector<std::uint32_t> slots(std::max<std::size_t>(64, slots_.size() * 2), empty);
        for (std::uint32_t index = 0; index < entries_.size(); ++index) {
            auto slot = hash(entries_[index].address) & (slots.size() - 1);
            while (slots[slot] != empty)
                slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = index;
        }
        slots_ = std::move(slots);
    }

    std::deque<Entry> entries_;
    std::vector<std::uint32_t> slots_;
};

BrowserImportPayload visitList(const JSONTree& tree, const std::vector<Index>& elements, Source source) {
    VisitTable table;
    // Addresses that the web-address rule changed, such as those with a scheme in capitals, are kept here.
    std::deque<std::string> changedAddresses;
    BrowserImportPayload payload{.source = source};

    for (const auto element : elements) {
        const auto address = tree.text(element, Key::url);
        const auto url = address ? webURL(*address) : std::nullopt;
        if (!url) {
            ++payload.skipped;
            continue;
        }
        auto time = tree.number(element, Key::timeUsec);
        if (!time) {
            if (const auto text = tree.text(element, Key::timeUsec))
                time = Detail::decimal(*text);
        }
        const auto date = time && *time > 0 ? unixDate(*time) : std::nullopt;
        if (!date) {
            ++payload.skipped;
            continue;
        }
        const auto counted = tree.number(element, Key::visitCount);
        const auto count = std::max<std::int64_t>(counted ? wholeNumber(*counted).value_or(1) : 1, 1);
        const auto rawTitle = tree.text(element, Key::title).value_or("");

        std::string_view key = Text::trim(*address);
        if (key != url->string())
            key = changedAddresses.emplace_back(url->string());
        auto [entry, isNew] = table.find(key, [&] { return VisitTable::Entry{key, rawTitle, *date, count}; });
        if (isNew)
            continue;
        entry.visitCount = source == Source::chromeTakeout ? entry.visitCount + 1 : std::max(entry.visitCount, count);
        if (*date > entry.lastVisit) {
            entry.lastVisit = *date;
            if (!rawTitle.empty())
                entry.rawTitle = rawTitle;
        }
    }

    auto& entries = table.entries();
    std::vector<std::uint32_t> order(entries.size());
    for (std::uint32_t index = 0; index < order.size(); ++index)
        order[index] = index;
    std::ranges::stable_sort(
        order, [&](std::uint32_t a, std::uint32_t b) { return entries[a].lastVisit > entries[b].lastVisit; });
    payload.unread.historyPastLimit = order.size() > maximumVisits;
    order.resize(std::min(order.size(), maximumVisits));
    payload.history.reserve(order.size());
    for (const auto index : order) {
        const auto& entry = entries[index];
        const auto url = *URL::parse(entry.address);
        payload.history.push_back({url, cleanTitle(entry.rawTitle, url), entry.lastVisit, entry.visitCount});
    }
    return payload;
}

} // namespace

BrowserImportPayload parseJSON(std::string_view data) {
    const auto tree = JSONTree::parse(data);
    if (!tree)
        throw HarnwickError::unusableFile(unreadableJSON);
    const auto top = tree->root();
    const auto notAnExport = [] {
        return HarnwickError::unusableFile(
            "This JSON file is not a bookmarks or history export, so nothing can be imported from it.");
    };
    if (tree->kind(top) != JSONTree::Kind::object || tree->isEmptyObject(top))
        throw notAnExport();
    if (tree->member(top, Key::roots))
        return chromiumBookmarks(*tree);
    if (const auto visits = tree->objects(top, Key::history))
        return visitList(*tree, *visits, Source::safariHistory);
    if (const auto visits = tree->objects(top, Key::browserHistory))
        return visitList(*tree, *visits, Source::chromeTakeout);
    if (tree->text(top, Key::type) == "text/x-moz-place-container")
        return firefoxBackup(*tree);
    throw notAnExport();
}

BrowserImportPayload parseChromiumBookmarks(const JSON& object) {
    // The caller's value is written out and read back, so that one walk serves both.
    const auto tree = JSONTree::parse(object.dump(-1, ' ', false, JSON::error_handler_t::replace));
    if (!tree || tree->kind(tree->root()) != JSONTree::Kind::object)
        throw HarnwickError::unusableFile(notChromiumBookmarks);
    return chromiumBookmarks(*tree);
}

} // namespace Harnwick::BrowserDataImport
