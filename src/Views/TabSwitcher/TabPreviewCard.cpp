#include "Views/TabSwitcher/TabPreviewCard.h"

#include "Platform/Text/Localization.h"
#include "Platform/UI/UI.h"
#include "Views/Shared/Appearance.h"

namespace Harnwick {

using namespace UI;

namespace {

using Tab = TabManager::Tab;

constexpr int cardWidth = 220;
constexpr int previewHeight = 148;

std::string encoded(const std::optional<Bytes>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string();
}

} // namespace

View TabPreviewCard(const Tab& tab, Live<bool> isSelected, Live<bool> compareSelected, Live<bool> isDuplicate,
                    TabCardActions actions) {
    const auto preview = [tab] { return encoded(*tab->previewJPEG); };
    const auto favicon = [tab] { return encoded(*tab->faviconData); };
    const auto hostOf = [tab] {
        const auto& url = *tab->url;
        return url && !url->host().empty() ? url->host() : std::string();
    };
    const auto placeholder =
        When([tab] { return tab->isHome(); },
             [] {
                 return StartPageBackground(
                     VStack(8, {NimbrelMark(36), Label("Veltrose", {.isCentered = true}).style("caption-heading")})
                         .centered());
             },
             [tab, hostOf] {
                 const auto name = [tab, hostOf] { return hostOf().empty() ? *tab->title : hostOf(); };
                 return VStack(6, {Icon(Symbol("globe"), 24), Label(name, {.isCentered = true}).style("caption")})
                     .centered()
                     .margin(0, 8)
                     .style("card-placeholder dim-label");
             });
    const auto picture =
        Overlay(VStack(0, {placeholder}).expand(),
                {Picture(preview, {cardWidth, previewHeight}).visible([preview] { return !preview().empty(); })});
    // Named for its tab, as the sidebar's are: a row of cards each with a "Close tab" would not say which one goes.
    const auto close = IconButton([tab] { return tr("Close {}", *tab->title); }, Symbol("xmark"), actions.close)
                           .style("circular card-close")
                           .align(Align::end, Align::start);
    // A toggle, so that a screen reader says whether the tab is marked; its name stays, as the pressed state tells it.
    const Binding<bool> isMarked{[compareSelected] { return compareSelected(); },
                                 [compareSelected, toggle = actions.toggleCompare](bool isOn) {
                                     if (isOn != compareSelected())
                                         toggle();
                                 }};
    const auto toggle = IconToggle(
        "Select for compare",
        [compareSelected] { return compareSelected() ? Symbol("checkmark.circle.fill") : Symbol("circle"); }, isMarked);
    const auto title =
        HStack(6, {Picture(favicon, {14, 14}).visible([favicon] { return !favicon().empty(); }),
                   Icon(Symbol("pin.fill"), 12).visible([tab] { return *tab->isPinned; }),
                   Label([tab] { return *tab->title; }, {.lines = 1}).style("caption-heading").expandWidth(),
                   toggle.style("flat compare-toggle")})
            .margin(8);
    const auto host =
        Footnote([hostOf] { return hostOf().empty() ? "New Tab" : hostOf(); }, {.lines = 1}).margin({0, 8, 8, 8});
    const auto note = Footnote([isDuplicate] { return isDuplicate() ? "Also open in another tab" : ""; })
                          .style("duplicate-note")
                          .margin({0, 8, 8, 8});
    const auto menu = [tab, actions] {
        return std::vector<MenuItem>{{.title = *tab->isPinned ? "Unpin" : "Pin", .action = actions.pin},
                                     {.title = "Duplicate", .action = actions.duplicate},
                                     {.title = "Close", .action = actions.close}};
    };
    // The button lies over the picture rather than around it, so that the close button lies over both.
    const auto open = CustomButton([tab] { return *tab->title; }, VStack(0, {}), actions.open)
                          .style("card-preview")
                          .spokenSelected(isSelected);
    return VStack(0, {Overlay(picture.minimumSize({-1, previewHeight}), {open, close}), title, host, note})
        // A card of its own for each tab, so that its close button and its toggle are heard as the tab's.
        .spokenAs([tab] { return *tab->title; })
        .style("card tab-card")
        .styleIf("selected", std::move(isSelected))
        .width(cardWidth)
        // A note under one card of a row leaves the others their own height, their tops in line.
        .align(Align::fill, Align::start)
        .clipped()
        .contextMenu(menu);
}

} // namespace Harnwick
