#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// Where the large parts of a window stand at a given width.
namespace BrowserLayout {

/// Below this width the window has no sidebar, and its controls move to a bar at the bottom: the sidebar, the
/// header's controls with the window's own buttons, and the start page need this much side by side.
constexpr int compactBelow = 840;
constexpr int sidebarWidth = 260;
/// At and above this width of the page's area the assistant stands beside the page.
constexpr int assistantBreakpoint = 760;
constexpr int assistantPanelCap = 420;

constexpr bool isCompact(int windowWidth) {
    return windowWidth > 0 && windowWidth < compactBelow;
}

/// 0 where the assistant has to cover the page instead.
constexpr int assistantPanelWidth(int detailWidth) {
    return detailWidth < assistantBreakpoint ? 0 : std::min(detailWidth * 45 / 100, assistantPanelCap);
}

} // namespace BrowserLayout

enum class SizeClass { compact, regular };

/// The two pages of an open folding display.
namespace DuoDisplay {

/// Only a folding phone has one; a desktop window never does, whatever its size.
constexpr bool isInnerDisplay(std::optional<SizeClass> horizontal, std::optional<SizeClass> vertical,
                              bool isPhone = false) {
    return isPhone && horizontal == SizeClass::regular && vertical == SizeClass::regular;
}

} // namespace DuoDisplay

namespace DuoFold {

constexpr double minimumPageWidth = 280;

/// The width of the browser's page: up to the middle of the whole display, where the fold lies, keeping each
/// page at least `minimumPageWidth` wide; the second page keeps its width when there is not room for both.
constexpr double leadingPageWidth(double width, double leadingInset, double trailingInset) {
    const double centre = (width + leadingInset + trailingInset) / 2 - leadingInset;
    return std::min(std::max(centre, minimumPageWidth), width - minimumPageWidth);
}

} // namespace DuoFold

/// The browser on one page of a folding display, with the tabs or the assistant on the other.
UI::View DuoBrowserLayout(AppEnvironment& env, const UI::ViewBuilder& browser, const UI::ViewBuilder& assistant);

} // namespace Harnwick
