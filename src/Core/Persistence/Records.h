#pragma once

#include "Platform/Database/SQLValue.h"
#include "Platform/URL/URL.h"

// Everything that `RecordStore` keeps. A record is a copy of a row at the moment it was read. Its `rowID` is its
// identity in the store; nothing keeps `id` or any other field unique.

namespace Harnwick {

// Browsing

/// One visited site: its root address, titled with its host.
struct HistoryItem {
    UUID id = UUID::generate();
    std::string urlString;
    std::string title;
    Date visitedAt = Date::now();
    std::int64_t visitCount = 1;
    std::optional<Bytes> faviconData;
    std::optional<std::string> extractedSummary;
    std::optional<UUID> workspaceID;
    bool isPrivateSession = false;
    RowID rowID{};

    std::optional<URL> url() const { return URL::parse(urlString); }
    bool operator==(const HistoryItem&) const = default;
};

struct Bookmark {
    UUID id = UUID::generate();
    std::string urlString;
    std::string title;
    Date createdAt = Date::now();
    std::vector<std::string> tags;
    std::string notes;
    std::optional<std::string> aiSummary;
    std::optional<Bytes> faviconData;
    /// The `BookmarkFolder` that it is deleted with.
    std::optional<RowID> folder;
    RowID rowID{};

    std::optional<URL> url() const { return URL::parse(urlString); }
    bool operator==(const Bookmark&) const = default;
};

struct BookmarkFolder {
    UUID id = UUID::generate();
    std::string name;
    Date createdAt = Date::now();
    std::int64_t sortOrder = 0;
    RowID rowID{};

    bool operator==(const BookmarkFolder&) const = default;
};

/// A page kept for reading later.
struct SavedPage {
    UUID id = UUID::generate();
    std::string urlString;
    std::string title;
    Date savedAt = Date::now();
    std::string readerText;
    std::optional<std::string> htmlSnapshotPath;
    RowID rowID{};

    bool operator==(const SavedPage&) const = default;
};

/// The reading state of a page at the moment it was saved.
struct PageSnapshot {
    UUID id = UUID::generate();
    std::string urlString;
    std::string title;
    Date capturedAt = Date::now();
    std::string readerText;
    double scrollOffset = 0;
    RowID rowID{};

    bool operator==(const PageSnapshot&) const = default;
};

/// One tab of the saved session.
struct BrowserTabState {
    UUID id = UUID::generate();
    std::optional<std::string> urlString;
    std::string title = "New Tab";
    bool isPrivate = false;
    bool isPinned = false;
    double scrollOffset = 0;
    std::optional<UUID> workspaceID;
    std::optional<std::string> groupName;
    std::int64_t orderIndex = 0;
    Date updatedAt = Date::now();
    RowID rowID{};

    bool operator==(const BrowserTabState&) const = default;
};

struct BrowsingSession {
    UUID id = UUID::generate();
    Date startedAt = Date::now();
    std::optional<Date> endedAt;
    bool isPrivate = false;
    std::optional<UUID> workspaceID;
    RowID rowID{};

    bool operator==(const BrowsingSession&) const = default;
};

/// What the user knows as a space. Other records name it by its `id`, and outlive it.
struct Workspace {
    UUID id = UUID::generate();
    std::string name;
    Date createdAt = Date::now();
    bool isDefault = false;
    RowID rowID{};

    bool operator==(const Workspace&) const = default;
};

struct Collection {
    UUID id = UUID::generate();
    std::string name;
    Date createdAt = Date::now();
    std::optional<std::string> summary;
    RowID rowID{};

    bool operator==(const Collection&) const = default;
};

struct CollectionItem {
    UUID id = UUID::generate();
    std::optional<std::string> urlString;
    std::string title;
    /// "tab" or "note".
    std::string kind;
    Date createdAt = Date::now();
    /// The `Collection` that it is deleted with.
    std::optional<RowID> collection;
    RowID rowID{};

    bool operator==(const CollectionItem&) const = default;
};

/// The site of a closed tab: its root address, titled with its host.
struct RecentlyClosedTab {
    UUID id = UUID::generate();
    std::string urlString;
    std::string title;
    Date closedAt = Date::now();
    RowID rowID{};

    bool operator==(const RecentlyClosedTab&) const = default;
};

struct TrackerBlockEvent {
    UUID id = UUID::generate();
    std::string host;
    std::string rule;
    Date createdAt = Date::now();
    RowID rowID{};

    bool operator==(const TrackerBlockEvent&) const = default;
};

struct SavedPrompt {
    UUID id = UUID::generate();
    std::string title;
    std::string body;
    Date updatedAt = Date::now();
    RowID rowID{};

    bool operator==(const SavedPrompt&) const = default;
};

/// A page shared from another application.
struct SharedInboxItem {
    UUID id = UUID::generate();
    std::string urlString;
    std::string title;
    /// "note" or "ask".
    std::string destination;
    Date createdAt = Date::now();
    bool consumed = false;
    RowID rowID{};

    bool operator==(const SharedInboxItem&) const = default;
};

enum class DownloadStatus { queued, downloading, completed, failed };

constexpr auto casesOf(DownloadStatus) {
    using enum DownloadStatus;
    return std::to_array<Case<DownloadStatus>>(
        {{queued, "queued"}, {downloading, "downloading"}, {completed, "completed"}, {failed, "failed"}});
}

struct DownloadRecord {
    UUID id = UUID::generate();
    std::string filename;
    /// Empty for a download from a private tab.
    std::string sourceURLString;
    std::string localPath;
    std::int64_t byteCount = 0;
    double progress = 0;
    DownloadStatus status = DownloadStatus::queued;
    Date createdAt = Date::now();
    std::optional<std::string> mimeType;
    RowID rowID{};

    bool operator==(const DownloadRecord&) const = default;
};

enum class PermissionChoice { ask, allow, never };

constexpr auto casesOf(PermissionChoice) {
    using enum PermissionChoice;
    return std::to_array<Case<PermissionChoice>>(
        {{ask, "ask", "Ask"}, {allow, "allow", "Allow"}, {never, "never", "Never"}});
}

/// What the user has decided for one host, spelled as its address spells it.
struct PermissionRecord {
    UUID id = UUID::generate();
    std::string host;
    PermissionChoice camera = PermissionChoice::ask;
    PermissionChoice microphone = PermissionChoice::ask;
    PermissionChoice location = PermissionChoice::ask;
    PermissionChoice notifications = PermissionChoice::ask;
    PermissionChoice aiRead = PermissionChoice::ask;
    PermissionChoice aiInteract = PermissionChoice::never;
    Date updatedAt = Date::now();
    RowID rowID{};

    bool operator==(const PermissionRecord&) const = default;
};

/// One request that the browser made for a feature of its own.
struct NetworkEvent {
    UUID id = UUID::generate();
    Date createdAt = Date::now();
    /// A host or a label, never a full address.
    std::string destination;
    std::string reason;
    std::string dataCategory;
    bool initiatedByAI = false;
    RowID rowID{};

    bool operator==(const NetworkEvent&) const = default;
};

struct UserPreferenceRecord {
    UUID id = UUID::generate();
    std::string key;
    std::string value;
    Date updatedAt = Date::now();
    RowID rowID{};

    bool operator==(const UserPreferenceRecord&) const = default;
};

// The assistant and its library

struct AIConversation {
    UUID id = UUID::generate();
    std::string title = "Chat";
    Date createdAt = Date::now();
    Date updatedAt = Date::now();
    bool isPrivate = false;
    std::optional<UUID> workspaceID;
    /// The root of the site on which the chat began.
    std::optional<std::string> relatedURLString;
    RowID rowID{};

    bool operator==(const AIConversation&) const = default;
};

struct AIMessage {
    UUID id = UUID::generate();
    /// "user"; any other text stands for the assistant.
    std::string role;
    std::string content;
    Date createdAt = Date::now();
    std::string inferenceLocation;
    std::optional<std::string> modelName;
    std::optional<std::string> sourceJSON;
    /// The `AIConversation` that it is deleted with.
    std::optional<RowID> conversation;
    RowID rowID{};

    bool operator==(const AIMessage&) const = default;
};

struct Note {
    UUID id = UUID::generate();
    std::string title;
    std::string markdown;
    std::optional<std::string> sourceURLString;
    std::optional<std::string> sourceTitle;
    Date createdAt = Date::now();
    Date updatedAt = Date::now();
    std::optional<std::string> quote;
    std::optional<std::string> screenshotPath;
    RowID rowID{};

    bool operator==(const Note&) const = default;
};

struct ResearchProject {
    UUID id = UUID::generate();
    std::string query;
    Date createdAt = Date::now();
    Date updatedAt = Date::now();
    std::string notes;
    std::optional<std::string> reportMarkdown;
    std::optional<UUID> workspaceID;
    RowID rowID{};

    bool operator==(const ResearchProject&) const = default;
};

struct ResearchSource {
    UUID id = UUID::generate();
    std::string urlString;
    std::string title;
    Date retrievedAt = Date::now();
    std::string excerpt;
    /// The `ResearchProject` that it is deleted with.
    std::optional<RowID> project;
    RowID rowID{};

    bool operator==(const ResearchSource&) const = default;
};

/// One piece of an indexed document, with its vector.
struct EmbeddingChunk {
    UUID id = UUID::generate();
    UUID documentID;
    std::string sourceURLString;
    std::string pageTitle;
    Date createdAt = Date::now();
    std::int64_t chunkNumber = 0;
    std::string text;
    std::vector<float> embedding;
    std::string kind;
    /// Which model made the vector.
    std::string embeddingModel;
    RowID rowID{};

    bool operator==(const EmbeddingChunk&) const = default;
};

/// Something that the user asked the assistant to remember.
struct MemoryItem {
    UUID id = UUID::generate();
    std::string key;
    /// Sealed; `MemoryStore` opens it.
    std::string value;
    Date createdAt = Date::now();
    Date updatedAt = createdAt;
    bool isManual = true;
    RowID rowID{};

    bool operator==(const MemoryItem&) const = default;
};

struct ModelRecord {
    std::string id;
    std::string name;
    std::string parameters;
    std::string quantization;
    std::int64_t fileSizeBytes = 0;
    std::int64_t estimatedRAMBytes = 0;
    std::string recommendedDevice;
    std::optional<std::string> localPath;
    std::string license;
    std::string capabilitiesJSON;
    std::optional<Date> installedAt;
    RowID rowID{};

    bool operator==(const ModelRecord&) const = default;
};

struct WatchedPage {
    UUID id = UUID::generate();
    std::string urlString;
    std::string title;
    std::string note;
    std::string lastFingerprint;
    std::string lastExcerpt;
    std::optional<Date> lastCheckedAt;
    std::optional<Date> lastChangedAt;
    Date createdAt = Date::now();
    bool isEnabled = true;
    RowID rowID{};

    bool operator==(const WatchedPage&) const = default;
};

struct PriceSnapshot {
    UUID id = UUID::generate();
    std::string urlString;
    std::string productName;
    std::string priceText;
    Date capturedAt = Date::now();
    RowID rowID{};

    bool operator==(const PriceSnapshot&) const = default;
};

/// Instruction-like text that was found in a page and kept from the model.
struct AgentAuditEvent {
    UUID id = UUID::generate();
    Date createdAt = Date::now();
    std::string action;
    std::string detail;
    bool allowed = false;
    RowID rowID{};

    bool operator==(const AgentAuditEvent&) const = default;
};

/// One step in the agent's activity log.
struct AgentTaskEvent {
    UUID id = UUID::generate();
    Date createdAt = Date::now();
    std::string action;
    std::string detail;
    bool allowed = false;
    std::optional<UUID> taskID;
    std::optional<std::string> goal;
    std::optional<std::string> outcome;
    std::optional<bool> succeeded;
    std::optional<std::string> source;
    std::optional<std::string> tabTitle;
    std::optional<std::string> tabURL;
    std::optional<bool> isPrivate;
    RowID rowID{};

    bool operator==(const AgentTaskEvent&) const = default;
};

} // namespace Harnwick
