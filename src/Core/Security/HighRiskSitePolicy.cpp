#include "Core/Security/HighRiskSitePolicy.h"

#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick::HighRiskSitePolicy {

namespace {

struct Keywords {
    HighRiskCategory category;
    std::vector<std::string_view> words;
};

} // namespace

HighRiskCategory category(const URL& url) {
    using enum HighRiskCategory;
    static const Keywords inOrderOfPrecedence[] = {
        {financial,
         {"bank", "wellsfargo", "paypal", "venmo", "capitalone", "americanexpress", "chase.com", "stripe.com"}},
        {health, {"health", "hospital", "clinic", "myhealth", "medicare", "mychart.com"}},
        {government, {"uscis", "login.gov", "irs.gov", "ssa.gov", "gov.uk"}},
        {passwordManager, {"1password", "bitwarden", "lastpass", "dashlane"}},
        {identity, {"auth0", "id.me", "okta.com"}},
    };
    for (const auto& [category, words] : inOrderOfPrecedence) {
        if (std::ranges::any_of(words, [&](auto word) { return Text::contains(url.host(), word); }))
            return category;
    }
    return unknown;
}

} // namespace Harnwick::HighRiskSitePolicy
