#include "Features/FilterLists/CSSSelectorValidator.h"

#include "Platform/Async/Concurrent.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Web/OfflineWebView.h"

namespace Harnwick::CSSSelectorValidator {
namespace {

constexpr Duration timeLimit = 20s;

constexpr auto script = R"(const fragment = document.createDocumentFragment();
return selectors.filter((s) => { try { fragment.querySelector(s); return false; } catch (e) { return true; } });)";

Task<JSON> askEngine(std::vector<std::string> selectors) {
    OfflineWebView page;
    co_await page.load("<!doctype html><html><body></body></html>");
    co_return co_await page.view().callFunction(script, JSON::object({{"selectors", std::move(selectors)}}));
}

} // namespace

Task<StringSet> invalidSelectors(std::vector<std::string> selectors) {
    if (selectors.empty())
        co_return {};
    const auto answer = co_await orNone(withTimeout(timeLimit, askEngine(std::move(selectors))));
    co_return answer ? fromJSON<StringSet>(*answer).value_or(StringSet()) : StringSet();
}

} // namespace Harnwick::CSSSelectorValidator
