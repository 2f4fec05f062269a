#pragma once

#include <optional>

namespace Harnwick {

/// What a menu, a shortcut or the palette can ask of a window.
enum class AppCommand {
    newTab,
    newPrivateTab,
    closeTab,
    reopenClosedTab,
    focusAddress,
    back,
    forward,
    reload,
    findOnPage,
    toggleReader,
    zoomIn,
    zoomOut,
    zoomReset,
    showTabs,
    commandPalette,
    recentlyClosed,
    settings,
    history,
    bookmarks,
    downloads,
    notes,
    savedPages,
    askAI,
    summarizePage,
    keyPoints,
    translatePage,
    newChat,
    agentTimeline,
    organizeTabs,
    nextTab,
    previousTab,
    moveTabForward,
    moveTabBackward,
    tab1,
    tab2,
    tab3,
    tab4,
    tab5,
    tab6,
    tab7,
    tab8,
    tab9,
    stopLoading,
    hardReload,
    bookmarkPage,
    copyURL,
    printPage,
    whatsNew,
};

/// 1 to 9 for `tab1` to `tab9`.
constexpr std::optional<int> tabNumber(AppCommand command) {
    if (command < AppCommand::tab1 || command > AppCommand::tab9)
        return std::nullopt;
    return static_cast<int>(command) - static_cast<int>(AppCommand::tab1) + 1;
}

} // namespace Harnwick
