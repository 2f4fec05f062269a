#include "Features/Sync/EncryptedBackupService.h"

#include "Core/Persistence/EncryptionService.h"
#include "Core/Security/URLValidator.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Sync/PortableEncryption.h"
#include "Features/Sync/StorePages.h"
#include "Platform/Async/Background.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Text/Calendar.h"
#include "Platform/Text/Text.h"

#include <chrono>
#include <map>
#include <set>
#include <tuple>

namespace Harnwick {

namespace {

/// The restores of this process that are under way, in any window.
int runningRestores = 0;

constexpr std::string_view hkdfInfo = "hwkx.backup.v1";
constexpr std::size_t saltSize = 16;
constexpr auto backupSliceLength = std::chrono::milliseconds(15);

std::optional<std::string> stringMember(const JSON& object, std::string_view key) {
    const auto& value = memberOf(object, key);
    return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

/// The members of an array of objects; nothing when it is missing or holds anything else.
std::vector<const JSON*> objectsOf(const JSON& payload, std::string_view key) {
    const auto& value = memberOf(payload, key);
    std::vector<const JSON*> objects;
    if (!value.is_array())
        return objects;
    for (const auto& each : value) {
        if (!each.is_object())
            return {};
        objects.push_back(&each);
    }
    return objects;
}

std::vector<std::string> splitTags(std::string_view text) {
    std::vector<std::string> tags;
    for (const auto piece : Text::split(text, ",")) {
        if (!piece.empty())
            tags.emplace_back(piece);
    }
    return tags;
}

/// Runs `step` over the items in transactions of a few milliseconds each, letting the window draw between them.
template <typename Step>
Task<> inSlices(RecordStore& store, std::size_t count, Step step) {
    std::size_t next = 0;
    while (next < count) {
        const auto deadline = std::chrono::steady_clock::now() + backupSliceLength;
        store.transaction([&] {
            do
                step(next++);
            while (next < count && std::chrono::steady_clock::now() < deadline);
        });
        if (next < count)
            co_await yield();
    }
}

/// A chat as a restore gives it: its title, its site, and whether each message is the user's, with its text and model.
using ChatKey = std::tuple<std::string, std::optional<std::string>,
                           std::vector<std::tuple<bool, std::string, std::optional<std::string>>>>;

Task<std::set<ChatKey>> keptChatsIn(RecordStore& store) {
    auto conversations = co_await everyRow(store.table<AIConversation>());
    auto messages = co_await everyRow(store.table<AIMessage>());
    co_return co_await background([conversations = std::move(conversations), messages = std::move(messages)]() mutable {
        std::map<RowID, ChatKey> chats;
        for (auto& conversation : conversations) {
            if (!conversation.isPrivate)
                chats.emplace(conversation.rowID,
                              ChatKey{std::move(conversation.title), std::move(conversation.relatedURLString), {}});
        }
        // As they were added, which is the order in which a chat shows them.
        for (auto& message : messages) {
            const auto chat = message.conversation ? chats.find(*message.conversation) : chats.end();
            if (chat != chats.end())
                std::get<2>(chat->second)
                    .emplace_back(message.role == "user", std::move(message.content), std::move(message.modelName));
        }
        std::set<ChatKey> kept;
        for (auto& [_, chat] : chats)
            kept.insert(std::move(chat));
        return kept;
    });
}

HarnwickError deviceKeyFailure() {
    return HarnwickError::permissionDenied("This backup couldn’t be decrypted with this computer’s key. It was made on "
                                           "another computer or profile, or it was changed.");
}

} // namespace

EncryptedBackupService::EncryptedBackupService(RecordStore& store, BookmarkStore& bookmarks, NoteStore& notes,
                                               ConversationStore& conversations, SettingsStore& settings)
    : store_(store), bookmarks_(bookmarks), notes_(notes), conversations_(conversations), settings_(settings) {}

JSON EncryptedBackupService::snapshot() const {
    auto bookmarks = JSON::array();
    for (const auto& bookmark : bookmarks_.bookmarks()) {
        bookmarks.push_back(
            {{"title", bookmark.title}, {"url", bookmark.urlString}, {"tags", Text::join(bookmark.tags, ",")}});
    }
    auto notes = JSON::array();
    for (const auto& note : notes_.all()) {
        JSON object = {{"title", note.title},
                       {"markdown", note.markdown},
                       {"sourceURL", note.sourceURLString.value_or("")},
                       {"sourceTitle", note.sourceTitle.value_or("")}};
        if (note.quote)
            object["quote"] = *note.quote;
        notes.push_back(std::move(object));
    }
    const auto& settings = settings_;
    return {
        {"app", "Harnwick"},
        {"format", 1},
        {"iCloud", false},
        {"exportedAt", Calendar::iso8601(Date::now())},
        {"bookmarks", std::move(bookmarks)},
        {"notes", std::move(notes)},
        {"chats", JSON::array()},
        {"prompts", JSON::array()},
        {"settings",
         {
             {"searchEngineID", settings.searchEngineID.get()},
             {"httpsOnlyMode", settings.httpsOnlyMode.get()},
             {"stripTrackingParameters", settings.stripTrackingParameters.get()},
             {"duckDuckGoInPrivateMode", settings.duckDuckGoInPrivateMode.get()},
             {"appearance", JSON(settings.appearance.get())},
             {"accent", JSON(settings.accent.get())},
             {"background", JSON(settings.backgroundChoice.get())},
             {"blockTrackers", settings.blockTrackers.get()},
             {"blockAds", settings.blockAds.get()},
         }},
    };
}

std::string EncryptedBackupService::key(std::string_view passphrase, std::string_view salt) {
    return KeyDerivation::hkdf(passphrase, salt, hkdfInfo, AESGCM::keySize);
}

Task<std::string> EncryptedBackupService::exportArchive(std::optional<std::string> passphrase) {
    // Keys sorted, no white space.
    auto payload = jsonText(snapshot());
    const ScopeExit forget([&] { wipe(payload); });
    if (passphrase && !Text::isBlank(*passphrase)) {
        co_return co_await background([payload, passphrase = std::move(*passphrase)]() mutable {
            const ScopeExit forget([&] {
                wipe(payload);
                wipe(passphrase);
            });
            return PortableEncryption::seal(payload, passphrase);
        });
    }
    co_return std::string(deviceMagic) + co_await EncryptionService::encrypt(payload, std::string(keychainAccount));
}

Task<std::string> EncryptedBackupService::decrypt(std::string archive, std::optional<std::string> passphrase) {
    if (archive.starts_with(PortableEncryption::magic)) {
        co_return co_await background([archive = std::move(archive), passphrase = passphrase.value_or("")]() mutable {
            const ScopeExit forget([&] { wipe(passphrase); });
            return PortableEncryption::open(archive, passphrase);
        });
    }
    if (archive.starts_with(passphraseMagic)) {
        if (archive.size() < passphraseMagic.size() + saltSize + 1)
            throw HarnwickError::unusableFile(
                "This backup is truncated: it ends before what it holds begins. Nothing was restored.");
        if (!passphrase || passphrase->empty())
            throw HarnwickError::permissionDenied("This backup needs the passphrase used when it was created.");
        co_return co_await background([archive = std::move(archive), passphrase = std::move(*passphrase)]() mutable {
            const ScopeExit forget([&] { wipe(passphrase); });
            const auto salt = std::string_view(archive).substr(passphraseMagic.size(), saltSize);
            auto secret = key(passphrase, salt);
            const ScopeExit forgetKey([&] { wipe(secret); });
            auto plainText = AESGCM::open(std::string_view(archive).substr(passphraseMagic.size() + saltSize), secret);
            if (!plainText)
                throw PortableEncryption::Error::authentication();
            return std::move(*plainText);
        });
    }
    if (archive.starts_with(deviceMagic)) {
        try {
            co_return co_await EncryptionService::decrypt(archive.substr(deviceMagic.size()),
                                                          std::string(keychainAccount));
        } catch (const HarnwickError& error) {
            // The keyring's own failures say what to do about them; a box that does not open is ours to explain.
            if (Text::contains(error.what(), "Encrypted payload"))
                throw deviceKeyFailure();
            throw;
        }
    }
    throw HarnwickError::unusableFile("This file is not a Veltrose backup. Nothing was restored.");
}

Task<BackupRestoreSummary> EncryptedBackupService::restore(std::string archive, std::optional<std::string> passphrase) {
    auto plainText = co_await decrypt(std::move(archive), std::move(passphrase));
    auto payload = co_await background([plainText = std::move(plainText)]() mutable {
        const ScopeExit forget([&] { wipe(plainText); });
        return parseJSON(plainText);
    });
    if (!payload)
        throw std::runtime_error(
            "The backup was decrypted, but what it holds is not valid JSON. Nothing was restored.");
    if (!payload->is_object())
        throw HarnwickError::unusableFile(
            "The backup was decrypted, but what it holds is not backup JSON, which is one "
            "JSON object. Nothing was restored.");
    if (const auto& cloud = memberOf(*payload, "iCloud"); cloud.is_boolean() && cloud.get<bool>())
        throw HarnwickError::permissionDenied("This archive claims to be iCloud data. Restore refuses it.");

    // Told at the next start unless the end of the restore takes it away: a failure is told now instead.
    settings_.restoreUnderway.set(true);
    ++runningRestores;
    const ScopeExit ended([] { --runningRestores; });
    try {
        co_return co_await addAll(std::move(*payload));
    } catch (...) {
        settings_.restoreUnderway.set(false);
        throw;
    }
}

bool EncryptedBackupService::wasCutShort() const {
    return *settings_.restoreUnderway && runningRestores == 0;
}

Task<BackupRestoreSummary> EncryptedBackupService::addAll(JSON payload) {
    BackupRestoreSummary summary;
    const auto bookmarks = objectsOf(payload, "bookmarks");
    co_await inSlices(store_, bookmarks.size(), [&](std::size_t index) {
        const auto& object = *bookmarks[index];
        const auto url = URLValidator::url(stringMember(object, "url").value_or(""));
        if (!url) {
            ++summary.skippedInvalidURLs;
            return;
        }
        auto title = stringMember(object, "title").value_or(url->host().empty() ? "Bookmark" : url->host());
        bookmarks_.add(*url, std::move(title), std::nullopt, splitTags(stringMember(object, "tags").value_or("")));
        ++summary.bookmarks;
    });

    const auto notes = objectsOf(payload, "notes");
    // The notes that are kept already, by what a restore gives them, so that none is added twice.
    using NoteKey = std::tuple<std::string, std::string, std::optional<std::string>>;
    std::set<NoteKey> kept;
    if (!notes.empty()) {
        auto stored = co_await everyRow(store_.table<Note>());
        kept = co_await background([stored = std::move(stored)]() mutable {
            std::set<NoteKey> keys;
            for (auto& note : stored)
                keys.emplace(std::move(note.title), std::move(note.markdown), std::move(note.sourceURLString));
            return keys;
        });
    }
    co_await inSlices(store_, notes.size(), [&](std::size_t index) {
        const auto& object = *notes[index];
        // An empty body is a note too; only a note without one is passed over.
        auto markdown = stringMember(object, "markdown");
        if (!markdown)
            return;
        const auto source = stringMember(object, "sourceURL");
        NoteStore::Draft draft{.title = stringMember(object, "title").value_or("Note"),
                               .markdown = std::move(*markdown),
                               .sourceURL = source ? URLValidator::url(*source) : std::nullopt,
                               .sourceTitle = stringMember(object, "sourceTitle"),
                               .quote = stringMember(object, "quote")};
        auto key = std::tuple(draft.title, draft.markdown,
                              draft.sourceURL ? std::optional(draft.sourceURL->string()) : std::nullopt);
        if (kept.insert(std::move(key)).second)
            notes_.create(std::move(draft));
        ++summary.notes;
    });

    // While chats are not kept, a restore neither adds nor counts one, also of those that are kept from before.
    const auto chats = settings_.saveAIChats.get() ? objectsOf(payload, "chats") : std::vector<const JSON*>();
    // The chats that are kept already, by what a restore gives them: their title, site and messages.
    std::set<ChatKey> keptChats;
    if (!chats.empty())
        keptChats = co_await keptChatsIn(store_);
    co_await inSlices(store_, chats.size(), [&](std::size_t index) {
        const auto& object = *chats[index];
        if (const auto& isPrivate = memberOf(object, "isPrivate"); isPrivate.is_boolean() && isPrivate.get<bool>())
            return;
        const auto source = stringMember(object, "url");
        const auto url = source ? URLValidator::url(*source) : std::nullopt;
        const auto title = stringMember(object, "title").value_or("Chat");
        std::vector<ConversationStore::Message> messages;
        for (const auto* message : objectsOf(object, "messages")) {
            auto content = stringMember(*message, "content").value_or("");
            if (content.empty())
                continue;
            const auto role = stringMember(*message, "role").value_or("assistant");
            messages.push_back({.role = role == "user" ? ChatTurn::Role::user : ChatTurn::Role::assistant,
                                .content = std::move(content),
                                .location = InferenceLocation::onDevice,
                                .modelName = stringMember(*message, "model")});
        }
        auto draft = ConversationStore::draft(title, url);
        ChatKey key{std::move(draft.title), std::move(draft.relatedURLString), {}};
        for (const auto& message : messages)
            std::get<2>(key).emplace_back(message.role == ChatTurn::Role::user, message.content, message.modelName);
        if (!keptChats.contains(key)) {
            const auto conversation = conversations_.create(title, url, false);
            if (!conversation)
                return;
            for (const auto& message : messages)
                conversations_.append(conversation, message);
            keptChats.insert(std::move(key));
        }
        ++summary.chats;
    });

    const auto prompts = objectsOf(payload, "prompts");
    auto table = store_.table<SavedPrompt>();
    std::set<std::pair<std::string, std::string>> keptPrompts;
    if (!prompts.empty()) {
        for (auto& prompt : table.all())
            keptPrompts.emplace(std::move(prompt.title), std::move(prompt.body));
    }
    store_.transaction([&] {
        for (const auto* each : prompts) {
            auto body = stringMember(*each, "body").value_or("");
            if (Text::isBlank(body))
                continue;
            auto key = std::pair(stringMember(*each, "title").value_or("Prompt"), std::move(body));
            if (keptPrompts.insert(key).second)
                table.insert({.title = std::move(key.first), .body = std::move(key.second)});
            ++summary.prompts;
        }
    });

    if (const auto& settings = memberOf(payload, "settings"); settings.is_object())
        applySettings(settings);
    settings_.cloudPolicy.set(CloudAIPolicy::never);
    settings_.restoreUnderway.set(false);
    // A large document takes a while to take apart.
    co_await background([payload = std::move(payload)] {});
    co_return summary;
}

void EncryptedBackupService::applySettings(const JSON& settings) {
    if (const auto engine = memberAs<std::string>(settings, "searchEngineID"); engine && !engine->empty())
        settings_.searchEngineID.set(*engine);
    const auto flag = [&](std::string_view key, Setting<bool>& setting) {
        if (const auto& value = memberOf(settings, key); value.is_boolean())
            setting.set(value.get<bool>());
    };
    flag("httpsOnlyMode", settings_.httpsOnlyMode);
    flag("stripTrackingParameters", settings_.stripTrackingParameters);
    flag("duckDuckGoInPrivateMode", settings_.duckDuckGoInPrivateMode);
    if (const auto appearance = memberAs<AppearanceMode>(settings, "appearance"))
        settings_.appearance.set(*appearance);
    if (const auto background = memberAs<BackgroundChoice>(settings, "background"))
        settings_.backgroundChoice.set(*background);
    if (const auto accent = memberAs<AccentChoice>(settings, "accent"))
        settings_.accent.set(*accent);
    flag("blockTrackers", settings_.blockTrackers);
    flag("blockAds", settings_.blockAds);
}

} // namespace Harnwick
