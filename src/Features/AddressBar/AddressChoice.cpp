#include "Features/AddressBar/AddressChoice.h"

#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

std::vector<AddressChoice> AddressChoice::rows(std::string_view text) {
    const auto trimmed = Text::trim(text);
    if (!Text::isLongerThan(trimmed, 2))
        return {};
    const auto intent = AddressBarIntentClassifier::classify(trimmed);
    if (std::holds_alternative<Intent::Search>(intent))
        return {{Kind::search, "Search the web"}, {Kind::ask, "Ask on-device AI about this page"}};
    if (std::holds_alternative<Intent::AIQuery>(intent))
        return {{Kind::ask, "Ask on-device AI"}, {Kind::search, "Search the web instead"}};
    return {};
}

} // namespace Harnwick
