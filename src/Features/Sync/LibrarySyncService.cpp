#include "Features/Sync/LibrarySyncService.h"

#include "Core/Security/URLValidator.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Sync/PortableEncryption.h"
#include "Features/Sync/SyncFolder.h"
#include "Platform/Async/Background.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"

#include <chrono>
#include <unordered_set>

namespace Harnwick {

namespace {

/// Long enough to get through many items, short enough that the window never stalls.
constexpr auto sliceLength = std::chrono::milliseconds(25);

std::string settledDeviceID(UserDefaults& defaults) {
    if (const auto stored = defaults.get<std::string>(LibrarySyncService::deviceKey); stored && UUID::parse(*stored))
        return *stored;
    auto made = UUID::generate().string();
    defaults.set(LibrarySyncService::deviceKey, made);
    return made;
}

/// A note as the store keeps it, its texts in one normal form, so that canonically equal notes compare equal.
std::string noteKey(std::string_view title, std::string_view markdown, const std::optional<std::string>& source,
                    const std::optional<std::string>& sourceTitle, const std::optional<std::string>& quote) {
    std::string key;
    const auto add = [&](const std::optional<std::string_view>& text) {
        if (!text) {
            key += '\x01';
            return;
        }
        const auto normal = Text::normalized(*text);
        key += std::to_string(normal.size());
        key += ':';
        key += normal;
    };
    add(title);
    add(markdown);
    add(source ? std::optional<std::string_view>(*source) : std::nullopt);
    add(sourceTitle ? std::optional<std::string_view>(*sourceTitle) : std::nullopt);
    add(quote ? std::optional<std::string_view>(*quote) : std::nullopt);
    return key;
}

/// The source address as the note store keeps it when the note comes through a sync; one that is no web address
/// stays as it is.
std::optional<std::string> storedSource(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    const auto url = URLValidator::url(*text);
    return url ? url->string() : *text;
}

/// Reads, decrypts and checks every sync file of the folder, one at a time; the first failure ends it.
std::vector<SyncLibrary> readFolder(const Path& folder, std::string passphrase) {
    const ScopeExit forget([&] { wipe(passphrase); });
    std::vector<SyncLibrary> libraries;
    for (const auto& name : SyncFolder::syncFiles(folder)) {
        auto plainText = PortableEncryption::open(SyncFolder::read(folder, name), passphrase);
        auto library = SyncLibrary::decode(plainText);
        wipe(plainText);
        library.validate();
        libraries.push_back(std::move(library));
    }
    return libraries;
}

} // namespace

LibrarySyncService::LibrarySyncService(RecordStore& store, BookmarkStore& bookmarks, NoteStore& notes,
                                       UserDefaults& defaults)
    : store_(store), bookmarks_(bookmarks), notes_(notes), deviceID_(settledDeviceID(defaults)) {}

SyncLibrary LibrarySyncService::snapshot() const {
    SyncLibrary library;
    for (auto& bookmark : bookmarks_.bookmarks()) {
        // Another device would refuse the whole file for one address that is no web address.
        if (URLValidator::url(bookmark.urlString))
            library.bookmarks.push_back(
                {std::move(bookmark.urlString), std::move(bookmark.title), std::move(bookmark.tags)});
    }
    for (auto& note : notes_.all()) {
        auto source = note.sourceURLString && URLValidator::url(*note.sourceURLString) ? std::move(note.sourceURLString)
                                                                                       : std::nullopt;
        library.notes.push_back({.title = std::move(note.title),
                                 .markdown = std::move(note.markdown),
                                 .sourceURL = std::move(source),
                                 .sourceTitle = std::move(note.sourceTitle),
                                 .quote = std::move(note.quote)});
    }
    if (library.bookmarks.size() > SyncLibrary::maximumBookmarks || library.notes.size() > SyncLibrary::maximumNotes) {
        throw std::runtime_error("This device has more than 50,000 bookmarks or 10,000 notes, more than a sync file "
                                 "may hold, so its sync file wasn’t written.");
    }
    return library;
}

Task<std::int64_t> LibrarySyncService::merge(std::vector<SyncLibrary> libraries) {
    for (const auto& library : libraries)
        library.validate();

    std::unordered_set<std::string> knownAddresses;
    // Each address both as it is kept and as the validator writes it, so that a form that it rewrites is known too.
    for (auto& bookmark : bookmarks_.bookmarks()) {
        if (const auto url = URLValidator::url(bookmark.urlString))
            knownAddresses.insert(url->string());
        knownAddresses.insert(std::move(bookmark.urlString));
    }
    std::unordered_set<std::string> knownNotes;
    for (const auto& note : notes_.all()) {
        knownNotes.insert(
            noteKey(note.title, note.markdown, storedSource(note.sourceURLString), note.sourceTitle, note.quote));
    }

    // What is new, decided before the stores change.
    struct Addition {
        const SyncLibrary::Link* link = nullptr;
        const SyncLibrary::Memo* memo = nullptr;
    };
    std::vector<Addition> additions;
    for (const auto& library : libraries) {
        for (const auto& link : library.bookmarks) {
            auto canonical = URLValidator::url(link.url)->string();
            if (!knownAddresses.contains(link.url) && !knownAddresses.contains(canonical))
                additions.push_back({.link = &link});
            knownAddresses.insert(link.url);
            knownAddresses.insert(std::move(canonical));
        }
        for (const auto& memo : library.notes) {
            if (knownNotes
                    .insert(
                        noteKey(memo.title, memo.markdown, storedSource(memo.sourceURL), memo.sourceTitle, memo.quote))
                    .second)
                additions.push_back({.memo = &memo});
        }
    }

    std::int64_t count = 0;
    std::size_t next = 0;
    while (next < additions.size()) {
        const auto deadline = std::chrono::steady_clock::now() + sliceLength;
        store_.transaction([&] {
            do {
                const auto& addition = additions[next++];
                if (addition.link) {
                    bookmarks_.add(*URLValidator::url(addition.link->url), addition.link->title, std::nullopt,
                                   addition.link->tags);
                } else {
                    const auto& memo = *addition.memo;
                    notes_.create({.title = memo.title,
                                   .markdown = memo.markdown,
                                   .sourceURL = memo.sourceURL ? URLValidator::url(*memo.sourceURL) : std::nullopt,
                                   .sourceTitle = memo.sourceTitle,
                                   .quote = memo.quote});
                }
                ++count;
            } while (next < additions.size() && std::chrono::steady_clock::now() < deadline);
        });
        if (next < additions.size())
            co_await yield();
    }
    co_return count;
}

Task<std::int64_t> LibrarySyncService::sync(Path folder, std::string passphrase) {
    if (busy_.get())
        throw HarnwickError::permissionDenied("A sync is already running.");
    if (!Text::isLongerThan(passphrase, PortableEncryption::minimumPassphraseLength - 1))
        throw HarnwickError::permissionDenied("Use the same passphrase of at least 12 characters on every device.");
    busy_.set(true);
    // Also when the task is cancelled with its window.
    const ScopeExit done([this] { busy_.set(false); });
    co_return co_await run(std::move(folder), std::move(passphrase));
}

Task<std::int64_t> LibrarySyncService::run(Path folder, std::string passphrase) {
    auto libraries = co_await background([folder, passphrase] { return readFolder(folder, passphrase); });
    const auto count = co_await merge(std::move(libraries));
    const auto own = snapshot().encoded();
    co_await background(
        [folder, passphrase = std::move(passphrase), own, name = SyncFileName::of(deviceID_)]() mutable {
            const ScopeExit forget([&] { wipe(passphrase); });
            SyncFolder::write(folder, name, PortableEncryption::seal(own, passphrase));
        });
    co_return count;
}

} // namespace Harnwick
