#include "Features/Organisation/TabOrganizer.h"

#include "Core/Utilities/AppLog.h"
#include "Core/Utilities/HarnwickError.h"
#include "Platform/Base/Containers.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <set>

namespace Harnwick {

namespace {

using Tab = TabManager::Tab;

constexpr std::array placeholderNames = {"topic",   "<topic>", "short name", "short label", "name",
                                         "label",   "subject", "group",      "groups",      "numbers",
                                         "example", "tabs",    "untitled",   "title",       "site"};
constexpr std::array genericLabels = {"www", "m", "en", "app", "docs", "news", "mail", "co", "com", "org", "net"};

bool isNameEdge(char32_t c) {
    return Text::isWhitespace(c) || c == U'"' || c == U'\'' || c == U'`' || c == U'*' || c == U'#' || c == U':' ||
           c == U'.' || c == U'-';
}

bool isSpaceOrTab(char32_t c) {
    return c == U' ' || c == U'\t';
}

std::vector<std::string_view> labelsOf(std::string_view host) {
    return Text::words(host, [](char32_t c) { return c == U'.'; });
}

/// The value of the first of the keys that the object has, present even when it is null.
const JSON* firstMember(const JSON& object, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        const auto found = object.find(key);
        if (found != object.end())
            return &*found;
    }
    return nullptr;
}

const std::vector<JSON>& arrayOrEmpty(const JSON* value) {
    static const std::vector<JSON> none;
    return value && value->is_array() ? value->get_ref<const JSON::array_t&>() : none;
}

/// A tab number as the model may write it: a number's integer part, a boolean, or a decimal integer in a string.
std::optional<std::int64_t> integer(const JSON& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return std::in_range<std::int64_t>(number) ? std::optional<std::int64_t>(number) : std::nullopt;
    }
    if (value.is_number_float()) {
        const auto number = std::trunc(value.get<double>());
        // 2^63 is the first double beyond the range.
        if (!std::isfinite(number) || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18)
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (!value.is_string())
        return std::nullopt;
    auto text = Text::trim(value.get_ref<const std::string&>(), isSpaceOrTab);
    bool isNegative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        isNegative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Read with the sign, so that the most negative number fits.
    const auto signedText = (isNegative ? "-" : "") + std::string(text);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), number);
    if (error != std::errc() || end != signedText.data() + signedText.size())
        return std::nullopt;
    return number;
}

std::string reason(std::size_t count, const std::vector<std::string>& hosts) {
    auto text = Text::counted(count, "tab", "tabs");
    if (!hosts.empty()) {
        const auto shown = std::vector(
            hosts.begin(), hosts.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, hosts.size())));
        text += " · " + Text::join(shown, ", ");
    }
    return text;
}

} // namespace

const std::string_view TabOrganizer::systemPrompt =
    "You organize a web browser's open tabs into topical groups. Each open tab is listed as: number. title — site.\n"
    "Reply with JSON only: {\"groups\":[{\"name\":\"<topic>\",\"tabs\":[<numbers>]}]}\n"
    "<topic> is a short label for the subject the grouped tabs share, written in the language of their titles. "
    "<numbers> are tab numbers from the list.\n"
    "Every group needs at least two tabs, a tab belongs to at most one group, and tabs that fit nowhere are left out. "
    "No explanation, no Markdown.";

const std::string_view TabOrganizer::grammar =
    R"(root ::= "{" ws "\"groups\"" ws ":" ws "[" ws ( group ( ws "," ws group )* )? ws "]" ws "}")"
    "\n"
    R"(group ::= "{" ws "\"name\"" ws ":" ws string ws "," ws "\"tabs\"" ws ":" ws "[" ws ( integer ( ws "," ws integer )* )? ws "]" ws "}")"
    "\n"
    R"(string ::= "\"" ( [^"\\\x7F\x00-\x1F] | "\\" (["\\bfnrt] | "u" [0-9a-fA-F] [0-9a-fA-F] [0-9a-fA-F] [0-9a-fA-F]) )* "\"")"
    "\n"
    R"(integer ::= [1-9] [0-9]?)"
    "\n"
    R"(ws ::= [ \t\n]*)";

std::string TabOrganization::summary() const {
    if (groups.empty())
        return fmt::format("No groups to suggest for {}.", Text::counted(candidateCount, "tab", "tabs"));
    const auto lead = usedFallback ? std::string("Grouped by site (the model found no topics)")
                                   : fmt::format("Grouped by {} · {}", modelName, titleOf(location));
    std::size_t grouped = 0;
    for (const auto& group : groups)
        grouped += group.tabIDs.size();
    return fmt::format("{}: {} for {} of {}.", lead, Text::counted(groups.size(), "group", "groups"), grouped,
                       Text::counted(candidateCount, "tab", "tabs"));
}

std::vector<TabOrganizerCandidate> TabOrganizer::candidates(const std::vector<Tab>& tabs) {
    std::vector<Candidate> candidates;
    for (const auto& tab : tabs) {
        if (candidates.size() == maxTabs)
            break;
        const auto& url = tab->url.get();
        if (tab->isPrivate || !url || url->host().empty())
            continue;
        auto host = Text::lowercased(url->host());
        auto title = Text::collapseWhitespace(*tab->title);
        title = title.empty() ? host : std::string(Text::prefix(title, maxTitleLength));
        if (host.starts_with("www."))
            host.erase(0, 4);
        candidates.push_back(
            {.id = tab->id, .index = candidates.size() + 1, .title = std::move(title), .host = std::move(host)});
    }
    return candidates;
}

GenerationRequest TabOrganizer::request(const std::vector<Candidate>& candidates) {
    std::vector<std::string> lines;
    for (const auto& candidate : candidates)
        lines.push_back(fmt::format("{}. {} — {}", candidate.index, candidate.title, candidate.host));
    return {
        .systemPrompt = std::string(systemPrompt),
        .userPrompt =
            fmt::format("Group these {} open tabs by topic. Reply with the JSON object only.", candidates.size()),
        .webpageBlocks = {{.sourceID = "open-tabs", .title = "Open tabs", .text = Text::join(lines, "\n")}},
        .maxTokens = 320,
        .temperature = 0,
        .task = AITaskKind::classify,
        .toolGrammar = std::string(grammar),
        .toolCallRequired = true,
    };
}

std::optional<JSON> TabOrganizer::firstJSONObject(std::string_view text) {
    const auto start = text.find('{');
    if (start == std::string_view::npos)
        return std::nullopt;
    bool isInString = false;
    bool isEscaped = false;
    std::size_t depth = 0;
    for (auto at = start; at < text.size(); ++at) {
        const char c = text[at];
        if (isInString) {
            if (isEscaped)
                isEscaped = false;
            else if (c == '\\')
                isEscaped = true;
            else if (c == '"')
                isInString = false;
        } else if (c == '"') {
            isInString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            auto value = parseJSON(text.substr(start, at - start + 1));
            if (value && value->is_object())
                return value;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string TabOrganizer::siteName(const std::vector<std::string>& hosts, std::size_t ordinal) {
    for (const auto& host : hosts) {
        const auto labels = labelsOf(host);
        if (labels.size() < 2)
            continue;
        auto chosen = labels[labels.size() - 2];
        for (auto at = labels.size() - 1; at-- > 0;) {
            if (!contains(genericLabels, labels[at])) {
                chosen = labels[at];
                break;
            }
        }
        if (!Text::isLongerThan(chosen, 2))
            continue;
        const auto first = Text::prefix(chosen, 1);
        return Text::uppercased(first) + std::string(chosen.substr(first.size()));
    }
    return fmt::format("Group {}", ordinal);
}

std::string TabOrganizer::cleanName(std::optional<std::string_view> name, std::string_view fallback) {
    auto cleaned = std::string(Text::trim(Text::collapseWhitespace(name.value_or("")), isNameEdge));
    if (Text::isLongerThan(cleaned, maxGroupNameLength))
        cleaned = std::string(Text::trim(Text::prefix(cleaned, maxGroupNameLength), isSpaceOrTab));
    std::size_t letters = 0;
    for (std::size_t offset = 0; offset < cleaned.size() && letters < 3;)
        letters += Text::isLetter(Text::nextCodePoint(cleaned, offset)) ? 1 : 0;
    if (cleaned.empty() || contains(placeholderNames, Text::lowercased(cleaned)) || Text::contains(cleaned, "<") ||
        letters < 3)
        return std::string(fallback);
    return cleaned;
}

std::vector<TabGroupSuggestion> TabOrganizer::parse(std::string_view reply, const std::vector<Candidate>& candidates) {
    const auto object = firstJSONObject(reply);
    if (!object)
        return {};
    std::vector<TabGroupSuggestion> result;
    std::set<UUID> used;
    for (const auto& entry : arrayOrEmpty(firstMember(*object, {"groups", "tabGroups", "tab_groups"}))) {
        if (result.size() == maxGroups)
            break;
        if (!entry.is_object())
            continue;
        std::vector<UUID> members;
        std::vector<std::string> titles;
        std::vector<std::string> hosts;
        for (const auto& value : arrayOrEmpty(firstMember(entry, {"tabs", "tab_ids", "indices", "members", "ids"}))) {
            const auto number = integer(value);
            if (!number || *number < 1 || static_cast<std::uint64_t>(*number) > candidates.size())
                continue;
            const auto& candidate = candidates[static_cast<std::size_t>(*number) - 1];
            if (!used.insert(candidate.id).second)
                continue;
            members.push_back(candidate.id);
            titles.push_back(Text::lowercased(candidate.title));
            if (!contains(hosts, candidate.host))
                hosts.push_back(candidate.host);
        }
        if (members.size() < 2) {
            for (const auto& id : members)
                used.erase(id);
            continue;
        }
        const auto* proposed = firstMember(entry, {"name", "title", "label", "topic"});
        const auto proposedName = proposed && proposed->is_string()
                                      ? std::optional<std::string_view>(proposed->get_ref<const std::string&>())
                                      : std::nullopt;
        const auto site = siteName(hosts, result.size() + 1);
        auto name = cleanName(proposedName, site);
        if (contains(titles, Text::lowercased(name)))
            name = site;
        const auto same = std::ranges::find_if(
            result, [&](const auto& group) { return Text::lowercased(group.name) == Text::lowercased(name); });
        if (same != result.end()) {
            same->tabIDs.insert(same->tabIDs.end(), members.begin(), members.end());
            same->reason = reason(same->tabIDs.size(), hosts);
        } else {
            auto why = reason(members.size(), hosts);
            result.push_back({.name = std::move(name), .tabIDs = std::move(members), .reason = std::move(why)});
        }
    }
    return result;
}

Task<TabOrganization> TabOrganizer::organize(std::vector<Tab> tabs, LocalLLMEngine& llm,
                                             const TabGroupService& fallback) {
    const auto offered = candidates(tabs);
    // Tabs may close during the wait; those must not be kept open, nor grouped.
    std::vector<std::weak_ptr<BrowserTab>> handles;
    for (const auto& tab : tabs)
        if (std::ranges::find(offered, tab->id, &Candidate::id) != offered.end())
            handles.push_back(tab);
    tabs.clear();
    TabOrganization result{.candidateCount = offered.size()};
    if (offered.size() < 2) {
        result.modelName = *llm.activeModelName;
        result.location = *llm.activeLocation;
        co_return result;
    }

    std::string reply;
    bool failed = false;
    try {
        auto stream = llm.streamRequest(request(offered), false);
        while (const auto event = co_await stream.next()) {
            if (event->kind == GenerationEvent::Kind::toolCall)
                reply += event->json;
            else
                event->applyTo(reply);
        }
    } catch (const HarnwickError& error) {
        if (error.kind() == HarnwickError::Kind::cancelled)
            throw;
        failed = true;
    } catch (const std::exception&) {
        failed = true;
    }
    result.modelName = *llm.activeModelName;
    result.location = *llm.activeLocation;
    result.groups = parse(reply, offered);
    if (!result.groups.empty()) {
        AppLog::ai.info(fmt::format("Tab organizer: {} groups for {} tabs", result.groups.size(), offered.size()));
        co_return result;
    }
    std::vector<Tab> open;
    for (const auto& handle : handles)
        if (auto tab = handle.lock())
            open.push_back(std::move(tab));
    result.groups = fallback.suggest(open);
    result.usedFallback = true;
    if (failed)
        AppLog::ai.error("Tab organizer fell back to site clustering");
    co_return result;
}

} // namespace Harnwick
