#include "Features/FilterRules/ContentRule.h"

#include "Platform/Base/Containers.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

// The text is written directly: a list has a hundred thousand rules, and a tree of each would cost more than
// everything else that an update computes.
namespace Harnwick {
namespace {

void appendString(std::string& out, std::string_view text) {
    if (!std::ranges::all_of(text, [](char byte) { return byte >= ' ' && byte <= '~'; })) {
        out += jsonText(text);
        return;
    }
    out += '"';
    for (const char byte : text) {
        if (byte == '"' || byte == '\\')
            out += '\\';
        out += byte;
    }
    out += '"';
}

void appendCondition(std::string& out, std::string_view key, const auto& values) {
    if (values.empty())
        return;
    out.append(",\"").append(key).append("\":[");
    for (const auto& value : values) {
        appendString(out, value);
        out += ',';
    }
    out.back() = ']';
}

void appendTrigger(std::string& out, const ContentRule::Trigger& trigger) {
    out += R"({"url-filter":)";
    appendString(out, trigger.urlFilter);
    if (trigger.caseSensitive)
        out.append(R"(,"url-filter-is-case-sensitive":)").append(*trigger.caseSensitive ? "true" : "false");
    appendCondition(out, "resource-type", trigger.resourceType);
    appendCondition(out, "load-type", trigger.loadType);
    appendCondition(out, "load-context", trigger.loadContext);
    appendCondition(out, "if-domain", trigger.ifDomain);
    appendCondition(out, "unless-domain", trigger.unlessDomain);
    out += '}';
}

void appendAction(std::string& out, const ContentRule& rule) {
    switch (rule.action) {
    case ContentRule::Action::block: out += R"({"type":"block")"; break;
    case ContentRule::Action::ignorePreviousRules: out += R"({"type":"ignore-previous-rules")"; break;
    case ContentRule::Action::hide:
        out += R"({"type":"css-display-none","selector":)";
        appendString(out, rule.selector);
        break;
    }
    out += '}';
}

} // namespace

EncodedRules::EncodedRules(const std::vector<ContentRule>& rules) {
    ends_.reserve(rules.size());
    for (const auto& rule : rules) {
        text_ += R"({"trigger":)";
        appendTrigger(text_, rule.trigger);
        text_ += R"(,"action":)";
        appendAction(text_, rule);
        text_ += "},";
        ends_.push_back(text_.size());
    }
}

std::string EncodedRules::json(std::size_t begin, std::size_t end) const {
    return Text::join({"[", Text::withoutSuffix(slice(begin, end), ","), "]"}, "");
}

EncodedRules EncodedRules::without(const std::vector<std::size_t>& positions) const {
    EncodedRules kept;
    for (std::size_t position = 0; position < size(); ++position) {
        if (!contains(positions, position))
            kept.ends_.push_back(kept.text_.append(slice(position, position + 1)).size());
    }
    return kept;
}

std::string_view EncodedRules::slice(std::size_t begin, std::size_t end) const {
    const auto offsetOf = [&](std::size_t position) { return position == 0 ? 0 : ends_[position - 1]; };
    return std::string_view(text_).substr(offsetOf(begin), offsetOf(end) - offsetOf(begin));
}

} // namespace Harnwick
