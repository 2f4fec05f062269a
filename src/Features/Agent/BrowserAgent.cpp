#include "Features/Agent/BrowserAgent.h"

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Security/PaymentPagePrivacy.h"
#include "Core/Security/URLValidator.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Agent/AgentEgressPolicy.h"
#include "Features/Agent/Resources.h"
#include "Features/Organisation/TabGroupService.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PermissionManager.h"
#include "Features/Research/MultiTabAnalysisService.h"
#include "Features/Retrieval/OriginalPagePolicy.h"
#include "Features/Retrieval/OriginalPageRetriever.h"
#include "Features/Search/BraveSearchAPIClient.h"
#include "Features/SearchEngines/SearchService.h"
#include "Features/SearchEngines/VeltroseSearchURL.h"
#include "Features/Supervision/AdvancedInjectionDefense.h"
#include "Features/Supervision/CaptchaPauseService.h"
#include "Features/Supervision/FormAssistant.h"
#include "Features/Supervision/Resources.h"
#include "Platform/Async/Continuation.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace Harnwick {
namespace {

using namespace std::chrono_literals;

[[noreturn]] void refuse(std::string_view sentence) {
    throw HarnwickError::permissionDenied(sentence);
}

std::string hostOr(const std::optional<URL>& url, std::string_view fallback) {
    return url && !url->host().empty() ? url->host() : std::string(fallback);
}

std::string missingElement(std::int64_t ref) {
    return fmt::format("No element [{}] on the current page any more. Call observePage to get fresh refs.", ref);
}

/// "1.0", "0.2", "2.5": always with a fraction, in any locale.
std::string secondsText(double seconds) {
    char buffer[32];
    const auto end = std::to_chars(std::begin(buffer), std::end(buffer), seconds).ptr;
    std::string text(buffer, end);
    if (!Text::contains(text, ".") && !Text::contains(text, "e"))
        text += ".0";
    return text;
}

std::string textOf(const JSON& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

/// The id or name of an element, trimmed, once it is fit to splice into a page script.
std::string elementName(const ToolArguments& arguments, std::string_view kind) {
    const auto name = arguments.text("name", "id").value_or("");
    if (!ToolRegistry::isSafeIdentifier(name))
        refuse(fmt::format("{} names must be simple identifiers. The model cannot supply JavaScript.", kind));
    return std::string(Text::trim(name));
}

Task<std::string> answered(std::string text) {
    co_return text;
}

/// What our script throws when it finds a document other than the one that the rule let through.
constexpr std::string_view documentChanged = "The document changed before the tool ran.";

/// Keeps a script of ours to documents of the origin that the rule judged: one that the page brings in between is
/// left alone. An origin that the engine keeps opaque is told apart by the address as well.
std::string guardFor(const DocumentSite& site) {
    using enum DocumentSite::Kind;
    if (site.kind != web && site.kind != local)
        return "";
    auto test = fmt::format("self.origin !== {}", ToolRegistry::jsString(site.engineOrigin));
    if (site.engineOrigin == "null")
        test += site.origin ? fmt::format(" || location.origin !== {}", ToolRegistry::jsString(site.origin->origin()))
                            : std::string(" || location.protocol !== 'file:'");
    return fmt::format("if ({}) {{ throw new Error({}); }}\n", test, ToolRegistry::jsString(documentChanged));
}

/// The name of what a tab shows: the site that made its document, else its address's host.
std::string shownName(const BrowserTab& tab, const DocumentSite& site, std::string_view fallback) {
    if (site.kind == DocumentSite::Kind::web)
        return site.host();
    return hostOr(*tab.url, fallback);
}

} // namespace

std::optional<std::int64_t> integerArgument(std::string_view arguments, std::string_view key) {
    const auto read = ToolArguments::read(arguments);
    return read ? read->integer(key) : std::nullopt;
}

bool BrowserAgent::isPrivate() const {
    const auto tab = services_.tabs.selectedTab();
    return *services_.tabs.isPrivateWindow || (tab && tab->isPrivate);
}

ActionPreview BrowserAgent::propose(const ToolCallRequest& call) {
    auto preview = registry_.validate(call, *services_.settings.agentPermissionLevel);
    pendingPreview = preview;
    return preview;
}

Task<std::string> BrowserAgent::executeIfAllowed(ActionPreview preview, bool allowed) {
    lastExecutionFailed = true;
    if (!allowed)
        co_return "Cancelled by user.";
    if (preview.isSensitive && (!pendingPreview || pendingPreview->id != preview.id))
        co_return "Sensitive actions always require an explicit confirmation.";
    try {
        auto text = co_await perform(std::move(preview));
        lastExecutionFailed = false;
        co_return text;
    } catch (const HarnwickError& error) {
        if (error.kind() == HarnwickError::Kind::cancelled)
            throw;
        co_return error.errorDescription();
    } catch (const Abandoned&) {
        throw;
    } catch (const std::exception& error) {
        co_return std::string(error.what());
    }
}

void BrowserAgent::requireWithinTaskScope(const URL& url) const {
    requireWithinScope(taskID, url);
}

void BrowserAgent::requireWithinScope(const std::optional<UUID>& task, const URL& url) {
    if (!task)
        return;
    const auto active = AgentEgressPolicy::active(*task);
    if (!active)
        return;
    const auto decision = active->policy.decision(url);
    if (decision.isAllowed())
        return;
    refuse(fmt::format("{} is not reachable in this task: {}. This task may use {}.",
                       url.host().empty() ? "This destination" : url.host(), text(*decision.denied),
                       active->policy.summary()));
}

std::function<void(const URL&)> BrowserAgent::redirectsWithinTaskScope() const {
    // The task of the call, even if the download outlasts it. The address asked for has passed before, so what is
    // refused here is where it redirects.
    return [task = taskID](const URL& url) {
        try {
            requireWithinScope(task, url);
        } catch (const HarnwickError& refusal) {
            refuse("That address redirects elsewhere. " + refusal.errorDescription());
        }
    };
}

Task<PageContent> BrowserAgent::downloadForTask(URL url) {
    struct NewSite {};
    while (true) {
        std::optional<URL> stopped;
        auto from = url;
        const auto check = [this, &stopped, &from, scope = redirectsWithinTaskScope()](const URL& next) {
            scope(next);
            if (siteQuestions.knows && !siteQuestions.knows(next)) {
                stopped = next;
                throw NewSite();
            }
            from = next;
        };
        try {
            co_return co_await OriginalPageRetriever::downloadChecking(url, check);
        } catch (const NewSite&) {
        }
        // The person answers while nothing is under way; the address they allow is fetched from where it stopped.
        const auto host = stopped->host();
        if (!siteQuestions.allowsRedirect || !co_await siteQuestions.allowsRedirect(*stopped, from.host()))
            refuse(fmt::format("That address redirects to {}, and the user did not allow this task to go there. "
                               "Nothing was sent there.",
                               host));
        url = *stopped;
    }
}

Task<std::string> BrowserAgent::summaryAfter(std::function<void()> navigate) {
    auto mark = markLoads();
    navigate();
    // A new tab is awaited from its first load.
    if (const auto tab = services_.tabs.selectedTab(); tab && tab != mark.tab)
        mark = {.tab = tab};
    co_return co_await pageSummaryAfterNavigation(3s, mark, true);
}

std::optional<std::string> BrowserAgent::refusalOf(const BrowserTab& tab, const DocumentSite& site) const {
    if (!taskID)
        return std::nullopt;
    if (tab.showsStoppedPage)
        return std::string(notShownToTask);
    const auto& url = *tab.url;
    switch (site.kind) {
    case DocumentSite::Kind::local: return std::nullopt;
    case DocumentSite::Kind::none: return std::string(noSiteShown);
    // A tab without an address has nothing to read, and its tools say so.
    case DocumentSite::Kind::unknown: return url ? std::optional(std::string(notShownToTask)) : std::nullopt;
    case DocumentSite::Kind::web: break;
    }
    const auto active = AgentEgressPolicy::active(*taskID);
    // The address is judged too: the document's origin leaves out a user name that it was reached with.
    const bool refused = active && (!active->policy.decision(*site.origin).isAllowed() ||
                                    (url && url->isWeb() && !active->policy.decision(*url).isAllowed()));
    if (refused || (siteQuestions.knows && !siteQuestions.knows(*site.origin)))
        return std::string(notShownToTask);
    return std::nullopt;
}

Task<DocumentSite> BrowserAgent::requireDocumentForTask(TabManager::Tab tab) {
    if (!tab || !taskID)
        co_return DocumentSite();
    const auto site = co_await services_.tabs.documentSiteNow(tab);
    if (auto refusal = refusalOf(*tab, site))
        refuse(*refusal);
    co_return site;
}

Task<BrowserAgent::Judged> BrowserAgent::requireSelectedDocument() {
    // The person may choose another tab while the engine answers: the rule judges the one that is selected then.
    for (int tries = 0;; ++tries) {
        const auto tab = services_.tabs.selectedTab();
        const auto page = tab ? tab->pagesShown : 0;
        auto site = co_await requireDocumentForTask(tab);
        if (services_.tabs.selectedTab() == tab)
            co_return Judged{tab, std::move(site), page};
        if (tries == 2)
            refuse("The selected tab kept changing, so nothing was read. Call the tool again.");
    }
}

Task<> BrowserAgent::requireSameDocument(Judged judged) {
    const auto& tab = judged.tab;
    // What was read may be of a document that came meanwhile, which the rule has not seen.
    if (tab && (tab->pagesShown != judged.page || services_.tabs.selectedTab() != tab))
        refuse("The page changed while it was read, so nothing of it was kept. Call the tool again.");
    co_await requireDocumentForTask(tab);
}

namespace {

/// Awaits `evaluation`, a script run behind the guard of a judged document, and turns the guard's word that another
/// document stands there now into the task's refusal.
Task<JSON> refusingAnotherDocument(Task<JSON> evaluation) {
    try {
        co_return co_await std::move(evaluation);
    } catch (const HarnwickError&) {
        throw;
    } catch (const std::runtime_error& error) {
        if (Text::contains(error.what(), documentChanged))
            refuse(notShownToTask);
        throw;
    }
}

} // namespace

Task<JSON> BrowserAgent::evaluateOnPage(std::string script, TabManager::ScriptUse use) {
    const auto judged = co_await requireSelectedDocument();
    co_return co_await refusingAnotherDocument(
        services_.tabs.evaluateBundledJavaScript(guardFor(judged.site) + script, use));
}

Task<JSON> BrowserAgent::evaluateThenSettle(std::string expression) {
    const auto judged = co_await requireSelectedDocument();
    co_return co_await refusingAnotherDocument(services_.tabs.evaluateBundledJavaScriptThenSettle(
        fmt::format("(() => {{\n{}return ({});\n}})()", guardFor(judged.site), expression)));
}

namespace {

/// The address whose site's settings hold for what the tab shows: the site that made its document, where the engine
/// has told, else the tab's address.
std::optional<URL> settingsAddress(const BrowserTab& tab) {
    const auto& site = *tab.documentSite;
    return site.kind == DocumentSite::Kind::web ? site.origin : *tab.url;
}

} // namespace

void BrowserAgent::requireInteraction() const {
    if (!*services_.settings.websiteInteraction)
        refuse("Website interaction tools are off.");
    const auto tab = services_.tabs.selectedTab();
    const auto url = tab ? settingsAddress(*tab) : std::nullopt;
    if (url && !services_.permissions.aiMayInteract(*url, isPrivate()))
        refuse("This site is not allowed to be acted on by the agent.");
}

void BrowserAgent::requireReadable() const {
    const auto tab = services_.tabs.selectedTab();
    const auto url = tab ? settingsAddress(*tab) : std::nullopt;
    if (url && !services_.permissions.aiMayRead(*url, isPrivate()))
        refuse("AI reading is turned off for this site.");
}

void BrowserAgent::requireApprovedPage() const {
    if (!approvedPage)
        return;
    const auto tab = services_.tabs.selectedTab();
    if (!tab || tab->id != approvedPage->tabID || *tab->url != approvedPage->url)
        refuse("The tab changed.");
}

Task<std::string> BrowserAgent::perform(ActionPreview preview) {
    if (*services_.captcha.isPaused)
        throw HarnwickError::siteBlocksAutomation();
    const auto& name = preview.action;
    static const std::set<std::string, std::less<>> frozen = {"click",        "type",      "scroll",
                                                              "clickElement", "fillField", "selectDropdown"};
    if (*services_.injection.isFrozen && frozen.contains(name))
        throw HarnwickError::injectionBlocked();
    if (preview.isSensitive)
        requireApprovedPage();

    // Each tool by its name; those that read the page first check that the assistant may read it.
    using Tool = std::function<Task<std::string>(BrowserAgent&, const ToolArguments&)>;
    const auto reading = [](Task<std::string> (BrowserAgent::*read)()) -> Tool {
        return [read](BrowserAgent& agent, const ToolArguments&) {
            agent.requireReadable();
            return (agent.*read)();
        };
    };
    const auto taking = [](Task<std::string> (BrowserAgent::*tool)(ToolArguments)) -> Tool {
        return [tool](BrowserAgent& agent, const ToolArguments& arguments) { return (agent.*tool)(arguments); };
    };
    const auto answering = [](std::function<std::string(BrowserAgent&, const ToolArguments&)> tool) -> Tool {
        return [tool = std::move(tool)](BrowserAgent& agent, const ToolArguments& arguments) {
            return answered(tool(agent, arguments));
        };
    };
    static const std::map<std::string, Tool, std::less<>> tools = {
        {"observePage", reading(&BrowserAgent::observePage)},
        {"screenshot", [](BrowserAgent& agent, const ToolArguments&) { return agent.screenshot(); }},
        {"extractPage", reading(&BrowserAgent::extractText)},
        {"extractLinks", reading(&BrowserAgent::extractLinks)},
        {"findText",
         [](BrowserAgent& agent, const ToolArguments& arguments) {
             agent.requireReadable();
             return agent.findText(arguments);
         }},
        {"compareTabs", [](BrowserAgent& agent, const ToolArguments&) { return agent.compareTabs(); }},
        {"openURL", taking(&BrowserAgent::openURL)},
        {"searchWeb", taking(&BrowserAgent::searchWeb)},
        {"webSearch", taking(&BrowserAgent::webSearch)},
        {"fetchPage", taking(&BrowserAgent::fetchPage)},
        {"goBack", [](BrowserAgent& agent, const ToolArguments&) { return agent.history(true); }},
        {"goForward", [](BrowserAgent& agent, const ToolArguments&) { return agent.history(false); }},
        {"openTab", answering([](BrowserAgent& agent, const ToolArguments&) {
             agent.services_.tabs.newTab(agent.isPrivate());
             return std::string("Opened a new tab");
         })},
        {"closeTab", answering([](BrowserAgent& agent, const ToolArguments&) {
             if (const auto tab = agent.services_.tabs.selectedTab())
                 agent.services_.tabs.close(tab);
             return std::string("Closed the selected tab");
         })},
        {"switchTab", taking(&BrowserAgent::switchTab)},
        {"listTabs", [](BrowserAgent& agent, const ToolArguments&) { return agent.listTabs(); }},
        {"wait", taking(&BrowserAgent::wait)},
        {"click", taking(&BrowserAgent::click)},
        {"type", taking(&BrowserAgent::type)},
        {"scroll", taking(&BrowserAgent::scroll)},
        {"clickElement", taking(&BrowserAgent::clickElement)},
        {"fillField", taking(&BrowserAgent::fillField)},
        {"selectDropdown", taking(&BrowserAgent::fillField)},
        {"createNote",
         answering([](BrowserAgent& agent, const ToolArguments& arguments) { return agent.createNote(arguments); })},
        {"saveBookmark", [](BrowserAgent& agent, const ToolArguments&) { return agent.saveBookmark(); }},
        {"createTabGroup", answering([](BrowserAgent& agent, const ToolArguments&) { return agent.createTabGroup(); })},
        {"downloadFile", answering([](BrowserAgent&, const ToolArguments&) {
             return std::string("Downloads stay user-initiated. The agent will not start a file transfer.");
         })},
    };
    const auto found = tools.find(name);
    if (found == tools.end())
        refuse("Unknown browser tool.");
    co_return co_await found->second(*this, preview.arguments);
}

Task<std::string> BrowserAgent::observePage() {
    lastObservation.reset();
    const auto result = co_await evaluateOnPage(PageObservation::observeScript());
    if (result.is_string()) {
        if (auto snapshot = PageObservation::parse(result.get<std::string>())) {
            lastObservation = *snapshot;
            co_return PageObservation::render(*snapshot);
        }
    }
    refuse("Could not read the page. Let it finish loading and try again.");
}

bool BrowserAgent::showsWebPage(const LoadMark& mark) {
    // The built-in engine's results are shown without the web view, so no load of it follows.
    return mark.tab && !mark.tab->showsResults();
}

BrowserAgent::LoadMark BrowserAgent::markLoads() const {
    const auto tab = services_.tabs.selectedTab();
    if (!tab)
        return {};
    return {.tab = tab, .asked = *tab->navigationsAsked, .started = *tab->loadsStarted};
}

Task<std::string> BrowserAgent::pageSummaryAfterNavigation(Duration limit, LoadMark mark, bool navigates) {
    const auto tab = mark.tab;
    // What the tool did asked the tab for a navigation, or a load of its main frame has begun since.
    const bool caused = tab && (navigates || *tab->navigationsAsked > mark.asked || *tab->loadsStarted > mark.started);
    if (caused) {
        co_await until(limit, [this, tab, started = mark.started] {
            if (services_.tabs.selectedTab() != tab || !services_.tabs.view(*tab))
                return true;
            return *tab->loadsStarted > started && !*tab->isLoading;
        });
    }
    co_return co_await pageSummary();
}

Task<std::string> BrowserAgent::pageSummary() {
    const auto tab = services_.tabs.selectedTab();
    if (!tab || !services_.tabs.view(*tab))
        co_return "No web page loaded.";
    std::optional<PageObservation::Snapshot> snapshot;
    try {
        const auto result = co_await evaluateOnPage(PageObservation::observeScript());
        if (result.is_string())
            snapshot = PageObservation::parse(result.get<std::string>());
    } catch (const HarnwickError& error) {
        if (error.kind() == HarnwickError::Kind::cancelled)
            throw;
        // The rule's refusal says why, and nothing of the page.
        if (error.kind() == HarnwickError::Kind::permissionDenied) {
            lastObservation.reset();
            co_return error.errorDescription();
        }
    } catch (const Abandoned&) {
        throw;
    } catch (const std::exception&) {
    }
    lastObservation = snapshot;
    if (!snapshot)
        co_return fmt::format("Page tools are unavailable on {}.", hostOr(*tab->url, "this site"));
    auto text = fmt::format("Page now: title \"{}\", url {}, {} interactive element(s).\n", snapshot->title,
                            snapshot->url, snapshot->elements.size());
    if (const auto begins = Text::prefix(snapshot->visibleText, 500); !begins.empty())
        text += fmt::format("Visible text begins: {}\n", begins);
    co_return text + "Call observePage for element refs and the full text.";
}

Task<std::string> BrowserAgent::click(ToolArguments arguments) {
    requireInteraction();
    const auto ref = arguments.integer("ref");
    if (!ref || *ref < 1)
        refuse("click needs the numeric ref of an element from observePage.");
    const auto mark = markLoads();
    const auto result = textOf(co_await evaluateThenSettle(PageObservation::clickScript(*ref, false)));
    if (result == "ok")
        co_return fmt::format("Clicked [{}].\n", *ref) + co_await pageSummaryAfterNavigation(3s, mark, false);
    if (result == "submit-blocked")
        refuse("That control submits a form. Submit is never automatic; ask the user to press it.");
    if (result == "missing" || result == "stale")
        refuse(missingElement(*ref));
    co_return result;
}

Task<std::string> BrowserAgent::type(ToolArguments arguments) {
    requireInteraction();
    const auto ref = arguments.integer("ref");
    if (!ref || *ref < 1)
        refuse("type needs the numeric ref of a field from observePage.");
    const auto text = arguments.text("text", "value").value_or("");
    const bool submit = arguments.isTrue("submit");
    const auto mark = markLoads();
    const auto result = textOf(co_await evaluateThenSettle(PageObservation::typeScript(*ref, text, submit)));
    if (result == "ok")
        co_return fmt::format("Typed into [{}].", *ref);
    if (result == "submitted")
        co_return fmt::format("Typed into [{}] and submitted.\n", *ref) +
            co_await pageSummaryAfterNavigation(3s, mark, false);
    // What the script could not do is a failure, for the model to choose again.
    if (result == "sensitive")
        refuse(sensitiveFieldRefusal);
    if (result == "missing" || result == "stale")
        refuse(missingElement(*ref));
    if (result == "no-option")
        refuse("That dropdown has no option matching the text.");
    if (result == "not-editable")
        refuse(fmt::format("Element [{}] is not a text field.", *ref));
    co_return result;
}

Task<std::string> BrowserAgent::scroll(ToolArguments arguments) {
    requireInteraction();
    const auto amount = arguments.text("points", "y").value_or("400");
    const auto points =
        std::clamp<std::int64_t>(Text::toInteger(Text::withoutPrefix(amount, "+")).value_or(400), -1'200, 1'200);
    co_await evaluateOnPage(fmt::format("window.scrollBy(0, {});", points));
    co_return "Scrolled";
}

Task<std::string> BrowserAgent::clickElement(ToolArguments arguments) {
    requireInteraction();
    const auto name = elementName(arguments, "Element");
    const auto script = Text::join({std::string_view("(() => {"), PaymentPagePrivacy::fieldTextHelpers(),
                                    Resources::AgentPage_js(), Resources::AgentClickElement_js(),
                                    std::string_view("return agentClickElement(" + ToolRegistry::jsString(name) + ");"),
                                    std::string_view("})()")},
                                   "\n");
    const auto result = co_await evaluateOnPage(script, TabManager::ScriptUse::actsForUser);
    const auto status = result.is_string() ? result.get<std::string>() : std::string("ok");
    if (status == "submit-blocked")
        refuse("Submit is never automatic.");
    if (status == "missing")
        refuse(fmt::format("No element on this page has the id or name \"{}\". Call observePage to see what is there.",
                           name));
    co_return status;
}

Task<std::string> BrowserAgent::fillField(ToolArguments arguments) {
    requireInteraction();
    const auto name = elementName(arguments, "Field");
    const auto value = arguments.text("value").value_or("");
    // Nor does the form assistant: such a field is left for the person to fill.
    constexpr std::string_view leftToYou = "The agent never fills passwords, card numbers or codes. Ask the user to "
                                           "fill that field themselves.";
    if (FormAssistant::isSensitiveName(name))
        refuse(leftToYou);
    const auto result =
        co_await evaluateOnPage(FormAssistant::fillScript(name, value), TabManager::ScriptUse::actsForUser);
    const auto status = result.is_string() ? result.get<std::string>() : std::string("ok");
    if (status == "sensitive")
        refuse(leftToYou);
    if (status == "missing")
        refuse(fmt::format("No field on this page has the id or name \"{}\". Call observePage to see what is there.",
                           name));
    if (status == "no-option")
        refuse("That dropdown has no option matching the text.");
    if (status == "not-editable")
        refuse(fmt::format("The element named \"{}\" is not a field.", name));
    co_return status;
}

URL BrowserAgent::searchDestination(const URL& searchURL) {
    if (searchURL.scheme() == VeltroseSearchURL::scheme)
        return URL(fmt::format("https://{}/", BraveSearchAPIClient::host));
    return searchURL;
}

std::optional<URL> BrowserAgent::searchURL(std::string_view query, bool htmlLite) const {
    return services_.search.url(query, {.engineID = *services_.settings.searchEngineID,
                                        .customTemplate = *services_.settings.customSearchTemplate,
                                        .htmlLite = htmlLite,
                                        .isPrivate = isPrivate()});
}

Task<std::string> BrowserAgent::openURL(ToolArguments arguments) {
    const auto text = arguments.text("url");
    const auto url = text ? URLValidator::url(*text) : std::nullopt;
    if (!url)
        refuse("This URL cannot be opened by the assistant.");
    requireWithinTaskScope(*url);
    // Its tab would check the name too, but the model hears why at once.
    if (taskID) {
        if (const auto address = co_await AgentEgressPolicy::privateAddressOf(*url))
            refuse(AgentEgressPolicy::privateAddressRefusal(url->host(), *address));
    }
    const auto mark = markLoads();
    if (mark.tab)
        services_.tabs.load(*url);
    co_return fmt::format("Opened {}\n", hostOr(url, "page")) +
        co_await pageSummaryAfterNavigation(3s, mark, showsWebPage(mark));
}

Task<std::string> BrowserAgent::searchWeb(ToolArguments arguments) {
    const auto query = arguments.text("query", "q").value_or("");
    const auto url = query.empty() ? std::nullopt : searchURL(query, false);
    if (!url)
        refuse("This search query cannot be opened.");
    requireWithinTaskScope(searchDestination(*url));
    const auto mark = markLoads();
    if (mark.tab)
        services_.tabs.load(*url);
    co_return fmt::format("Searched for {}\n", query) +
        co_await pageSummaryAfterNavigation(3s, mark, showsWebPage(mark));
}

Task<std::string> BrowserAgent::webSearch(ToolArguments arguments) {
    const auto query = arguments.text("query", "q").value_or("");
    const auto url = query.empty() ? std::nullopt : searchURL(query, true);
    if (!url || !url->isWeb())
        refuse("This search query cannot be opened.");
    requireWithinTaskScope(*url);
    services_.networkLog.record({.destination = hostOr(url, "search"),
                                 .reason = "Assistant web search tool",
                                 .dataCategory = "search query only; no chat text or page content",
                                 .initiatedByAI = true,
                                 .isPrivate = isPrivate()});
    const auto page = co_await downloadForTask(*url);
    const auto results = page.searchResults.value_or(std::vector<PageSearchResult>{});
    if (results.empty())
        co_return fmt::format("The search returned no readable results for {}.", query);
    std::vector<std::string> entries;
    for (std::size_t index = 0; index < std::min<std::size_t>(results.size(), 8); ++index)
        entries.push_back(fmt::format("{}. {} — {}\n   {}", index + 1, results[index].title,
                                      results[index].url.string(), results[index].snippet));
    co_return fmt::format("Search results for {} (snippets, not full pages; use fetchPage to read one):\n", query) +
        Text::join(entries, "\n");
}

Task<std::string> BrowserAgent::fetchPage(ToolArguments arguments) {
    const auto text = arguments.text("url");
    const auto url = text ? URLValidator::url(*text) : std::nullopt;
    if (!url || !OriginalPagePolicy::allowed(*url))
        refuse("This URL cannot be opened by the assistant.");
    requireWithinTaskScope(*url);
    services_.networkLog.record({.destination = hostOr(url, "website"),
                                 .reason = "Assistant page read tool",
                                 .dataCategory = "page request; no chat text",
                                 .initiatedByAI = true,
                                 .isPrivate = isPrivate()});
    const auto page = co_await downloadForTask(*url);
    if (page.readerText.empty())
        co_return "That page had no readable text.";
    co_return fmt::format("{}\n{}\n\n{}", page.title, page.url.string(), Text::prefix(page.readerText, 3'500));
}

Task<std::string> BrowserAgent::history(bool back) {
    const auto tab = services_.tabs.selectedTab();
    if (!tab || !*(back ? tab->canGoBack : tab->canGoForward))
        refuse(back ? "There is no page to go back to." : "There is no page to go forward to.");
    // Where the step leads is judged as an address that the tool opens, before the tab goes there.
    if (const auto url = services_.tabs.historyURL(back))
        requireWithinTaskScope(*url);
    const auto mark = markLoads();
    if (back)
        services_.tabs.goBack();
    else
        services_.tabs.goForward();
    co_return std::string(back ? "Went back\n" : "Went forward\n") +
        co_await pageSummaryAfterNavigation(3s, mark, showsWebPage(mark));
}

Task<std::string> BrowserAgent::wait(ToolArguments arguments) {
    const auto text = arguments.text("seconds").value_or("1");
    auto seconds = Text::toDouble(text).value_or(1);
    if (std::isnan(seconds))
        seconds = 1;
    seconds = std::clamp(seconds, 0.2, 5.0);
    co_await sleepFor(std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1'000)));
    co_return fmt::format("Waited {}s.\n", secondsText(seconds)) + co_await pageSummary();
}

Task<std::string> BrowserAgent::screenshot() {
    lastScreenshot.reset();
    if (!services_.tabs.selectedTab())
        co_return "No page to capture.";
    const auto judged = co_await requireSelectedDocument();
    auto data = co_await services_.tabs.captureJPEG(judged.tab);
    co_await requireSameDocument(judged);
    if (!data)
        co_return "No page to capture.";
    const auto kilobytes = data->size() / 1'024;
    lastScreenshot = std::move(*data);
    co_return fmt::format("Captured the visible page and showed it to the user ({} KB). This model cannot see images; "
                          "call observePage to read the page.",
                          kilobytes);
}

Task<std::string> BrowserAgent::extractText() {
    return extractPage(false);
}

Task<std::string> BrowserAgent::extractLinks() {
    return extractPage(true);
}

Task<std::string> BrowserAgent::extractPage(bool linksOnly) {
    if (!services_.tabs.selectedTab())
        co_return "No tab.";
    const auto judged = co_await requireSelectedDocument();
    const auto& tab = judged.tab;
    auto content = co_await services_.tabs.extractContent(tab);
    if (!content)
        content = *tab->extractedContent;
    co_await requireSameDocument(judged);
    if (linksOnly) {
        std::vector<std::string> lines;
        if (content) {
            for (const auto& link : content->links) {
                if (lines.size() == 20)
                    break;
                lines.push_back(fmt::format("- {}: {}", link.title, link.url.string()));
            }
        }
        co_return lines.empty() ? std::string("No links on this page.") : Text::join(lines, "\n");
    }
    if (!content)
        co_return "Nothing extracted.";
    co_return fmt::format("{}\n{}\n{}", content->title, content->url.string(),
                          Text::prefix(content->readerText, 2'400));
}

Task<std::string> BrowserAgent::findText(ToolArguments arguments) {
    // Even whether it found the text says something of the document.
    const auto judged = co_await requireSelectedDocument();
    co_await evaluateOnPage("true");
    const auto query = arguments.text("query", "text").value_or("");
    co_await services_.tabs.findOnPage(query, false);
    co_await requireSameDocument(judged);
    if (!*services_.tabs.findHadMatch)
        co_return "No matches";
    // A match in a frame of another site tells the task something of a document that it never reads.
    if (taskID && !Text::isBlank(query)) {
        const auto own = co_await evaluateOnPage(Text::join(
            {Resources::AgentOwnText_js(), "agentHasOwnText(" + ToolRegistry::jsString(query) + ");"}, "\n"));
        co_await requireSameDocument(judged);
        if (own != JSON(true))
            co_return "No matches";
    }
    co_return "Found a match";
}

Task<std::string> BrowserAgent::switchTab(ToolArguments arguments) {
    const bool privately = isPrivate();
    // A normal task never reaches a private tab, which `listTabs` does not show it either.
    const auto reachable = [&](const TabManager::Tab& tab) { return privately || !tab->isPrivate; };
    TabManager::Tab found;
    bool byID = false;
    if (const auto id = arguments.text("id"); id && UUID::parse(*id)) {
        for (const auto& tab : services_.tabs.tabs()) {
            if (tab->id == *UUID::parse(*id) && reachable(tab)) {
                found = tab;
                byID = true;
                break;
            }
        }
    }
    const auto title = arguments.text("title");
    if (!found && title && !title->empty()) {
        for (const auto& tab : services_.tabs.visibleTabs()) {
            if (reachable(tab) && Text::containsIgnoringCase(*tab->title, *title)) {
                found = tab;
                break;
            }
        }
    }
    if (!found)
        refuse("No matching tab.");
    // The tab's document is judged by the site that made it, whatever its address says, before the task goes there.
    const auto site = co_await services_.tabs.documentSiteNow(found);
    if (taskID && site.kind == DocumentSite::Kind::web)
        requireWithinTaskScope(*site.origin);
    else if (taskID && *found->url)
        requireWithinTaskScope(**found->url);
    if (taskID && site.kind == DocumentSite::Kind::none)
        refuse("That tab shows a document that belongs to no site, which this task may not use.");
    if (!services_.tabs.tab(found->id))
        refuse("No matching tab.");
    services_.tabs.select(found);
    co_return byID ? std::string("Switched tab") : "Switched to " + shownName(*found, site, "New tab");
}

Task<std::string> BrowserAgent::listTabs() {
    const auto selected = services_.tabs.selectedTab();
    std::vector<std::string> lines;
    for (const auto& tab : services_.tabs.visibleTabs()) {
        if (tab->isPrivate && tab != selected)
            continue;
        // Each tab by the site that made its document: an empty window that a page filled is that page's.
        const auto site = co_await services_.tabs.documentSiteNow(tab);
        lines.push_back(fmt::format("Tab {}: {}{}", lines.size() + 1, shownName(*tab, site, "new tab"),
                                    tab == selected ? " (current tab)" : ""));
    }
    if (lines.empty())
        co_return "No open tabs.";
    co_return fmt::format("{} open tab(s):\n", lines.size()) + Text::join(lines, "\n");
}

std::string BrowserAgent::createNote(const ToolArguments& arguments) {
    const auto tab = services_.tabs.selectedTab();
    const auto site = URLValidator::automaticSite(tab ? *tab->url : std::nullopt);
    const auto title = arguments.text("title").value_or(site ? hostOr(site, "Note") : "Note");
    const auto body = arguments.text("markdown", "text").value_or("");
    services_.notes.create({.title = title,
                            .markdown = body,
                            .sourceURL = site,
                            .sourceTitle = site ? std::optional(site->host()) : std::nullopt});
    return "Saved note";
}

Task<std::string> BrowserAgent::saveBookmark() {
    const auto tab = services_.tabs.selectedTab();
    if (!tab || !*tab->url)
        co_return "Nothing to bookmark.";
    const auto url = **tab->url;
    co_await evaluateOnPage("true");
    const auto now = services_.tabs.selectedTab();
    if (!now || now->id != tab->id || *now->url != url)
        co_return "The tab changed.";
    services_.bookmarks.add(url, *now->title);
    co_return "Saved bookmark";
}

Task<std::string> BrowserAgent::compareTabs() {
    if (!*services_.settings.crossTabAccess)
        refuse("Comparing tabs needs “Allow AI to use other open tabs” in the AI settings.");
    std::vector<PageContent> pages;
    const auto tabs = services_.tabs.visibleTabs();
    for (std::size_t index = 0; index < std::min<std::size_t>(tabs.size(), 4); ++index) {
        const auto& tab = tabs[index];
        // Private tabs, and sites that refuse the assistant, are never read for a comparison.
        if (tab->isPrivate || *services_.tabs.isPrivateWindow || !*tab->url ||
            !services_.permissions.aiMayRead(**tab->url, false))
            continue;
        // Nor, in a task, a tab whose document the task may not read.
        const auto page = tab->pagesShown;
        try {
            co_await requireDocumentForTask(tab);
        } catch (const HarnwickError& error) {
            if (error.kind() != HarnwickError::Kind::permissionDenied)
                throw;
            continue;
        }
        auto content = co_await services_.tabs.extractContent(tab);
        if (!content)
            content = *tab->extractedContent;
        if (content && tab->pagesShown == page)
            pages.push_back(std::move(*content));
    }
    co_return MultiTabAnalysisService().analyze(pages).markdown;
}

std::string BrowserAgent::createTabGroup() {
    const auto& tabs = services_.tabs.tabs();
    const auto suggestions = services_.tabGroups.suggest(tabs);
    if (suggestions.empty())
        return "Need at least two tabs on the same site.";
    services_.tabGroups.apply(suggestions.front(), tabs, true);
    services_.tabs.persist();
    return "Grouped as " + suggestions.front().name + " after confirmation.";
}

} // namespace Harnwick
