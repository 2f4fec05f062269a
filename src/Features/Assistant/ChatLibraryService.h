#pragma once

#include "Core/Persistence/Records.h"
#include "Platform/Observation/Observable.h"

#include <set>

namespace Harnwick {

class ConversationStore;
class UserDefaults;

/// Finds saved chats, and keeps the pinned ones on top. Reading is observable; failures throw the store's error.
class ChatLibraryService {
public:
    ChatLibraryService(ConversationStore& conversations, UserDefaults& defaults)
        : conversations_(conversations), defaults_(defaults) {}

    /// Of the 80 latest chats, those with `query` in their title or in a message, ignoring case and accents.
    std::vector<AIConversation> conversations(std::string_view query = "") const;

    bool isPinned(const AIConversation&) const;
    /// Returns whether the settings file took it; otherwise the pins stay as they were.
    bool setPinned(const AIConversation&, bool pinned);
    void remove(const AIConversation&);

private:
    std::set<std::string> pins() const;

    ConversationStore& conversations_;
    UserDefaults& defaults_;
    Revision pinsRevision_;
};

} // namespace Harnwick
