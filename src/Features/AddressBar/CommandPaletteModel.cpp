#include "Features/AddressBar/CommandPaletteModel.h"

#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Platform/Text/Text.h"

#include <set>

namespace Harnwick::CommandPaletteModel {

namespace {

std::string hostOf(const std::optional<URL>& url) {
    return url ? url->host() : "";
}

PaletteItem tabRow(const PaletteTabRef& tab) {
    auto title = !tab.title.empty() ? tab.title : !hostOf(tab.url).empty() ? hostOf(tab.url) : "New Tab";
    std::optional<std::string> subtitle;
    if (tab.isPrivate)
        subtitle = "Private tab";
    else if (!hostOf(tab.url).empty())
        subtitle = hostOf(tab.url);
    return {.id = "tab:" + tab.id.string(),
            .section = PaletteSection::tabs,
            .title = std::move(title),
            .subtitle = std::move(subtitle),
            .systemImage = tab.isPrivate ? Symbol("eyeglasses") : Symbol("rectangle.on.rectangle"),
            .action = PaletteAction::SwitchTab{tab.id}};
}

PaletteItem commandRow(const PaletteCommand& command) {
    return {.id = "cmd:" + command.title,
            .section = PaletteSection::commands,
            .title = command.title,
            .systemImage = command.systemImage,
            .action = PaletteAction::Run{command.run}};
}

PaletteItem linkRow(const PaletteLink& link, PaletteSection section) {
    const auto& host = link.url.host();
    const bool isBookmark = section == PaletteSection::bookmarks;
    return {.id = std::string(isBookmark ? "bookmarks:" : "history:") + link.url.string(),
            .section = section,
            .title = !link.title.empty() ? link.title
                     : !host.empty()     ? host
                                         : link.url.string(),
            .subtitle = host.empty() ? std::nullopt : std::optional(host),
            .systemImage = isBookmark ? Symbol("star") : Symbol("clock"),
            .action = PaletteAction::Open{link.url}};
}

template <typename T>
std::vector<T> firstOf(std::vector<T> values, std::size_t count) {
    if (values.size() > count)
        values.resize(count);
    return values;
}

bool linkMatches(const PaletteLink& link, std::string_view query) {
    return matches(query, {link.title, link.url.string()});
}

} // namespace

bool matches(std::string_view query, const std::vector<std::string>& fields) {
    const auto lowerQuery = Text::lowercased(query);
    const auto words = Text::words(lowerQuery);
    if (words.empty())
        return true;
    const auto text = Text::lowercased(Text::join(fields, " "));
    return std::ranges::all_of(words, [&](std::string_view word) { return Text::contains(text, word); });
}

int score(std::string_view key, std::string_view query) {
    const auto lowerKey = Text::lowercased(key);
    const auto lowerQuery = Text::lowercased(query);
    if (lowerKey.starts_with(lowerQuery))
        return 0;
    const auto words = Text::words(lowerKey);
    return std::ranges::any_of(words, [&](std::string_view word) { return word.starts_with(lowerQuery); }) ? 1 : 2;
}

std::vector<PaletteItem> items(std::string_view query, const std::vector<PaletteTabRef>& tabs,
                               const std::vector<PaletteLink>& bookmarks, const std::vector<PaletteLink>& history,
                               const std::vector<PaletteCommand>& commands, bool aiAvailable) {
    const auto trimmed = std::string(Text::trim(query));
    const auto intent = AddressBarIntentClassifier::classify(trimmed);
    if (std::holds_alternative<Intent::BlockedSensitiveInput>(intent))
        return {};

    std::vector<PaletteItem> rows;
    std::vector<PaletteTabRef> others;
    std::ranges::copy_if(tabs, std::back_inserter(others), [](const auto& tab) { return !tab.isSelected; });

    if (trimmed.empty()) {
        for (const auto& tab : firstOf(others, tabLimit))
            rows.push_back(tabRow(tab));
        for (const auto& command : firstOf(commands, commandLimit))
            rows.push_back(commandRow(command));
        return rows;
    }

    const auto* navigate = std::get_if<Intent::Navigate>(&intent);
    if (navigate) {
        const auto& url = navigate->url;
        rows.push_back({.id = "open:" + url.string(),
                        .section = PaletteSection::search,
                        .title = "Open " + (url.host().empty() ? url.string() : url.host()),
                        .subtitle = url.string(),
                        .systemImage = Symbol("arrow.right.circle"),
                        .action = PaletteAction::Open{url}});
    } else if (aiAvailable && Text::isLongerThan(trimmed, 2)) {
        rows.push_back({.id = "ask:" + trimmed,
                        .section = PaletteSection::ask,
                        .title = "Ask on-device AI",
                        .subtitle = trimmed,
                        .systemImage = Symbol("sparkles"),
                        .action = PaletteAction::AskAI{trimmed}});
    }

    std::erase_if(others, [&](const PaletteTabRef& tab) {
        return !matches(trimmed, {tab.title, hostOf(tab.url), tab.url ? tab.url->string() : ""});
    });
    for (const auto& tab : firstOf(rank(others, trimmed, &PaletteTabRef::title), tabLimit))
        rows.push_back(tabRow(tab));

    std::vector<PaletteCommand> found;
    std::ranges::copy_if(commands, std::back_inserter(found), [&](const PaletteCommand& command) {
        auto fields = command.keywords;
        fields.insert(fields.begin(), command.title);
        return matches(trimmed, fields);
    });
    for (const auto& command : firstOf(rank(found, trimmed, &PaletteCommand::title), commandLimit))
        rows.push_back(commandRow(command));

    // A matching bookmark hides a visit to the same address, also one that is not among the few shown.
    std::set<std::string> seen;
    std::vector<PaletteLink> keptBookmarks;
    for (const auto& link : bookmarks)
        if (linkMatches(link, trimmed) && seen.insert(link.url.string()).second)
            keptBookmarks.push_back(link);
    for (const auto& link : firstOf(rank(keptBookmarks, trimmed, &PaletteLink::title), bookmarkLimit))
        rows.push_back(linkRow(link, PaletteSection::bookmarks));

    std::size_t visits = 0;
    for (const auto& link : history) {
        if (visits == historyLimit)
            break;
        if (linkMatches(link, trimmed) && seen.insert(link.url.string()).second) {
            rows.push_back(linkRow(link, PaletteSection::history));
            ++visits;
        }
    }

    if (!navigate)
        rows.push_back({.id = "search:" + trimmed,
                        .section = PaletteSection::search,
                        .title = "Search the web",
                        .subtitle = trimmed,
                        .systemImage = Symbol("magnifyingglass"),
                        .action = PaletteAction::SearchWeb{trimmed}});
    return rows;
}

} // namespace Harnwick::CommandPaletteModel
