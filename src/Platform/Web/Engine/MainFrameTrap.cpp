#include "Platform/Web/Engine/MainFrameTrap.h"

#include "Platform/Web/ContentRuleList.h"
#include "Platform/Web/Engine/Folders.h"

#include <fmt/format.h>
#include <unistd.h>

namespace Harnwick {

namespace {

/// Longer addresses share one rule.
constexpr std::size_t longestLength = 2000;

URL withoutFragment(const URL& url) {
    return url.withFragment(std::nullopt);
}

std::size_t lengthOf(const URL& url) {
    return std::min(withoutFragment(url).string().size(), longestLength);
}

/// The compiled lists pass through a folder that every browser process of the user shares, so each process names
/// its own: two compiling one name at once make the engine fail one of them. Within the process each trap names its
/// own too, since a window's trap holds in the manager of its opener's.
std::string identifierFor(std::uint64_t trap, std::size_t length) {
    static const auto process = getpid();
    return fmt::format("main-frame-trap.{}.{}.{}", process, trap, length);
}

std::uint64_t nextTrap() {
    static std::uint64_t count = 0;
    return ++count;
}

std::string ruleFor(std::size_t length) {
    std::string pattern = "^";
    for (std::size_t count = 0; count < length; ++count)
        pattern += "[^#]";
    if (length < longestLength)
        pattern += "(#.*)?$";
    return fmt::format(R"([{{"trigger": {{"url-filter": "{}", "resource-type": ["top-document"]}},)"
                       R"( "action": {{"type": "block"}}}}])",
                       pattern);
}

Task<ContentRuleList> listFor(std::string identifier, std::size_t length) {
    const ContentRuleListStore store(EngineFolders::scratch());
    auto list = co_await store.compile(identifier, ruleFor(length));
    co_await store.remove(identifier);
    co_return list;
}

} // namespace

MainFrameTrap::MainFrameTrap(WebKitUserContentManager* manager) : manager_(manager), serial_(nextTrap()) {}

Task<> MainFrameTrap::set(URL url, std::function<void()> whenCaught) {
    const auto length = lengthOf(url);
    if (!traps_.contains(length)) {
        const auto list = co_await listFor(identifierFor(serial_, length), length);
        webkit_user_content_manager_add_filter(manager_, list.filter());
    }
    // A page's frames can ask without end, so only the latest few are remembered.
    constexpr std::size_t mostOfOneLength = 8;
    if (traps_.count(length) == mostOfOneLength)
        traps_.erase(traps_.lower_bound(length));
    traps_.emplace(length, Trap{withoutFragment(url), std::move(whenCaught)});
}

void MainFrameTrap::lift(const URL& url) {
    if (!traps_.empty() && traps_.erase(lengthOf(url)) > 0)
        webkit_user_content_manager_remove_filter_by_id(manager_, identifierFor(serial_, lengthOf(url)).c_str());
}

void MainFrameTrap::liftAll() {
    while (!traps_.empty())
        lift(URL(traps_.begin()->second.url));
}

std::function<void()> MainFrameTrap::takeCatch(const URL& url) {
    std::function<void()> whenCaught;
    const auto [first, last] = traps_.equal_range(lengthOf(url));
    for (auto trap = first; trap != last; ++trap) {
        if (trap->second.url == withoutFragment(url))
            whenCaught = trap->second.whenCaught;
    }
    if (whenCaught)
        lift(url);
    return whenCaught;
}

} // namespace Harnwick
