#include "Features/Agent/PageObservation.h"

#include "Core/Security/PaymentPagePrivacy.h"
#include "Features/Agent/Resources.h"
#include "Features/Supervision/Resources.h"
#include "Features/ToolCalling/ToolJSON.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace PageObservation {

constexpr auto jsonFields(const Element*) {
    return std::tuple(JSONField("ref", &Element::ref), JSONField("role", &Element::role),
                      JSONField("text", &Element::text), JSONField("label", &Element::label),
                      JSONField("field", &Element::field), JSONField("href", &Element::href),
                      JSONField("sensitive", &Element::sensitive), JSONField("submits", &Element::submits));
}

constexpr auto jsonFields(const Snapshot*) {
    return std::tuple(JSONField("url", &Snapshot::url), JSONField("title", &Snapshot::title),
                      JSONField("scrollY", &Snapshot::scrollY), JSONField("viewportHeight", &Snapshot::viewportHeight),
                      JSONField("pageHeight", &Snapshot::pageHeight), JSONField("elements", &Snapshot::elements),
                      JSONField("visibleText", &Snapshot::visibleText));
}

constexpr auto jsonFields(const ClickTarget*) {
    return std::tuple(JSONField("tag", &ClickTarget::tag), JSONField("text", &ClickTarget::text),
                      JSONField("submits", &ClickTarget::submits), JSONField("href", &ClickTarget::href),
                      JSONField("sends", &ClickTarget::sends));
}

namespace {

/// One expression: the shared helpers, the script's own function, and the call with its spliced arguments.
std::string expression(std::string_view script, std::string_view call) {
    return Text::join(
        {
            std::string_view("(() => {"),
            PaymentPagePrivacy::fieldTextHelpers(),
            Resources::AgentPage_js(),
            script,
            std::string_view("return " + std::string(call) + ";"),
            std::string_view("})()"),
        },
        "\n");
}

std::string_view word(bool value) {
    return value ? "true" : "false";
}

std::int64_t ceilingDivision(std::int64_t numerator, std::int64_t denominator) {
    const auto quotient = numerator / denominator;
    return quotient + ((numerator % denominator != 0) && ((numerator > 0) == (denominator > 0)));
}

std::int64_t floorDivision(std::int64_t numerator, std::int64_t denominator) {
    const auto quotient = numerator / denominator;
    return quotient - ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0)));
}

} // namespace

const std::string& observeScript() {
    static const std::string script = expression(Resources::AgentObserve_js(), "agentObserve()");
    return script;
}

std::string clickScript(std::int64_t ref, bool allowSubmit) {
    return expression(Resources::AgentClick_js(), fmt::format("agentClick({}, {})", ref, word(allowSubmit)));
}

std::string typeScript(std::int64_t ref, std::string_view text, bool submit) {
    return expression(Resources::AgentType_js(),
                      fmt::format("agentType({}, {}, {})", ref, jsString(text), word(submit)));
}

std::string describeScript(std::int64_t ref) {
    return expression(Resources::AgentDescribe_js(), fmt::format("agentDescribe({})", ref));
}

std::optional<Snapshot> parse(std::string_view json) {
    return decodeJSON<Snapshot>(json);
}

std::optional<ClickTarget> parseTarget(std::string_view json) {
    return decodeJSON<ClickTarget>(json);
}

std::string render(const Snapshot& snapshot) {
    std::vector<std::string> lines{"PAGE: " + snapshot.title, "URL: " + snapshot.url};

    const auto height = std::max<std::int64_t>(snapshot.viewportHeight, 1);
    const auto total = std::max<std::int64_t>(ceilingDivision(snapshot.pageHeight, height), 1);
    const auto current = floorDivision(snapshot.scrollY, height) + 1;
    lines.push_back(current < total ? fmt::format("VIEWPORT: screen {} of {} (scroll to see more)", current, total)
                                    : fmt::format("VIEWPORT: screen {} of {}", total, total));

    lines.emplace_back("INTERACTIVE ELEMENTS (use the [ref] number with click/type):");
    for (const auto& element : snapshot.elements) {
        auto line = fmt::format("[{}] {}", element.ref, element.role);
        if (element.field)
            line += "/" + *element.field;
        const auto shown = !element.text.empty() ? element.text : element.label.value_or("");
        if (!shown.empty())
            line += " \"" + shown + "\"";
        if (element.label && !element.label->empty() && *element.label != shown)
            line += " (label: " + *element.label + ")";
        if (element.href)
            line += " → " + *element.href;
        if (element.sensitive.value_or(false))
            line += " [sensitive, typing refused]";
        if (element.submits.value_or(false))
            line += " [submits a form, needs your confirmation]";
        lines.push_back(std::move(line));
    }
    if (snapshot.elements.empty())
        lines.emplace_back("(none visible)");
    lines.push_back("VISIBLE TEXT:\n" + snapshot.visibleText);
    return Text::join(lines, "\n");
}

std::string jsString(std::string_view text) {
    return ToolJSON::quoted(text);
}

} // namespace PageObservation
} // namespace Harnwick
