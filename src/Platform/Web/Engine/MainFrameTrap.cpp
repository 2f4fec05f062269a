#include "Platform/Web/Engine/MainFrameTrap.h"

#include "Platform/JSON/JSON.h"
#include "Platform/Web/ContentRuleList.h"
#include "Platform/Web/Engine/Folders.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>

namespace Harnwick {

namespace {

/// Past this many characters an address is named by its start; a longer one of the same start is stopped too.
constexpr std::size_t longestNamed = 2000;
/// A page's frames can ask without end, and each stop costs the engine a list to look at for every load.
constexpr std::size_t mostTraps = 48;

std::string addressOf(const URL& url) {
    return url.withFragment(std::nullopt).string();
}

/// The compiled lists pass through a folder that every browser process of the user shares, so each process names
/// its own: two compiling one name at once make the engine fail one of them. Within the process each view and each
/// stop names its own too, since a window's stops hold in the manager of its opener's. The name says nothing of the
/// address.
std::string identifierFor(std::uint64_t view, std::uint64_t trap) {
    static const auto process = getpid();
    return fmt::format("main-frame-trap.{}.{}.{}", process, view, trap);
}

std::uint64_t nextView() {
    static std::uint64_t count = 0;
    return ++count;
}

/// The address as the engine's rules read it, character for character, in any case, with any fragment.
std::string patternFor(std::string_view address) {
    const bool isCut = address.size() > longestNamed;
    std::string pattern = "^";
    for (const char character : address.substr(0, longestNamed)) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 0x80 || byte < 0x20) {
            // The engine writes such a byte escaped, as this does.
            pattern += fmt::format("%{:02X}", byte);
        } else {
            if (std::string_view(".*+?^$()[]{}|\\/").find(character) != std::string_view::npos)
                pattern += '\\';
            pattern += character;
        }
    }
    if (!isCut)
        pattern += "(#.*)?$";
    return pattern;
}

std::string ruleFor(std::string_view address) {
    JSON rule = {{"trigger", {{"url-filter", patternFor(address)}, {"resource-type", JSON::array({"top-document"})}}},
                 {"action", {{"type", "block"}}}};
    return jsonText(JSON::array({std::move(rule)}));
}

Task<ContentRuleList> listFor(std::string identifier, std::string address) {
    const ContentRuleListStore store(EngineFolders::scratch());
    auto list = co_await store.compile(identifier, ruleFor(address));
    co_await store.remove(identifier);
    co_return list;
}

} // namespace

MainFrameTrap::MainFrameTrap(WebKitUserContentManager* manager) : manager_(manager), view_(nextView()) {}

Task<bool> MainFrameTrap::set(URL url, std::function<void(const URL&)> whenCaught) {
    if (traps_.size() >= mostTraps)
        co_return false;
    const auto identifier = identifierFor(view_, ++lastIdentifier_);
    const auto list = co_await listFor(identifier, addressOf(url));
    webkit_user_content_manager_add_filter(manager_, list.filter());
    // Numbered as it takes effect, which is when the engine is told to go on with the navigation.
    traps_.push_back({++lastSerial_, identifier, url.withFragment(std::nullopt), std::move(whenCaught)});
    co_return true;
}

void MainFrameTrap::remove(std::vector<Trap>::iterator trap) {
    webkit_user_content_manager_remove_filter_by_id(manager_, trap->identifier.c_str());
    traps_.erase(trap);
}

void MainFrameTrap::lift(const URL& url) {
    const auto address = url.withFragment(std::nullopt);
    while (true) {
        const auto trap = std::ranges::find(traps_, address, &Trap::url);
        if (trap == traps_.end())
            return;
        remove(trap);
    }
}

void MainFrameTrap::noteCommitted() {
    while (true) {
        const auto trap =
            std::ranges::find_if(traps_, [this](const Trap& trap) { return trap.serial <= startedAfter_; });
        if (trap == traps_.end())
            return;
        remove(trap);
    }
}

std::function<void(const URL&)> MainFrameTrap::takeCatch(const URL& url) {
    const auto trap = std::ranges::find(traps_, url.withFragment(std::nullopt), &Trap::url);
    if (trap == traps_.end())
        return nullptr;
    auto whenCaught = std::move(trap->whenCaught);
    remove(trap);
    return whenCaught;
}

} // namespace Harnwick
