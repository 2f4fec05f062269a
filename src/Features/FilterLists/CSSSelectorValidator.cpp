#include "Features/FilterLists/CSSSelectorValidator.h"

#include "Platform/Async/Concurrent.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Web/OfflineWebView.h"

namespace Harnwick::CSSSelectorValidator {
namespace {

constexpr Duration timeLimit = 20s;

constexpr auto script = R"(const fragment = document.createDocumentFragment();
return selectors.filter((s) => { try { fragment.querySelector(s); return false; } catch (e) { return true; } });)";

/// Selectors go to the page and back as JSON, which is made on the main thread: a few at a time, it never stalls it.
constexpr std::size_t selectorsPerCall = 2000;

Task<JSON> askEngine(std::vector<std::string> selectors) {
    OfflineWebView page;
    co_await page.load("<!doctype html><html><body></body></html>");
    auto invalid = JSON::array();
    for (std::size_t begin = 0; begin < selectors.size(); begin += selectorsPerCall) {
        const auto end = std::min(selectors.size(), begin + selectorsPerCall);
        std::vector part(selectors.begin() + static_cast<std::ptrdiff_t>(begin),
                         selectors.begin() + static_cast<std::ptrdiff_t>(end));
        auto answer = co_await page.view().callFunction(script, JSON::object({{"selectors", std::move(part)}}));
        if (!answer.is_array())
            co_return answer;
        for (auto& selector : answer)
            invalid.push_back(std::move(selector));
    }
    co_return invalid;
}

} // namespace

Task<StringSet> invalidSelectors(std::vector<std::string> selectors) {
    if (selectors.empty())
        co_return {};
    const auto answer = co_await orNone(withTimeout(timeLimit, askEngine(std::move(selectors))));
    co_return answer ? fromJSON<StringSet>(*answer).value_or(StringSet()) : StringSet();
}

} // namespace Harnwick::CSSSelectorValidator
