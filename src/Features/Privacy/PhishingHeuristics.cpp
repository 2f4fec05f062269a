#include "Features/Privacy/PhishingHeuristics.h"

#include "Core/Page/PageContent.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <algorithm>

namespace Harnwick::PhishingHeuristics {

namespace {

constexpr std::string_view imitatedBrands[] = {"google", "apple", "paypal", "amazon"};

bool looksSensitive(const URL& url, const PageContent* page) {
    const std::string text = page ? Text::lowercased(page->readerText) : "";
    return Text::contains(url.host(), "bank") || Text::contains(text, "password") ||
           Text::contains(text, "social security");
}

bool isLookalike(std::string_view host) {
    const bool namesBrand =
        std::ranges::any_of(imitatedBrands, [&](auto brand) { return Text::contains(host, brand); });
    return (namesBrand && Text::contains(host, "0")) || Text::contains(host, "--");
}

bool isLoginLabel(std::string_view label) {
    static const Regex login(R"((?:(?:secure|customer|member|account)\s+)?(?:log\s?in|sign\s?in))"
                             R"((?:\s+(?:to|with|using)\s+[^.!?]{1,40})?[.!]?)",
                             {.ignoreCase = true});
    return login.matchesWhole(Text::trim(label));
}

PhishingFinding loginPointsElsewhere(const PageLink& link, const URL& page) {
    return {tr("Login text points elsewhere"), tr("A control labeled “{}” goes to {}, not {}.", link.title,
                                                  link.url.host().empty() ? link.url.string() : link.url.host(),
                                                  page.host().empty() ? tr("this site") : page.host())};
}

} // namespace

std::vector<PhishingFinding> analyze(const URL& url, const PageContent* page) {
    std::vector<PhishingFinding> findings;
    if (url.scheme() == "http" && looksSensitive(url, page)) {
        findings.push_back({tr("Unencrypted form page"),
                            tr("This page uses HTTP. Information typed here could be visible on the network. "
                               "This is a warning, not proof of an attack.")});
    }
    if (page) {
        for (const PageLink& link : page->links) {
            if (link.url.host() != url.host() && isLoginLabel(link.title))
                findings.push_back(loginPointsElsewhere(link, url));
        }
    }
    if (isLookalike(url.host())) {
        findings.push_back({tr("Lookalike domain"),
                            tr("This hostname uses digits or extra hyphens that sometimes impersonate well-known "
                               "sites. Treat this as a heuristic, not a guarantee.")});
    }
    // A parsed host never holds the "@"; what stands before it has become the user information.
    if (url.userInfo()) {
        findings.push_back({"Unusual hostname",
                            "The host contains @, which is sometimes used to disguise a destination. "
                            "This is a heuristic, not certainty."});
    }
    return findings;
}

} // namespace Harnwick::PhishingHeuristics
