#include "Core/Utilities/AppLog.h"
#include "Environment/AppEnvironment.h"
#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Features/Grounding/EvidenceAnswer.h"
#include "Platform/Device/Device.h"
#include "Platform/Text/Localization.h"

namespace Harnwick {
namespace {

using Tab = TabManager::Tab;

constexpr std::size_t mostPages = 4;

Task<std::optional<PageContent>> contentOf(TabManager& tabs, const VeltroseSearchEngine& search, Tab tab) {
    // A results page has no web view: the engine's results are its content.
    if (tab->showsResults())
        co_return search.answerPage(tab->id, SearchView::all);
    try {
        if (auto fresh = co_await tabs.extractContent(tab))
            co_return fresh;
    } catch (const std::exception&) {
        // The page went away or refused the extractor: what was read before still serves.
    }
    co_return tab->extractedContent.get();
}

std::optional<PageAIAction> actionFor(std::string_view question) {
    if (EvidenceAnswer::requestsTabComparison(question))
        return PageAIAction::compare;
    if (EvidenceAnswer::requestsTabSummary(question))
        return PageAIAction::summarizeTabs;
    return std::nullopt;
}

} // namespace

Task<std::vector<SourcePage>> AppEnvironment::collectPages(Tab anchor, bool compareTabs, std::set<UUID> extraTabIDs) {
    std::vector<SourcePage> pages;
    if (!anchor)
        co_return pages;
    const auto mayRead = [this](const BrowserTab& tab) {
        return !*tab.url || permissions.aiMayRead(**tab.url, tab.isPrivate || *tabs.isPrivateWindow);
    };
    if (!mayRead(*anchor))
        co_return pages;
    if (auto content = co_await contentOf(tabs, veltroseSearch, anchor))
        pages.push_back({std::move(*content), anchor->id});

    // The attached tabs first, then the others of a comparison; each in the order of the tab strip.
    const auto visible = tabs.visibleTabs();
    std::vector<Tab> candidates;
    std::ranges::copy_if(visible, std::back_inserter(candidates),
                         [&](const Tab& tab) { return extraTabIDs.contains(tab->id); });
    if (compareTabs && *settings.crossTabAccess)
        std::ranges::copy_if(visible, std::back_inserter(candidates),
                             [&](const Tab& tab) { return !extraTabIDs.contains(tab->id); });
    for (const auto& tab : candidates) {
        if (tab == anchor || tab->isPrivate != anchor->isPrivate)
            continue;
        if (pages.size() >= mostPages)
            break;
        if (!*tab->url || !mayRead(*tab))
            continue;
        if (auto content = co_await contentOf(tabs, veltroseSearch, tab))
            pages.push_back({std::move(*content), tab->id});
    }
    co_return pages;
}

void AppEnvironment::askAssistant(std::string question, std::optional<PageAIAction> action) {
    if (ai.assistant.refusesAsTooLong(question))
        return;
    if (!action)
        action = actionFor(question);
    const auto anchor = tabs.selectedTab();
    agent.taskGrant.beginTask(anchor ? std::optional(anchor->id) : std::nullopt);
    startConversationIfNone();
    ai.assistant.input.set(std::move(question));
    ai.assistant.run(collectPages(anchor, readsSeveralTabs(action), *assistantContextTabIDs),
                     anchor && (anchor->isPrivate || *tabs.isPrivateWindow), action);
}

void AppEnvironment::askAboutTabs(const std::set<UUID>& marked, bool summarize) {
    std::vector<Tab> chosen;
    std::ranges::copy_if(tabs.tabs(), std::back_inserter(chosen),
                         [&](const Tab& tab) { return marked.contains(tab->id); });
    const bool isPrivate = !chosen.empty() && chosen.front()->isPrivate;
    showTabs.set(false);
    showAssistant.set(true);
    if (chosen.empty() || std::ranges::any_of(chosen, [&](const Tab& tab) { return tab->isPrivate != isPrivate; })) {
        startConversationIfNone();
        ai.assistant.errorMessage.set(tr("Choose comparison tabs from the same browsing mode."));
        return;
    }
    // One tab after the other, as their pages are read in the web views, and only those the assistant may read.
    auto pages = [](AppEnvironment& env, std::vector<Tab> chosen) -> Task<std::vector<SourcePage>> {
        std::vector<SourcePage> pages;
        for (const auto& tab : chosen) {
            if (!*tab->url || !env.permissions.aiMayRead(**tab->url, tab->isPrivate || *env.tabs.isPrivateWindow))
                continue;
            if (auto content = co_await contentOf(env.tabs, env.veltroseSearch, tab))
                pages.push_back({std::move(*content), tab->id});
        }
        co_return pages;
    };
    startConversationIfNone();
    ai.assistant.input.set(summarize ? "Summarize these tabs."
                                     : "Compare these tabs. Explain the meaningful agreements and differences using "
                                       "their source passages.");
    ai.assistant.run(pages(*this, std::move(chosen)), isPrivate || *tabs.isPrivateWindow,
                     summarize ? PageAIAction::summarizeTabs : PageAIAction::compare);
}

void AppEnvironment::startConversationIfNone() {
    // A sentence that says why nothing was asked stays until it has been read in the panel that opens for it.
    if (!ai.assistant.messages->empty() || *ai.assistant.isWorking || !ai.assistant.errorMessage->empty())
        return;
    // Tabs attached before the first question are for that question.
    beginConversation();
}

void AppEnvironment::startNewChat() {
    assistantContextTabIDs.set({});
    beginConversation();
}

void AppEnvironment::beginConversation() {
    agent.runner.reset();
    const auto tab = tabs.selectedTab();
    ai.assistant.resetSession(tab->isHome() ? "Chat" : *tab->title, *tab->url, tab->isPrivate || *tabs.isPrivateWindow);
}

Task<> AppEnvironment::ingestIfNeeded(PageContent page, bool isPrivate) {
    if (isPrivate || !settings.indexHistory.get() || !settings.storeEmbeddings.get())
        co_return;
    if (settings.disableIndexingOnBattery.get()) {
        if (const auto& battery = *Device::Conditions::current().battery; battery && !battery->isOnExternalPower)
            co_return;
    }
    // What the assistant may not read does not reach it through the index either. Asked as for a private tab, the
    // question leaves no record of the site behind.
    if (!permissions.aiMayRead(page.url, true))
        co_return;
    try {
        co_await ai.rag.ingest(std::move(page), false);
    } catch (const std::exception&) {
        // Without the embedding model, or with a full disk, the page is simply not found later.
        AppLog::general.error("A visited page could not be indexed");
    }
}

void AppEnvironment::connectPageIndexing() {
    tabs.bindings.onExtract = [this](BrowserTab& tab) {
        if (const auto& page = *tab.extractedContent)
            tasks_.spawn(ingestIfNeeded(*page, tab.isPrivate || *tabs.isPrivateWindow));
    };
}

bool AppEnvironment::submitAddress(std::string_view text) {
    const auto intent = AddressBarIntentClassifier::classify(text);
    if (const auto* question = std::get_if<Intent::AIQuery>(&intent)) {
        showAssistant.set(true);
        askAssistant(question->question);
        return true;
    }
    tabs.submitAddress(text);
    return false;
}

} // namespace Harnwick
