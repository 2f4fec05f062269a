#include "Core/Persistence/ConversationStore.h"

#include "Core/Security/URLValidator.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/AppLog.h"

namespace Harnwick {

ConversationStore::ConversationStore(RecordStore& store, const SettingsStore& settings)
    : store_(store),
      settings_(settings),
      conversations_(store.table<AIConversation>()),
      messages_(store.table<AIMessage>()) {}

std::optional<AIConversation> ConversationStore::create(std::string title, const std::optional<URL>& url,
                                                        bool isPrivate) {
    if (!settings_.saveAIChats.get() || isPrivate)
        return std::nullopt;
    try {
        return conversations_.insert(draft(std::move(title), url));
    } catch (const DatabaseError&) {
        AppLog::persistence.failure("conversationCreation");
        return std::nullopt;
    }
}

AIConversation ConversationStore::draft(std::string title, const std::optional<URL>& url) {
    AIConversation conversation;
    if (const auto site = URLValidator::automaticSite(url)) {
        conversation.title = site->host();
        conversation.relatedURLString = site->string();
    } else if (!url) {
        conversation.title = std::move(title);
    }
    return conversation;
}

void ConversationStore::append(const std::optional<AIConversation>& conversation, const Message& message) {
    if (!settings_.saveAIChats.get() || !conversation || message.isPrivate)
        return;
    try {
        store_.transaction([&] {
            if (!conversations_.update(*conversation, [](AIConversation& stored) { stored.updatedAt = Date::now(); }))
                return;
            messages_.insert({.role = std::string(rawValue(message.role)),
                              .content = message.content,
                              .inferenceLocation = std::string(rawValue(message.location)),
                              .modelName = message.modelName,
                              .sourceJSON = AnswerSource::encode(message.sources),
                              .conversation = conversation->rowID});
        });
    } catch (const DatabaseError&) {
        AppLog::persistence.failure("messageSave");
    }
}

std::vector<AIConversation> ConversationStore::recent(std::size_t limit) const {
    return conversations_.where(&AIConversation::isPrivate, false)
        .newestFirst(&AIConversation::updatedAt)
        .limit(limit)
        .all();
}

std::vector<AIMessage> ConversationStore::messages(const AIConversation& conversation) const {
    try {
        return messages_.where(&AIMessage::conversation, conversation.rowID).orderedBy(&AIMessage::createdAt).all();
    } catch (const DatabaseError&) {
        return {};
    }
}

std::vector<ChatTurn> ConversationStore::turns(const AIConversation& conversation) const {
    return mapped(messages(conversation), [](const AIMessage& message) {
        return ChatTurn{fromRawValue<ChatTurn::Role>(message.role).value_or(ChatTurn::Role::assistant),
                        message.content};
    });
}

void ConversationStore::remove(const AIConversation& conversation) {
    conversations_.remove(conversation);
}

void ConversationStore::clearAll() {
    store_.transaction([&] {
        messages_.removeAll();
        conversations_.removeAll();
    });
}

} // namespace Harnwick
