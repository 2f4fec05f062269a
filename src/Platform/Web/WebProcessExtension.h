#pragma once

#include <filesystem>

/// Our extension of the engine's web processes, which sees each request of a page before it leaves, and what the
/// browser tells it. Both sides of that are here; the extension itself is a program of its own.
namespace Harnwick::WebProcessExtension {

struct Settings {
    bool signalsGlobalPrivacyControl = true;

    bool operator==(const Settings&) const = default;
};

/// The message that brings new settings to the processes that run, and the type of its parameters: each field of
/// `Settings` in order. A process that starts gets them as its initialization data.
inline constexpr auto settingsMessage = "hwkxSettings";
inline constexpr auto settingsType = "(b)";

/// The script world of the browser's own scripts, in which the extension names the page of each frame as
/// `window[pageGlobal]`, the page's identifier in both processes.
inline constexpr auto clientWorld = "Harnwick";
inline constexpr auto pageGlobal = "hwkxPage";

/// Every web process that starts from now on loads the extension in `folder`. Call it once, before the first view.
void load(const std::filesystem::path& folder, const Settings&);
/// For the processes that run and those that come.
void apply(const Settings&);

} // namespace Harnwick::WebProcessExtension
