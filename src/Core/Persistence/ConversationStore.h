#pragma once

#include "Core/Persistence/RecordStore.h"
#include "Core/Shared/AnswerSource.h"
#include "Core/Shared/ChatTurn.h"
#include "Core/Shared/InferenceLocation.h"

namespace Harnwick {

class SettingsStore;

/// The assistant's saved chats. Nothing is saved of private browsing, or while saving chats is switched off.
class ConversationStore {
public:
    struct Message {
        ChatTurn::Role role = ChatTurn::Role::user;
        std::string content;
        InferenceLocation location = InferenceLocation::onDevice;
        std::optional<std::string> modelName;
        std::vector<AnswerSource> sources;
        bool isPrivate = false;
    };

    ConversationStore(RecordStore& store, const SettingsStore& settings);

    /// A chat about a page is titled with the host of its site instead. None when it may not or could not be saved.
    std::optional<AIConversation> create(std::string title, const std::optional<URL>& url, bool isPrivate);
    /// The conversation that `create` saves for a title and an address, not saved.
    static AIConversation draft(std::string title, const std::optional<URL>& url);
    /// Does nothing without a conversation, or when that has been deleted. Never throws.
    void append(const std::optional<AIConversation>& conversation, const Message& message);

    /// The latest to have had a message first.
    std::vector<AIConversation> recent(std::size_t limit = 30) const;
    /// Oldest first. Never throws.
    std::vector<AIMessage> messages(const AIConversation& conversation) const;
    /// One for each of `messages`, in the same order.
    std::vector<ChatTurn> turns(const AIConversation& conversation) const;

    void remove(const AIConversation& conversation);
    void clearAll();

private:
    RecordStore& store_;
    const SettingsStore& settings_;
    Table<AIConversation> conversations_;
    Table<AIMessage> messages_;
};

} // namespace Harnwick
