#include "Features/Sync/LibrarySyncService.h"

#include "Core/Security/URLValidator.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Sync/PortableEncryption.h"
#include "Features/Sync/StorePages.h"
#include "Features/Sync/SyncFolder.h"
#include "Platform/Async/Background.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"

#include <chrono>
#include <latch>
#include <thread>
#include <unordered_set>

namespace Harnwick {

namespace {

/// Long enough to get through many items, short enough that the window never stalls.
constexpr auto sliceLength = std::chrono::milliseconds(15);

std::string settledDeviceID(UserDefaults& defaults) {
    if (const auto stored = defaults.get<std::string>(LibrarySyncService::deviceKey); stored && UUID::parse(*stored))
        return *stored;
    auto made = UUID::generate().string();
    defaults.set(LibrarySyncService::deviceKey, made);
    return made;
}

/// Keys longer than this are kept as their digest, as a note may hold megabytes and the keys of every note are kept.
constexpr std::size_t longestKey = 1024;

/// A note as the store keeps it, its texts in one normal form, so that canonically equal notes compare equal. A long
/// key is made into its digest as it is made, and a text already in that form is not copied.
std::string noteKey(std::string_view title, std::string_view markdown, const std::optional<std::string>& source,
                    const std::optional<std::string>& sourceTitle, const std::optional<std::string>& quote) {
    std::string key;
    std::optional<SHA256> digest;
    const auto append = [&](std::string_view bytes) {
        if (!digest && key.size() + bytes.size() > longestKey) {
            digest.emplace();
            digest->update(key);
        }
        if (digest)
            digest->update(bytes);
        else
            key += bytes;
    };
    const auto add = [&](const std::optional<std::string_view>& text) {
        if (!text) {
            append("\x01");
            return;
        }
        std::string copy;
        const auto normal = Text::isNormalized(*text) ? *text : std::string_view(copy = Text::normalized(*text));
        append(std::to_string(normal.size()));
        append(":");
        append(normal);
    };
    add(title);
    add(markdown);
    add(source ? std::optional<std::string_view>(*source) : std::nullopt);
    add(sourceTitle ? std::optional<std::string_view>(*sourceTitle) : std::nullopt);
    add(quote ? std::optional<std::string_view>(*quote) : std::nullopt);
    // A key in full begins with a digit or \x01, so that no digest equals one.
    return digest ? "#" + digest->finishAsHex() : key;
}

/// The source address as the note store keeps it when the note comes through a sync; one that is no web address
/// stays as it is.
std::optional<std::string> storedSource(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    const auto url = URLValidator::url(*text);
    return url ? url->string() : *text;
}

/// One sync file, opened and checked. It is read, decrypted and decoded a piece at a time, so that only the library is
/// held, and nothing of it is believed before the tag of the whole file has been found right. A file of more than half
/// the largest size waits for `turn`, when there is one, before it is decoded: the file before it is then done and
/// kept of only what is new, so that two large libraries are never held beside what the folder keeps. Its key is
/// still derived meanwhile.
SyncLibrary readLibrary(const Path& folder, const std::string& name, const std::string& passphrase, std::latch* turn) {
    SyncFolder::File file(folder, name);
    PortableEncryption::Opening opening([&](std::span<char> into) { return file.read(into); }, passphrase);
    if (turn && file.size() > SyncFolder::maximumFileSize / 2)
        turn->wait();
    SyncLibrary library;
    try {
        library = SyncLibrary::decode([&] { return opening.next(); }, file.size());
    } catch (...) {
        // A file that is not authentic fails as such, whatever its text made of the decoding.
        opening.finish();
        throw;
    }
    // Decoding has read to the end, where the tag was found right; this makes sure of it.
    opening.finish();
    library.validate();
    return library;
}

/// Keeps the first copy of each item of all the libraries, since the merge passes over later ones: the devices of
/// one user hold mostly the same library, and 64 copies of it need not be held at once.
class FirstCopies {
public:
    void add(SyncLibrary library, std::vector<SyncLibrary>& into) {
        std::erase_if(library.bookmarks, [&](const SyncLibrary::Link& link) {
            auto canonical = URLValidator::url(link.url)->string();
            const bool isSeen = addresses_.contains(link.url) || addresses_.contains(canonical);
            addresses_.insert(link.url);
            addresses_.insert(std::move(canonical));
            return isSeen;
        });
        std::erase_if(library.notes, [&](const SyncLibrary::Memo& memo) {
            return !notes_
                        .insert(noteKey(memo.title, memo.markdown, storedSource(memo.sourceURL), memo.sourceTitle,
                                        memo.quote))
                        .second;
        });
        into.push_back(std::move(library));
    }

private:
    std::unordered_set<std::string> addresses_;
    std::unordered_set<std::string> notes_;
};

/// Reads, decrypts and checks every sync file of the folder, two at a time and in the order of their names. The first
/// failure ends it, before anything is merged.
std::vector<SyncLibrary> readFolder(const Path& folder, std::string passphrase) {
    const ScopeExit forget([&] { wipe(passphrase); });
    const auto names = SyncFolder::syncFiles(folder);
    std::vector<SyncLibrary> libraries;
    FirstCopies firstCopies;
    for (std::size_t index = 0; index < names.size(); index += 2) {
        std::optional<SyncLibrary> second;
        std::exception_ptr secondFailure;
        std::latch firstIsDone(1);
        std::thread partner;
        if (index + 1 < names.size()) {
            partner = std::thread([&] {
                try {
                    second = readLibrary(folder, names[index + 1], passphrase, &firstIsDone);
                } catch (...) {
                    secondFailure = std::current_exception();
                }
            });
        }
        std::exception_ptr firstFailure;
        try {
            firstCopies.add(readLibrary(folder, names[index], passphrase, nullptr), libraries);
        } catch (...) {
            firstFailure = std::current_exception();
        }
        firstIsDone.count_down();
        if (partner.joinable())
            partner.join();
        // The failure of the file that sorts first is the one reported.
        if (firstFailure)
            std::rethrow_exception(firstFailure);
        if (secondFailure)
            std::rethrow_exception(secondFailure);
        if (second)
            firstCopies.add(std::move(*second), libraries);
    }
    return libraries;
}

} // namespace

LibrarySyncService::LibrarySyncService(RecordStore& store, BookmarkStore& bookmarks, NoteStore& notes,
                                       UserDefaults& defaults)
    : store_(store), bookmarks_(bookmarks), notes_(notes), deviceID_(settledDeviceID(defaults)) {}

namespace {

/// Newest first by `member`, and the later inserted first among equals, as the stores list them.
template <typename T>
void sortNewestFirst(std::vector<T>& rows, Date T::* member) {
    std::ranges::sort(rows, [member](const T& left, const T& right) {
        return std::tie(left.*member, left.rowID) > std::tie(right.*member, right.rowID);
    });
}

} // namespace

Task<SyncLibrary> LibrarySyncService::localLibrary() const {
    auto bookmarks = co_await everyRow(store_.table<Bookmark>());
    auto notes = co_await everyRow(store_.table<Note>());
    co_return co_await background([bookmarks = std::move(bookmarks), notes = std::move(notes)]() mutable {
        sortNewestFirst(bookmarks, &Bookmark::createdAt);
        sortNewestFirst(notes, &Note::updatedAt);
        SyncLibrary library;
        for (auto& bookmark : bookmarks) {
            library.bookmarks.push_back(
                {std::move(bookmark.urlString), std::move(bookmark.title), std::move(bookmark.tags)});
        }
        for (auto& note : notes) {
            library.notes.push_back({.title = std::move(note.title),
                                     .markdown = std::move(note.markdown),
                                     .sourceURL = std::move(note.sourceURLString),
                                     .sourceTitle = std::move(note.sourceTitle),
                                     .quote = std::move(note.quote)});
        }
        return library;
    });
}

SyncLibrary LibrarySyncService::publishable(SyncLibrary library) {
    // Another device would refuse the whole file for one address that is no web address.
    std::erase_if(library.bookmarks, [](const SyncLibrary::Link& link) { return !URLValidator::url(link.url); });
    for (auto& memo : library.notes) {
        if (memo.sourceURL && !URLValidator::url(*memo.sourceURL))
            memo.sourceURL.reset();
    }
    if (library.bookmarks.size() > SyncLibrary::maximumBookmarks || library.notes.size() > SyncLibrary::maximumNotes) {
        throw std::runtime_error("This device has more than 50,000 bookmarks or 10,000 notes, more than a sync file "
                                 "may hold, so its sync file wasn’t written.");
    }
    return library;
}

Task<SyncLibrary> LibrarySyncService::snapshot() const {
    co_return publishable(co_await localLibrary());
}

namespace {

/// What a merge adds, in the order of the libraries.
struct Additions {
    std::vector<SyncLibrary::Link> links;
    std::vector<SyncLibrary::Memo> memos;
    /// Whether each addition, in order, is the next link (or else the next memo).
    std::vector<bool> isLink;
};

/// Decides what is new against the local library, off the main thread. Throws at the first invalid library.
Additions additionsOf(std::vector<SyncLibrary> libraries, const SyncLibrary& local) {
    for (const auto& library : libraries)
        library.validate();
    // Each address both as it is kept and as the validator writes it, so that a form that it rewrites is known too.
    std::unordered_set<std::string> knownAddresses;
    for (const auto& link : local.bookmarks) {
        if (const auto url = URLValidator::url(link.url))
            knownAddresses.insert(url->string());
        knownAddresses.insert(link.url);
    }
    std::unordered_set<std::string> knownNotes;
    for (const auto& memo : local.notes) {
        knownNotes.insert(
            noteKey(memo.title, memo.markdown, storedSource(memo.sourceURL), memo.sourceTitle, memo.quote));
    }
    Additions additions;
    for (auto& library : libraries) {
        for (auto& link : library.bookmarks) {
            auto canonical = URLValidator::url(link.url)->string();
            const bool isNew = !knownAddresses.contains(link.url) && !knownAddresses.contains(canonical);
            knownAddresses.insert(link.url);
            knownAddresses.insert(std::move(canonical));
            if (isNew) {
                additions.links.push_back(std::move(link));
                additions.isLink.push_back(true);
            }
        }
        for (auto& memo : library.notes) {
            if (knownNotes
                    .insert(
                        noteKey(memo.title, memo.markdown, storedSource(memo.sourceURL), memo.sourceTitle, memo.quote))
                    .second) {
                additions.memos.push_back(std::move(memo));
                additions.isLink.push_back(false);
            }
        }
    }
    return additions;
}

} // namespace

Task<std::int64_t> LibrarySyncService::merge(std::vector<SyncLibrary> libraries) {
    auto local = co_await localLibrary();
    auto additions = co_await background([libraries = std::move(libraries), local = std::move(local)]() mutable {
        return additionsOf(std::move(libraries), local);
    });

    std::int64_t count = 0;
    std::size_t next = 0, nextLink = 0, nextMemo = 0;
    const auto total = additions.isLink.size();
    while (next < total) {
        const auto deadline = std::chrono::steady_clock::now() + sliceLength;
        store_.transaction([&] {
            do {
                if (additions.isLink[next++]) {
                    const auto& link = additions.links[nextLink++];
                    bookmarks_.add(*URLValidator::url(link.url), link.title, std::nullopt, link.tags);
                } else {
                    // Moved, as a note may be megabytes, and each is handed over once.
                    auto& memo = additions.memos[nextMemo++];
                    notes_.create({.title = std::move(memo.title),
                                   .markdown = std::move(memo.markdown),
                                   .sourceURL = memo.sourceURL ? URLValidator::url(*memo.sourceURL) : std::nullopt,
                                   .sourceTitle = std::move(memo.sourceTitle),
                                   .quote = std::move(memo.quote)});
                }
                ++count;
            } while (next < total && std::chrono::steady_clock::now() < deadline);
        });
        if (next < total)
            co_await yield();
    }
    co_return count;
}

namespace {

/// The bytes that an element adds to its list when encoded: its own and a comma.
template <typename Element>
std::size_t encodedSize(const Element& element, std::size_t emptySize) {
    SyncLibrary alone;
    if constexpr (std::is_same_v<Element, SyncLibrary::Link>)
        alone.bookmarks.push_back(element);
    else
        alone.notes.push_back(element);
    return alone.encoded().size() - emptySize + 1;
}

/// The library as its sync file holds it, encoded, without the largest items where all of them would make the sealed
/// file larger than a sync file may be. Counts what it leaves out in `outcome`.
std::string fittingEncoding(SyncLibrary library, LibrarySyncService::Outcome& outcome) {
    constexpr auto room = SyncFolder::maximumFileSize - PortableEncryption::overhead;
    auto encoded = library.encoded();
    if (encoded.size() <= room)
        return encoded;
    const auto emptySize = SyncLibrary().encoded().size();
    struct Item {
        std::size_t size;
        bool isLink;
        std::size_t index;
    };
    std::vector<Item> items;
    for (std::size_t index = 0; index < library.bookmarks.size(); ++index)
        items.push_back({encodedSize(library.bookmarks[index], emptySize), true, index});
    for (std::size_t index = 0; index < library.notes.size(); ++index)
        items.push_back({encodedSize(library.notes[index], emptySize), false, index});
    std::ranges::stable_sort(items, std::ranges::greater(), &Item::size);

    std::vector<bool> leftLinks(library.bookmarks.size()), leftMemos(library.notes.size());
    auto size = encoded.size();
    for (const auto& item : items) {
        if (size <= room)
            break;
        // Less its comma, which the last element of a list lacks, so that what is kept is no larger than this.
        size -= std::min(size, item.size - 1);
        (item.isLink ? leftLinks : leftMemos)[item.index] = true;
        ++(item.isLink ? outcome.bookmarksLeftOut : outcome.notesLeftOut);
    }
    SyncLibrary kept;
    for (std::size_t index = 0; index < library.bookmarks.size(); ++index) {
        if (!leftLinks[index])
            kept.bookmarks.push_back(std::move(library.bookmarks[index]));
    }
    for (std::size_t index = 0; index < library.notes.size(); ++index) {
        if (!leftMemos[index])
            kept.notes.push_back(std::move(library.notes[index]));
    }
    return kept.encoded();
}

} // namespace

Task<LibrarySyncService::Outcome> LibrarySyncService::sync(Path folder, std::string passphrase) {
    if (busy_.get())
        throw HarnwickError::permissionDenied("A sync is already running.");
    if (!Text::isLongerThan(passphrase, PortableEncryption::minimumPassphraseLength - 1))
        throw HarnwickError::permissionDenied("Use the same passphrase of at least 12 characters on every device.");
    busy_.set(true);
    // Also when the task is cancelled with its window.
    const ScopeExit done([this] { busy_.set(false); });
    co_return co_await run(std::move(folder), std::move(passphrase));
}

Task<LibrarySyncService::Outcome> LibrarySyncService::run(Path folder, std::string passphrase) {
    auto libraries =
        co_await background([folder, passphrase]() mutable { return readFolder(folder, std::move(passphrase)); });
    Outcome outcome{.added = co_await merge(std::move(libraries))};
    auto own = co_await localLibrary();
    co_return co_await background([folder, passphrase = std::move(passphrase), own = std::move(own),
                                   name = SyncFileName::of(deviceID_), outcome]() mutable {
        const ScopeExit forget([&] { wipe(passphrase); });
        auto plainText = fittingEncoding(publishable(std::move(own)), outcome);
        const ScopeExit forgetText([&] { wipe(plainText); });
        SyncFolder::write(folder, name, PortableEncryption::seal(plainText, passphrase));
        return outcome;
    });
}

} // namespace Harnwick
