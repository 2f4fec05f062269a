#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

/// Our extension of the engine's web processes, which sees each request of a page before it leaves, and what the
/// browser tells it. Both sides of that are here; the extension itself is a program of its own.
namespace Harnwick::WebProcessExtension {

struct Settings {
    bool signalsGlobalPrivacyControl = true;

    bool operator==(const Settings&) const = default;
};

/// The message that brings new settings to the processes that run, and the type of its parameters: each field of
/// `Settings` in order.
inline constexpr auto settingsMessage = "hwkxSettings";
inline constexpr auto settingsType = "(b)";
/// What a process that starts gets: each field of `Settings`, then the key of the page tokens.
inline constexpr auto initializationType = "(bs)";

/// The script world of the browser's own scripts, in which the extension names the page of each frame as
/// `window[pageGlobal]`, the page's identifier in both processes.
inline constexpr auto clientWorld = "Harnwick";
inline constexpr auto pageGlobal = "hwkxPage";
/// In the page's own world it names the page by a token, as `window[pageTokenGlobal]`, which the page can read but
/// neither change nor remove. A token says nothing but which page it is: not how many came before.
inline constexpr auto pageTokenGlobal = "hwkxPageToken";

/// What a page tells its view, before the engine asks for a window, of a script of one of its frames that could open
/// one. `opening` while its `open()`, or `document.open()` with three arguments, runs for a frame that had the
/// person's act, which that window spends; `opened` once the call is over. For a click, a submission or a made-up
/// event of a script, which the engine may follow only once the script is over, `followedByAct` or
/// `followedWithoutAct` as the frame had the act or not, and `followed` once the engine has had its turn to follow it.
/// Of the type `windowAskedType`.
inline constexpr auto windowAskedMessage = "hwkxWindowAsked";
inline constexpr auto windowAskedType = "(i)";
enum class WindowAsk : std::int32_t { opened, opening, followedByAct, followedWithoutAct, followed };
/// In the browser's world of each frame, `window[activationGlobal]()` counts as an act of the person in that frame,
/// for a script that the browser runs for them.
inline constexpr auto activationGlobal = "hwkxActivate";

/// The token of the page with that identifier, under the key that the browser gave its processes.
std::string pageToken(const std::string& key, std::uint64_t page);
/// The key that `load` made for this run, empty before: without the extension no page is named.
const std::string& tokenKey();

/// Every web process that starts from now on loads the extension in `folder`. Call it once, before the first view.
void load(const std::filesystem::path& folder, const Settings&);
/// For the processes that run and those that come.
void apply(const Settings&);

} // namespace Harnwick::WebProcessExtension
