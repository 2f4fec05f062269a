#include "Core/Persistence/HarnwickSchema.h"

#include "Core/Persistence/Records.h"

namespace Harnwick::HarnwickSchema {

namespace {

/// False only for a row that is plainly a site root titled with its host, and holds nothing else.
constexpr std::string_view mayNotBeSiteRoot =
    "isPrivateSession OR faviconData IS NOT NULL OR extractedSummary IS NOT NULL OR title = '' OR "
    "title GLOB '*[^a-z0-9.-]*' OR (urlString <> 'https://' || title || '/' AND urlString <> 'http://' || title || "
    "'/')";

template <StoredRecord R>
TableDefinition define();

// A column has the name of its member.
#define COLUMN(member) TableColumn(#member, &R::member)

template <>
TableDefinition define<HistoryItem>() {
    using R = HistoryItem;
    return {.record = typeid(R),
            .name = "HistoryItem",
            .columns = {COLUMN(id), COLUMN(urlString), COLUMN(title), COLUMN(visitedAt), COLUMN(visitCount),
                        COLUMN(faviconData), COLUMN(extractedSummary), COLUMN(workspaceID), COLUMN(isPrivateSession)},
            .indexes = {"urlString", "visitedAt", "visitCount, visitedAt"},
            .subsets = {{unreducedHistory, mayNotBeSiteRoot}},
            .searchable = {{"urlString", "title"}, "visitedAt"}};
}

template <>
TableDefinition define<Bookmark>() {
    using R = Bookmark;
    return {.record = typeid(R),
            .name = "Bookmark",
            .columns = {COLUMN(id),
                        COLUMN(urlString),
                        COLUMN(title),
                        COLUMN(createdAt),
                        COLUMN(tags),
                        COLUMN(notes),
                        COLUMN(aiSummary),
                        COLUMN(faviconData),
                        {"folder", &R::folder, "BookmarkFolder"}},
            .indexes = {"urlString", "createdAt"},
            .searchable = {{"urlString", "title", "tags"}, "createdAt"}};
}

template <>
TableDefinition define<BookmarkFolder>() {
    using R = BookmarkFolder;
    return {.record = typeid(R),
            .name = "BookmarkFolder",
            .columns = {COLUMN(id), COLUMN(name), COLUMN(createdAt), COLUMN(sortOrder)},
            .indexes = {"name, sortOrder", "sortOrder"}};
}

template <>
TableDefinition define<SavedPage>() {
    using R = SavedPage;
    return {.record = typeid(R),
            .name = "SavedPage",
            .columns = {COLUMN(id), COLUMN(urlString), COLUMN(title), COLUMN(savedAt), COLUMN(readerText),
                        COLUMN(htmlSnapshotPath)}};
}

template <>
TableDefinition define<PageSnapshot>() {
    using R = PageSnapshot;
    return {.record = typeid(R),
            .name = "PageSnapshot",
            .columns = {COLUMN(id), COLUMN(urlString), COLUMN(title), COLUMN(capturedAt), COLUMN(readerText),
                        COLUMN(scrollOffset)}};
}

template <>
TableDefinition define<AIConversation>() {
    using R = AIConversation;
    return {.record = typeid(R),
            .name = "AIConversation",
            .columns = {COLUMN(id), COLUMN(title), COLUMN(createdAt), COLUMN(updatedAt), COLUMN(isPrivate),
                        COLUMN(workspaceID), COLUMN(relatedURLString)},
            .indexes = {"updatedAt"}};
}

template <>
TableDefinition define<AIMessage>() {
    using R = AIMessage;
    return {.record = typeid(R),
            .name = "AIMessage",
            .columns = {COLUMN(id),
                        COLUMN(role),
                        COLUMN(content),
                        COLUMN(createdAt),
                        COLUMN(inferenceLocation),
                        COLUMN(modelName),
                        COLUMN(sourceJSON),
                        {"conversation", &R::conversation, "AIConversation"}}};
}

template <>
TableDefinition define<ResearchProject>() {
    using R = ResearchProject;
    return {.record = typeid(R),
            .name = "ResearchProject",
            .columns = {COLUMN(id), COLUMN(query), COLUMN(createdAt), COLUMN(updatedAt), COLUMN(notes),
                        COLUMN(reportMarkdown), COLUMN(workspaceID)}};
}

template <>
TableDefinition define<ResearchSource>() {
    using R = ResearchSource;
    return {.record = typeid(R),
            .name = "ResearchSource",
            .columns = {COLUMN(id),
                        COLUMN(urlString),
                        COLUMN(title),
                        COLUMN(retrievedAt),
                        COLUMN(excerpt),
                        {"project", &R::project, "ResearchProject"}}};
}

template <>
TableDefinition define<Note>() {
    using R = Note;
    return {.record = typeid(R),
            .name = "Note",
            .columns = {COLUMN(id), COLUMN(title), COLUMN(markdown), COLUMN(sourceURLString), COLUMN(sourceTitle),
                        COLUMN(createdAt), COLUMN(updatedAt), COLUMN(quote), COLUMN(screenshotPath)}};
}

template <>
TableDefinition define<DownloadRecord>() {
    using R = DownloadRecord;
    return {.record = typeid(R),
            .name = "DownloadRecord",
            .columns = {COLUMN(id), COLUMN(filename), COLUMN(sourceURLString), COLUMN(localPath), COLUMN(byteCount),
                        COLUMN(progress), COLUMN(status), COLUMN(createdAt), COLUMN(mimeType)}};
}

template <>
TableDefinition define<ModelRecord>() {
    using R = ModelRecord;
    return {.record = typeid(R),
            .name = "ModelRecord",
            .columns = {COLUMN(id), COLUMN(name), COLUMN(parameters), COLUMN(quantization), COLUMN(fileSizeBytes),
                        COLUMN(estimatedRAMBytes), COLUMN(recommendedDevice), COLUMN(localPath), COLUMN(license),
                        COLUMN(capabilitiesJSON), COLUMN(installedAt)}};
}

template <>
TableDefinition define<EmbeddingChunk>() {
    using R = EmbeddingChunk;
    return {.record = typeid(R),
            .name = "EmbeddingChunk",
            .columns = {COLUMN(id), COLUMN(documentID), COLUMN(sourceURLString), COLUMN(pageTitle), COLUMN(createdAt),
                        COLUMN(chunkNumber), COLUMN(text), COLUMN(embedding), COLUMN(kind), COLUMN(embeddingModel)},
            .indexes = {"kind"}};
}

template <>
TableDefinition define<PermissionRecord>() {
    using R = PermissionRecord;
    return {.record = typeid(R),
            .name = "PermissionRecord",
            .columns = {COLUMN(id), COLUMN(host), COLUMN(camera), COLUMN(microphone), COLUMN(location),
                        COLUMN(notifications), COLUMN(aiRead), COLUMN(aiInteract), COLUMN(updatedAt)},
            .indexes = {"host"}};
}

template <>
TableDefinition define<Workspace>() {
    using R = Workspace;
    return {.record = typeid(R),
            .name = "Workspace",
            .columns = {COLUMN(id), COLUMN(name), COLUMN(createdAt), COLUMN(isDefault)}};
}

template <>
TableDefinition define<UserPreferenceRecord>() {
    using R = UserPreferenceRecord;
    return {.record = typeid(R),
            .name = "UserPreferenceRecord",
            .columns = {COLUMN(id), COLUMN(key), COLUMN(value), COLUMN(updatedAt)}};
}

template <>
TableDefinition define<PriceSnapshot>() {
    using R = PriceSnapshot;
    return {.record = typeid(R),
            .name = "PriceSnapshot",
            .columns = {COLUMN(id), COLUMN(urlString), COLUMN(productName), COLUMN(priceText), COLUMN(capturedAt)},
            .indexes = {"urlString, capturedAt"}};
}

template <>
TableDefinition define<MemoryItem>() {
    using R = MemoryItem;
    return {
        .record = typeid(R),
        .name = "MemoryItem",
        .columns = {COLUMN(id), COLUMN(key), COLUMN(value), COLUMN(createdAt), COLUMN(updatedAt), COLUMN(isManual)}};
}

template <>
TableDefinition define<NetworkEvent>() {
    using R = NetworkEvent;
    return {.record = typeid(R),
            .name = "NetworkEvent",
            .columns = {COLUMN(id), COLUMN(createdAt), COLUMN(destination), COLUMN(reason), COLUMN(dataCategory),
                        COLUMN(initiatedByAI)},
            .indexes = {"createdAt"}};
}

template <>
TableDefinition define<AgentAuditEvent>() {
    using R = AgentAuditEvent;
    return {.record = typeid(R),
            .name = "AgentAuditEvent",
            .columns = {COLUMN(id), COLUMN(createdAt), COLUMN(action), COLUMN(detail), COLUMN(allowed)},
            .indexes = {"action, createdAt"}};
}

template <>
TableDefinition define<BrowserTabState>() {
    using R = BrowserTabState;
    return {.record = typeid(R),
            .name = "BrowserTabState",
            .columns = {COLUMN(id), COLUMN(urlString), COLUMN(title), COLUMN(isPrivate), COLUMN(isPinned),
                        COLUMN(scrollOffset), COLUMN(workspaceID), COLUMN(groupName), COLUMN(orderIndex),
                        COLUMN(updatedAt)}};
}

template <>
TableDefinition define<BrowsingSession>() {
    using R = BrowsingSession;
    return {.record = typeid(R),
            .name = "BrowsingSession",
            .columns = {COLUMN(id), COLUMN(startedAt), COLUMN(endedAt), COLUMN(isPrivate), COLUMN(workspaceID)}};
}

template <>
TableDefinition define<Collection>() {
    using R = Collection;
    return {.record = typeid(R),
            .name = "Collection",
            .columns = {COLUMN(id), COLUMN(name), COLUMN(createdAt), COLUMN(summary)}};
}

template <>
TableDefinition define<CollectionItem>() {
    using R = CollectionItem;
    return {.record = typeid(R),
            .name = "CollectionItem",
            .columns = {COLUMN(id),
                        COLUMN(urlString),
                        COLUMN(title),
                        COLUMN(kind),
                        COLUMN(createdAt),
                        {"collection", &R::collection, "Collection"}}};
}

template <>
TableDefinition define<WatchedPage>() {
    using R = WatchedPage;
    return {.record = typeid(R),
            .name = "WatchedPage",
            .columns = {COLUMN(id), COLUMN(urlString), COLUMN(title), COLUMN(note), COLUMN(lastFingerprint),
                        COLUMN(lastExcerpt), COLUMN(lastCheckedAt), COLUMN(lastChangedAt), COLUMN(createdAt),
                        COLUMN(isEnabled)},
            .indexes = {"urlString"}};
}

template <>
TableDefinition define<RecentlyClosedTab>() {
    using R = RecentlyClosedTab;
    return {.record = typeid(R),
            .name = "RecentlyClosedTab",
            .columns = {COLUMN(id), COLUMN(urlString), COLUMN(title), COLUMN(closedAt)}};
}

template <>
TableDefinition define<TrackerBlockEvent>() {
    using R = TrackerBlockEvent;
    return {.record = typeid(R),
            .name = "TrackerBlockEvent",
            .columns = {COLUMN(id), COLUMN(host), COLUMN(rule), COLUMN(createdAt)}};
}

template <>
TableDefinition define<SavedPrompt>() {
    using R = SavedPrompt;
    return {.record = typeid(R),
            .name = "SavedPrompt",
            .columns = {COLUMN(id), COLUMN(title), COLUMN(body), COLUMN(updatedAt)}};
}

template <>
TableDefinition define<SharedInboxItem>() {
    using R = SharedInboxItem;
    return {.record = typeid(R),
            .name = "SharedInboxItem",
            .columns = {COLUMN(id), COLUMN(urlString), COLUMN(title), COLUMN(destination), COLUMN(createdAt),
                        COLUMN(consumed)}};
}

template <>
TableDefinition define<AgentTaskEvent>() {
    using R = AgentTaskEvent;
    return {.record = typeid(R),
            .name = "AgentTaskEvent",
            .columns = {COLUMN(id), COLUMN(createdAt), COLUMN(action), COLUMN(detail), COLUMN(allowed), COLUMN(taskID),
                        COLUMN(goal), COLUMN(outcome), COLUMN(succeeded), COLUMN(source), COLUMN(tabTitle),
                        COLUMN(tabURL), COLUMN(isPrivate)},
            .indexes = {"createdAt"}};
}

#undef COLUMN

template <StoredRecord... R>
Version adding() {
    return {.tables = {define<R>()...}};
}

} // namespace

const std::vector<Version>& versions() {
    static const std::vector<Version> versions{
        adding<HistoryItem, Bookmark, BookmarkFolder, SavedPage, PageSnapshot, AIConversation, AIMessage,
               ResearchProject, ResearchSource, Note, DownloadRecord, ModelRecord, EmbeddingChunk, PermissionRecord,
               Workspace, UserPreferenceRecord, PriceSnapshot, MemoryItem, NetworkEvent, AgentAuditEvent,
               BrowserTabState, BrowsingSession, Collection, CollectionItem, WatchedPage, RecentlyClosedTab,
               TrackerBlockEvent, SavedPrompt>(),
        adding<SharedInboxItem>(),
        adding<AgentTaskEvent>(),
        // The library index replaces an item's chunks by these.
        {.indexes = {{typeid(EmbeddingChunk), "kind, sourceURLString, pageTitle"}}},
    };
    return versions;
}

} // namespace Harnwick::HarnwickSchema
