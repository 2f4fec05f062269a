#include "Platform/Async/MainLoop.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Import/BrowserImportView.h"
#include "Views/Library/LibraryPaging.h"
#include "Views/Library/LibraryViews.h"
#include "Views/Library/SearchPreparation.h"

#include <fmt/format.h>

#include <map>

namespace Harnwick {

using namespace UI;

namespace {

namespace Entry {
struct Heading {
    std::string title;
    bool operator==(const Heading&) const = default;
};
struct Folder {
    BookmarkFolder folder;
    bool operator==(const Folder&) const = default;
};
struct NewFolder {
    bool operator==(const NewFolder&) const = default;
};
struct Link {
    Bookmark bookmark;
    bool operator==(const Link&) const = default;
};
} // namespace Entry

using BookmarkEntry = std::variant<Entry::Heading, Entry::Folder, Entry::NewFolder, Entry::Link>;

/// One section per folder name, sorted by name, each newest first.
std::vector<BookmarkEntry> entriesOf(const std::vector<BookmarkFolder>& folders, std::vector<Bookmark> bookmarks) {
    std::vector<BookmarkEntry> entries{Entry::Heading{"Folders"}};
    std::map<RowID, std::string> names;
    for (const auto& folder : folders) {
        names[folder.rowID] = folder.name;
        entries.emplace_back(Entry::Folder{folder});
    }
    entries.emplace_back(Entry::NewFolder{});

    std::map<std::string, std::vector<Bookmark>> sections;
    for (auto& bookmark : bookmarks) {
        const auto name = bookmark.folder && names.contains(*bookmark.folder) ? names[*bookmark.folder] : "Unfiled";
        sections[name].push_back(std::move(bookmark));
    }
    for (auto& [name, items] : sections) {
        entries.emplace_back(Entry::Heading{name});
        for (auto& bookmark : items)
            entries.emplace_back(Entry::Link{std::move(bookmark)});
    }
    return entries;
}

/// Split at commas, without empty pieces, each trimmed of spaces and tabs.
std::vector<std::string> tagsOf(std::string_view text) {
    std::vector<std::string> tags;
    for (const auto piece : Text::split(text, ","))
        if (!piece.empty())
            tags.emplace_back(Text::trim(piece, [](char32_t c) { return c == ' ' || c == '\t'; }));
    return tags;
}

} // namespace

View BookmarksView(AppEnvironment& env) {
    const auto query = makeState<std::string>();
    const auto revision = makeState<int>(0);
    const auto folderName = makeState<std::string>();
    const auto importShown = makeState(false);
    // Typed tags, kept until the window closes, so that a reload does not take them back.
    const auto drafts = std::make_shared<std::map<UUID, std::string>>();
    // The one bookmark whose tag field is open; the others show their tags only.
    const auto editing = makeState<std::optional<UUID>>();
    const auto entries = makeState<std::vector<BookmarkEntry>>();
    const LibraryPaging paging(query);
    const auto reload = [revision] { revision.set(revision() + 1); };

    const auto load = [&env, entries, paging](const std::tuple<std::string, int, std::size_t>& request) {
        std::vector<Bookmark> bookmarks;
        std::vector<BookmarkFolder> folders;
        try {
            bookmarks = env.bookmarks.bookmarks(std::get<0>(request), std::get<2>(request));
        } catch (const std::exception&) {
        }
        try {
            folders = env.bookmarks.folders();
        } catch (const std::exception&) {
        }
        paging.fetched(bookmarks.size(), std::get<2>(request));
        entries.set(entriesOf(folders, std::move(bookmarks)));
    };
    const auto later = [reload](std::function<void()> change, std::function<void()> done = {}) {
        // A row's own button, or field, is destroyed by the reload that follows its action.
        MainLoop::post([reload, change, done] {
            try {
                change();
                if (done)
                    done();
            } catch (const std::exception& error) {
                // The list shows what the store holds, and the fields keep what was typed.
                showToast(error.what(), "bookmarks");
            }
            reload();
        });
    };
    const auto addFolder = [&env, folderName, later] {
        const auto name = folderName();
        if (name.empty())
            return;
        later([&env, name] { env.bookmarks.addFolder(name); }, [folderName] { folderName.set(""); });
    };

    const auto bookmarkRow = [&env, drafts, editing, later](const Bookmark& bookmark) {
        const Binding<std::string> draft{
            [drafts, bookmark] {
                const auto typed = drafts->find(bookmark.id);
                return typed != drafts->end() ? typed->second : Text::join(bookmark.tags, ", ");
            },
            [drafts, id = bookmark.id](std::string text) { (*drafts)[id] = std::move(text); }};
        const auto saveTags = [&env, later, draft, editing, bookmark] {
            later([&env, tags = tagsOf(draft()), bookmark] { env.bookmarks.setTags(tags, bookmark); },
                  [editing] { editing.set(std::nullopt); });
        };
        const auto isEditing = [editing, id = bookmark.id] { return editing.get() == id; };
        const Binding<bool> edits{isEditing, [editing, id = bookmark.id](bool isOn) {
                                      editing.set(isOn ? std::optional(id) : std::nullopt);
                                  }};
        const auto remove = [&env, later, bookmark] { later([&env, bookmark] { env.bookmarks.remove(bookmark); }); };
        const auto lines = VStack(4, {Label(bookmark.title, {.lines = 1}), Footnote(bookmark.urlString, {.lines = 1}),
                                      Footnote(Text::join(bookmark.tags, " · "), {.lines = 1}).style("accent"),
                                      // Built only while it is open: a field costs more than the rest of the row, and a
                                      // key in the search builds the rows in sight anew.
                                      When(isEditing, [=] {
                                          return TextField("Tags, comma separated", draft,
                                                           {.name = "Tags of " + bookmark.title, .onSubmit = saveTags})
                                              .style("caption")
                                              .maximumWidth(360)
                                              .align(Align::start)
                                              .autofocus();
                                      })});
        return HStack(12, {Icon(Symbol("star.fill")).style("dim-label"), lines.expandWidth(),
                           IconToggle("Edit tags of " + bookmark.title, Symbol("tag"), edits)
                               .style("flat")
                               .align(Align::end, Align::center),
                           IconButton("Delete", Symbol("trash"), remove)
                               .style("flat")
                               .spokenAs("Delete " + bookmark.title)
                               .align(Align::end, Align::center)})
            .margin(6, 8)
            .contextMenu([remove] { return Menu{{.title = "Delete", .action = remove}}; });
    };
    const auto build = [=](const BookmarkEntry& entry) {
        return std::visit(
            Overloaded{
                [](const Entry::Heading& heading) { return Heading(heading.title).style("list-heading"); },
                [](const Entry::Folder& folder) {
                    return Row(folder.folder.name, {.symbol = Symbol("folder"), .lines = 1});
                },
                [=](const Entry::NewFolder&) {
                    return HStack(8, {TextField("New folder", folderName, {.onSubmit = [] {}}).expandWidth(),
                                      Button("Add", addFolder)})
                        .margin(6, 8);
                },
                [=](const Entry::Link& link) { return bookmarkRow(link.bookmark); },
            },
            entry);
    };
    const auto open = [&env](const BookmarkEntry& entry) {
        const auto* link = std::get_if<Entry::Link>(&entry);
        if (!link)
            return;
        if (const auto url = URL::parse(link->bookmark.urlString)) {
            env.tabs.load(*url);
            env.showBookmarks.set(false);
        }
    };
    const auto more = paging.moreButton();
    const auto screen =
        VStack(6, {SearchField("Name, URL, or tag", query).margin({6, 12, 0, 12}),
                   List("Bookmarks", entries, build, open).expand(), more})
            .title("Bookmarks")
            .toolbar({DoneButton()}, {Button("Import…", [&env, importShown] { showBrowserImport(env, importShown); })});
    // The list is read again when the import screen is left.
    const auto request = [query, revision, paging, importShown] {
        return std::tuple(query(), revision() + (importShown() ? 1 : 0), paging.limit());
    };
    return screen.keep(observe(request, load))
        .keep(preparingSearch([&env](std::size_t count) { return env.bookmarks.prepareSearch(count); },
                              [&env] { return env.bookmarks.searchRevision(); }));
}

} // namespace Harnwick
