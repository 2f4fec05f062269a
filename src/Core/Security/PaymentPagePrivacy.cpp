#include "Core/Security/PaymentPagePrivacy.h"

#include "Core/Security/Hosts.h"
#include "Core/Security/Resources.h"
#include "Platform/Base/Containers.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::PaymentPagePrivacy {

namespace {

/// A payment word as a whole segment. Page scripts use the same pattern.
constexpr std::string_view routePattern =
    "(?:^|[/#?&=._-])"
    "(?:check[-_]?out|payment(?:s|[-_]?methods?)?|billing|pay|receipt|order[-_]?confirmation)"
    "(?:$|[/#?&=._-])";

constexpr std::string_view checkoutHosts[] = {"checkout.stripe.com", "buy.stripe.com", "pay.google.com",
                                              "checkout.shopify.com", "checkout.paypal.com"};
constexpr std::string_view routeParameters[] = {"step", "route", "page", "action"};
constexpr std::string_view sensitiveNames[] = {"code", "auth", "sig", "jwt", "apikey"};
constexpr std::string_view sensitiveWords[] = {"token",   "secret",   "signature", "credential",
                                               "session", "password", "csrf",      "nonce"};

bool namesPaymentStep(std::string_view text) {
    static const Regex route(routePattern, {.ignoreCase = true});
    return route.isFoundIn(text);
}

std::string route(const URL& url) {
    const auto written = fmt::format("{}#{}", Text::replaceAll(url.path(), "\\", "/"), url.fragment().value_or(""));
    return Text::repaired(Percent::decodeBytes(written));
}

std::string lettersOf(std::string_view name) {
    return Text::lowercased(Text::join(Text::words(name, [](char32_t c) { return !Text::isLetter(c); }), ""));
}

bool isSensitive(const QueryItem& item) {
    const std::string name = lettersOf(item.name);
    return std::ranges::any_of(sensitiveWords, [&](auto word) { return Text::contains(name, word); }) ||
           contains(sensitiveNames, name) ||
           (contains(routeParameters, name) && item.value && namesPaymentStep(*item.value));
}

} // namespace

bool blocksBackgroundRead(const URL& url) {
    return contains(checkoutHosts, Hosts::normalized(url.host())) || namesPaymentStep(route(url)) ||
           std::ranges::any_of(url.queryItems(), isSensitive);
}

const std::string& isProtectedJavaScript() {
    static const std::string expression = [] {
        const JSON rules{
            {"routePattern", routePattern}, {"routeParameters", routeParameters}, {"checkoutHosts", checkoutHosts}};
        return fmt::format("(() => {{\n{}\nconst detect =\n{};\nreturn detect({});\n}})()", fieldTextHelpers(),
                           Resources::PaymentDetector_js(), jsonText(rules));
    }();
    return expression;
}

const std::string& allowsSnapshotJavaScript() {
    constexpr std::string_view framesAndFields =
        R"(iframe, frame, input:not([type="hidden" i]), textarea, select, )"
        R"([contenteditable]:not([contenteditable="false"]), [role="textbox"], [role="combobox"])";
    static const std::string expression =
        fmt::format("!{} && !document.querySelector('{}')", isProtectedJavaScript(), framesAndFields);
    return expression;
}

std::string guardingAutomation(std::string_view script) {
    return fmt::format("if ({}) {{ throw new Error('Page tools are unavailable on payment pages.'); }}\n{}",
                       isProtectedJavaScript(), script);
}

std::string_view fieldTextHelpers() {
    return Resources::FieldText_js();
}

} // namespace Harnwick::PaymentPagePrivacy
