#include "Views/Reader/ReaderModeView.h"

#include "Features/Library/ReaderArticle.h"
#include "Platform/UI/UI.h"
#include "Views/Reader/Resources.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

constexpr int measure = 720;

std::string family(bool serif) {
    return serif ? "font-family: \"Source Serif 4\", \"Noto Serif\", \"DejaVu Serif\", Georgia, serif;" : "";
}

} // namespace

View ReaderModeView(const PageContent& page, SettingsStore& settings) {
    useStyleSheet(Resources::Reader_css());
    auto& size = settings.readerTextSize;
    auto& spacing = settings.readerSpacing;
    auto& serif = settings.readerSerif;
    const auto body = ReaderArticle::body(page.readerText, page.title);

    const auto titleStyle = [&size, &serif] {
        return fmt::format("{} font-size: {:.0f}px;", family(*serif), std::max(28.0, *size * 1.7));
    };
    const auto bodyStyle = [&size, &spacing, &serif] {
        // Line spacing is added to the leading of the type, as points between lines.
        return fmt::format("{} font-size: {:.1f}px; line-height: {:.2f};", family(*serif), *size,
                           1.0 + std::max(0.0, *spacing) / std::max(1.0, *size) + 0.25);
    };
    const auto column =
        VStack(static_cast<int>(std::clamp(*spacing, 0.0, 40.0)),
               {
                   Label(page.title, {.isSelectable = true}).style("reader-title").css(titleStyle),
                   Label(page.author.value_or(""), {.isSelectable = true})
                       .style("reader-byline")
                       .visible(page.author.has_value()),
                   Label(page.publishedAt.value_or("")).style("reader-date").visible(page.publishedAt.has_value()),
                   Divider().margin(10, 0),
                   Label(body, {.isSelectable = true}).style("reader-body").css(bodyStyle),
               })
            .style("reader-column")
            .maximumWidth(measure);
    const auto bar = HStack(12, {Icon(Symbol("textformat.size")).style("dim-label"),
                                 Slider("Text size", size, {.minimum = 14, .maximum = 28, .step = 0.5}).width(200),
                                 Spacer(), Label("Serif"), SwitchControl("Serif", serif)})
                         .style("reader-bar");
    return VStack(0, {Scroll(column).expand(), bar}).style("reader").identifier("reader").keep(body);
}

} // namespace Harnwick
