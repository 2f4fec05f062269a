#include "Features/FilterRules/NetworkFilter.h"

#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

using Kind = NetworkFilter::Kind;
using Party = NetworkFilter::Party;
using PageException = NetworkFilter::PageException;

constexpr std::size_t maximumParameterLength = 300;

const StringMap<Kind>& kindOptions() {
    using enum Kind;
    static const StringMap<Kind> options{
        {"script", script},      {"image", image}, {"stylesheet", stylesheet}, {"css", stylesheet},
        {"xmlhttprequest", xhr}, {"xhr", xhr},     {"subdocument", frame},     {"frame", frame},
        {"media", media},        {"font", font},   {"object", object},         {"object-subrequest", object},
        {"ping", ping},          {"beacon", ping}, {"websocket", websocket},   {"other", other},
    };
    return options;
}

/// Applies the options of one line to its filter.
class OptionReader {
public:
    explicit OptionReader(NetworkFilter& filter) : filter_(filter) {}

    /// False when the option refuses the line.
    bool read(std::string_view written) {
        const auto option = Text::trim(written, Text::isSpace);
        if (const auto assignment = Text::splitOnce(option, "="))
            return readValue(Text::lowercasedASCII(assignment->first), assignment->second);
        if (option.find_first_not_of('_') == std::string_view::npos)
            return !option.empty();
        return readFlag(Text::lowercasedASCII(Text::withoutPrefix(option, "~")), option.starts_with('~'));
    }

    /// False when the options do not go together.
    bool finish() {
        if (!excludedKinds_.empty()) {
            for (const auto& [name, kind] : kindOptions()) {
                if (!excludedKinds_.contains(kind))
                    filter_.kinds.insert(kind);
            }
        }
        if (!filter_.removeParam)
            return !isForDocuments_ && !hasTargetDomains_;
        return !filter_.exception && (filter_.kinds.empty() || isForDocuments_);
    }

private:
    bool readFlag(std::string_view name, bool isNegated) {
        if (const auto kind = kindOptions().find(name); kind != kindOptions().end())
            (isNegated ? excludedKinds_ : filter_.kinds).insert(kind->second);
        else if (name == "third-party" || name == "3p")
            filter_.party = isNegated ? Party::first : Party::third;
        else if (name == "first-party" || name == "1p")
            filter_.party = isNegated ? Party::third : Party::first;
        else if (name == "important")
            filter_.important = true;
        else if (name == "match-case")
            filter_.matchCase = true;
        else if (name == "badfilter")
            filter_.badfilter = true;
        else if (name == "generichide" || name == "ghide")
            return addPageException(PageException::genericHide);
        else if (name == "elemhide" || name == "ehide" || name == "specifichide" || name == "shide")
            return addPageException(PageException::elementHide);
        else if ((name == "document" || name == "doc") && !isNegated)
            isForDocuments_ = !addPageException(PageException::document);
        else
            return name == "all";
        return true;
    }

    bool readValue(std::string_view name, std::string_view value) {
        if (name == "removeparam" || name == "queryprune") {
            filter_.removeParam = value;
            return !value.empty() && !value.starts_with('~') && !Text::isLongerThan(value, maximumParameterLength);
        }
        if (name == "to") {
            hasTargetDomains_ = true;
            return readDomains(value, filter_.targetDomains);
        }
        return (name == "domain" || name == "from") && readDomains(value, filter_.domains);
    }

    static bool readDomains(std::string_view text, DomainList& target) {
        auto list = DomainList::parse(text, "|");
        if (list)
            target = std::move(*list);
        return list.has_value();
    }

    /// Only an exception can exempt a page.
    bool addPageException(PageException kind) {
        if (filter_.exception)
            filter_.pageExceptions.insert(kind);
        return filter_.exception;
    }

    NetworkFilter& filter_;
    std::set<Kind> excludedKinds_;
    bool isForDocuments_ = false;
    bool hasTargetDomains_ = false;
};

/// The last "$", unless a parameter pattern follows an earlier one: that may hold a "$" of its own.
std::size_t findOptions(std::string_view body) {
    for (const auto* marker : {"$removeparam=", "$queryprune="}) {
        if (const auto position = body.find(marker); position != std::string_view::npos)
            return position;
    }
    return body.rfind('$');
}

bool isRegularExpression(std::string_view pattern) {
    return pattern.size() > 1 && pattern.starts_with('/') && pattern.ends_with('/');
}

std::string identityOf(const NetworkFilter& filter, std::vector<std::string_view> options) {
    std::erase_if(options, [](auto option) {
        return Text::equalsIgnoringASCIICase(Text::trim(option, Text::isSpace), "badfilter");
    });
    const auto head = (filter.exception ? "@@" : "") + filter.pattern;
    return options.empty() ? head : head + '$' + Text::join(options, ",");
}

} // namespace

std::optional<NetworkFilter> NetworkFilter::parse(std::string_view line) {
    const auto body = Text::withoutPrefix(line, "@@");
    const auto dollar = findOptions(body);
    const auto pattern = body.substr(0, dollar);
    if (body.empty() || isRegularExpression(pattern) || Text::contains(pattern, " ") || Text::contains(pattern, "\t"))
        return std::nullopt;

    NetworkFilter filter{.exception = line.starts_with("@@"), .pattern = std::string(pattern)};
    std::vector<std::string_view> options;
    if (dollar != std::string_view::npos)
        options = Text::split(body.substr(dollar + 1), ",");
    OptionReader reader(filter);
    if (!std::ranges::all_of(options, [&](auto option) { return reader.read(option); }) || !reader.finish())
        return std::nullopt;
    filter.identity = identityOf(filter, std::move(options));
    return filter;
}

StringSet NetworkFilter::cancelledIdentities(const std::vector<NetworkFilter>& filters) {
    StringSet identities;
    for (const auto& filter : filters) {
        if (filter.badfilter)
            identities.insert(filter.identity);
    }
    return identities;
}

std::optional<std::string> NetworkFilter::anchoredHost() const {
    if (!pattern.starts_with("||"))
        return std::nullopt;
    const auto rest = std::string_view(pattern).substr(2);
    auto host = Text::lowercased(rest.substr(0, rest.find_last_not_of("^/|") + 1));
    if (!DomainList::isValid(host) || DomainList::isEntityKey(host))
        return std::nullopt;
    return host;
}

} // namespace Harnwick
