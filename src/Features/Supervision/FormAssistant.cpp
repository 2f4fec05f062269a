#include "Features/Supervision/FormAssistant.h"

#include "Core/Security/PaymentPagePrivacy.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Supervision/Resources.h"
#include "Features/Tabs/TabManager.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick {

bool FormAssistant::isSensitiveName(std::string_view name) {
    const auto lowered = Text::lowercased(name);
    return std::ranges::any_of(std::initializer_list<std::string_view>{"password", "cc", "ssn", "bank", "medical",
                                                                       "hidden", "card", "cvv", "iban"},
                               [&](std::string_view word) { return Text::contains(lowered, word); });
}

std::string FormAssistant::fillScript(std::string_view name, std::string_view value) {
    const auto quoted = [](std::string_view text) { return jsonText(JSON(std::string(text))); };
    return Text::join(
        {
            std::string("(() => {"),
            std::string(PaymentPagePrivacy::fieldTextHelpers()),
            std::string(Resources::AgentPage_js()),
            std::string(Resources::FormFill_js()),
            "return formFill(" + quoted(name) + ", " + quoted(value) + ");",
            std::string("})()"),
        },
        "\n");
}

Task<std::string> FormAssistant::apply(std::string name, std::string value, TabManager& tabs) {
    if (isSensitiveName(name))
        throw HarnwickError::permissionDenied("Sensitive fields always require confirmation.");
    const auto result =
        co_await tabs.evaluateBundledJavaScript(fillScript(name, value), TabManager::ScriptUse::actsForUser);
    co_return result.is_string() ? result.get<std::string>() : std::string("ok");
}

} // namespace Harnwick
