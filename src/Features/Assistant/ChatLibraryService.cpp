#include "Features/Assistant/ChatLibraryService.h"

#include "Core/Persistence/ConversationStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

constexpr std::string_view pinKey = "hwkx.pinnedChats";
constexpr std::size_t chatsSearched = 80;

std::vector<AIConversation> ChatLibraryService::conversations(std::string_view query) const {
    query = Text::trim(query);
    const auto matches = [&](std::string_view text) { return Text::containsIgnoringCaseAndAccents(text, query); };
    auto found = filtered(conversations_.recent(chatsSearched), [&](const AIConversation& chat) {
        return !chat.isPrivate && (query.empty() || matches(chat.title) ||
                                   std::ranges::any_of(conversations_.turns(chat), matches, &ChatTurn::text));
    });
    std::ranges::stable_partition(found,
                                  [pinned = pins()](const auto& chat) { return pinned.contains(chat.id.string()); });
    return found;
}

bool ChatLibraryService::isPinned(const AIConversation& chat) const {
    return pins().contains(chat.id.string());
}

bool ChatLibraryService::setPinned(const AIConversation& chat, bool pinned) {
    auto ids = pins();
    if (pinned)
        ids.insert(chat.id.string());
    else
        ids.erase(chat.id.string());
    const bool isKept = defaults_.change(pinKey, ids);
    pinsRevision_.changed();
    return isKept;
}

void ChatLibraryService::remove(const AIConversation& chat) {
    conversations_.remove(chat);
    // The chat is gone, which is what the user asked for: a pin that the file still holds matches nothing.
    auto ids = pins();
    if (ids.erase(chat.id.string()) > 0) {
        defaults_.set(pinKey, ids);
        pinsRevision_.changed();
    }
}

std::set<std::string> ChatLibraryService::pins() const {
    pinsRevision_.read();
    return defaults_.get<std::set<std::string>>(pinKey).value_or(std::set<std::string>());
}

} // namespace Harnwick
