#include "Features/LibraryIndex/LibraryIndexService.h"

#include "Core/Settings/SettingsStore.h"
#include "Platform/Async/Background.h"
#include "Platform/Storage/File.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

namespace {

constexpr std::size_t blockSize = 64 * 1024;

/// What the source gives, or none when reading it fails.
template <typename Read>
auto readSource(Read read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string joinedLines(std::initializer_list<std::string_view> parts) {
    std::vector<std::string_view> lines;
    std::ranges::copy_if(parts, std::back_inserter(lines), [](std::string_view part) { return !part.empty(); });
    return Text::join(lines, "\n");
}

/// The first characters of a UTF-8 text file, read a block at a time so that a large file is never read whole; none
/// when it cannot be read or what was read is not UTF-8.
std::optional<std::string> startOfTextFile(const Path& path, std::size_t characters) {
    try {
        File file(path, File::Mode::read);
        std::string bytes;
        for (;;) {
            const auto block = file.read(blockSize);
            bytes += block;
            const auto complete = block.empty() ? bytes.size() : Text::completeUTF8Length(bytes);
            const std::string_view text(bytes.data(), complete);
            if (!Text::isValidUTF8(text))
                return std::nullopt;
            // One character more than is kept, so that the last one kept cannot go on in the next block.
            if (block.empty() || Text::isLongerThan(text, characters))
                return std::string(Text::prefix(text, characters));
        }
    } catch (const FileError&) {
        return std::nullopt;
    }
}

std::string extensionOf(const std::string& localPath) {
    return Text::lowercasedASCII(std::string(Text::withoutPrefix(Path(localPath).extension().string(), ".")));
}

} // namespace

LibraryIndexService::LibraryIndexService(Services services) : services_(std::move(services)) {}

Task<std::size_t> LibraryIndexService::ingestLibrary(bool isPrivate) {
    if (isPrivate || !services_.settings.storeEmbeddings.get())
        co_return 0;
    // Runs of all windows take turns, so that two never replace the same items.
    const auto turn = co_await RAGEngine::runs().lock();
    // Whatever is stored after this is of this run.
    const auto replacing = services_.vectors.lastRow();
    std::size_t count = 0;
    std::vector<std::string> complete;

    if (const auto bookmarks = readSource([&] { return services_.bookmarks.bookmarks(); })) {
        for (const auto& bookmark : *bookmarks) {
            const auto tags = Text::join(bookmark.tags, " ");
            co_await handOver("bookmark",
                              {.text = joinedLines({bookmark.title, bookmark.urlString, bookmark.notes, tags}),
                               .title = bookmark.title,
                               .urlString = bookmark.urlString},
                              replacing);
            ++count;
        }
        complete.emplace_back("bookmark");
    }

    if (const auto notes = readSource([&] { return services_.notes.all(); })) {
        for (const auto& note : *notes) {
            // The title is often the note's best summary, and may be all that it has.
            co_await handOver("note",
                              {.text = joinedLines({note.title, note.markdown}),
                               .title = note.title,
                               .urlString = note.sourceURLString.value_or("note://" + note.id.string()),
                               .titleStandsAlone = true},
                              replacing);
            ++count;
        }
        complete.emplace_back("note");
    }

    if (const auto chats = readSource([&] { return services_.conversations.recent(mostChats); })) {
        for (const auto& chat : *chats) {
            if (chat.isPrivate)
                continue;
            const auto turns = services_.conversations.turns(chat);
            co_await handOver("chat",
                              {.text = Text::join(mapped(turns, &ChatTurn::text), "\n"),
                               .title = chat.title,
                               .urlString = chat.relatedURLString.value_or("chat://" + chat.id.string())},
                              replacing);
            ++count;
        }
        complete.emplace_back("chat");
    }

    const auto& downloads = services_.downloads.items();
    for (const auto& record : firstOf(std::vector(downloads), mostDownloads)) {
        auto text = co_await downloadText(record);
        if (text.empty())
            continue;
        co_await handOver(
            "download",
            {.text = std::move(text),
             .title = record.filename,
             .urlString = record.sourceURLString.empty() ? "download://" + record.id.string() : record.sourceURLString},
            replacing);
        ++count;
    }
    complete.emplace_back("download");

    if (const auto projects = readSource([&] { return services_.research.allProjects(); })) {
        for (const auto& project : *projects) {
            co_await handOver("research",
                              {.text = joinedLines({project.query, project.notes, project.reportMarkdown.value_or("")}),
                               .title = project.query,
                               .urlString = "research://" + project.id.string()},
                              replacing);
            ++count;
        }
        complete.emplace_back("research");
    }

    // What is left of earlier runs belongs to items that are gone, or no longer among those read.
    for (const auto& kind : complete)
        services_.vectors.removeKind(kind, replacing);
    co_return count;
}

Task<> LibraryIndexService::handOver(std::string kind, Item item, RowID replacing) {
    co_await services_.rag.replace({.text = std::move(item.text),
                                    .title = std::move(item.title),
                                    .urlString = std::move(item.urlString),
                                    .kind = std::move(kind),
                                    .titleStandsAlone = item.titleStandsAlone},
                                   replacing);
}

Task<std::vector<RankedChunk>> LibraryIndexService::search(std::string query) {
    if (!services_.settings.storeEmbeddings.get())
        co_return {};
    co_return co_await services_.rag.searchRanked(std::move(query));
}

Task<std::string> LibraryIndexService::downloadText(DownloadRecord record) const {
    const auto extension = extensionOf(record.localPath);
    if (extension == "pdf" && services_.readPDF) {
        try {
            co_return co_await services_.readPDF(Path(record.localPath));
        } catch (const std::exception&) {
            co_return record.filename;
        }
    }
    if (extension == "txt" || extension == "md" || extension == "csv" || extension == "json" || extension == "html") {
        auto text = co_await background([path = Path(record.localPath)] { return startOfTextFile(path, longestText); });
        co_return text.value_or(record.filename);
    }
    co_return record.filename;
}

} // namespace Harnwick
