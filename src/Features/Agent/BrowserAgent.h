#pragma once

#include "Features/Agent/PageObservation.h"
#include "Features/Agent/ToolRegistry.h"
#include "Features/Tabs/TabManager.h"
#include "Platform/Async/Task.h"
#include "Platform/Base/Bytes.h"

#include <functional>
#include <optional>
#include <string>

namespace Harnwick {

class AdvancedInjectionDefense;
class BookmarkStore;
class CaptchaPauseService;
class FormAssistant;
class NetworkTransparencyLog;
class NoteStore;
class PermissionManager;
class SearchService;
class SettingsStore;
class TabGroupService;

/// The window's one executor of browser tools: validates a call, runs an approved one in the selected tab, and
/// answers with a line of text for the model. Refusals and failures are thrown as sentences.
class BrowserAgent {
public:
    struct Services {
        const SettingsStore& settings;
        TabManager& tabs;
        PermissionManager& permissions;
        CaptchaPauseService& captcha;
        AdvancedInjectionDefense& injection;
        FormAssistant& forms;
        NoteStore& notes;
        BookmarkStore& bookmarks;
        const SearchService& search;
        NetworkTransparencyLog& networkLog;
        const TabGroupService& tabGroups;
    };

    explicit BrowserAgent(Services services) : services_(services) {}

    const ToolRegistry& registry() const { return registry_; }

    /// Validates a call at the user's level and keeps its preview; throws the refusal.
    ActionPreview propose(const ToolCallRequest& call);
    /// Runs a proposed call when allowed; never throws.
    Task<std::string> executeIfAllowed(ActionPreview preview, bool allowed);

    /// The task whose site policy the tools obey; none outside a task.
    std::optional<UUID> taskID;
    /// The tab and address an approval was asked for; an action that finds another fails.
    struct ApprovedPage {
        UUID tabID;
        std::optional<URL> url;
    };
    std::optional<ApprovedPage> approvedPage;

    /// What the running task knows of the sites that its calls reach. A site that it has yet to use is reached only
    /// once the person allows it.
    struct SiteQuestions {
        std::function<bool(const URL&)> knows;
        /// Asks before a redirect from `from` takes a call on to the address; true when the person allows it.
        std::function<Task<bool>(URL address, std::string from)> allowsRedirect;
    };
    SiteQuestions siteQuestions;

    std::optional<ActionPreview> pendingPreview;
    std::optional<Bytes> lastScreenshot;
    std::optional<PageObservation::Snapshot> lastObservation;
    bool lastExecutionFailed = false;

    /// Whether the window or its selected tab is private.
    bool isPrivate() const;

    /// The one rule for whatever a tool reads or acts on, in any tab: the document that the tab shows at this moment,
    /// judged by the site that made it, as the engine tells. Refuses one of a site that the task may not use or has
    /// yet to be allowed, one of no site, and one that the task stops; gives the site otherwise. Outside a task,
    /// anything passes.
    Task<DocumentSite> requireDocumentForTask(TabManager::Tab tab);
    /// Why the task may not read or act on a document of `site` in the tab, if it may not.
    std::optional<std::string> refusalOf(const BrowserTab& tab, const DocumentSite& site) const;
    /// Runs a script of ours in the selected tab, in the document that the rule let through and no other.
    Task<JSON> evaluateOnPage(std::string script, TabManager::ScriptUse use = TabManager::ScriptUse::reads);

private:
    Task<std::string> perform(ActionPreview preview);
    Task<std::string> observePage();
    /// What a tool notes of the selected tab before it acts, to wait afterwards for the navigation that it caused.
    struct LoadMark {
        TabManager::Tab tab;
        std::uint64_t asked = 0;
        std::uint64_t started = 0;
    };
    LoadMark markLoads() const;
    static bool showsWebPage(const LoadMark&);
    /// Waits, for at most `limit`, for the navigation that the tool caused to start and end in the marked tab, then
    /// summarises the page. `navigates` says that the tool surely began one; otherwise only one that the tab was
    /// asked for, or that has begun, while the tool acted is waited for.
    Task<std::string> pageSummaryAfterNavigation(Duration limit, LoadMark mark, bool navigates);
    Task<std::string> pageSummary();

public:
    /// Starts a navigation with `navigate`, waits for it as the tools do, and tells what the selected tab then shows.
    Task<std::string> summaryAfter(std::function<void()> navigate);

private:
    void requireWithinTaskScope(const URL& url) const;
    static void requireWithinScope(const std::optional<UUID>& task, const URL& url);
    /// The same check, for a download to ask before each of its requests; its refusal says that a redirect led there.
    std::function<void(const URL&)> redirectsWithinTaskScope() const;
    /// Downloads a page for the task: each redirect is judged before its request goes out, and one to a site that
    /// the task has yet to use waits for the person's answer.
    Task<PageContent> downloadForTask(URL url);
    /// The selected tab (null without one), once the rule has let its document through, and that document's site and
    /// number.
    struct Judged {
        TabManager::Tab tab;
        DocumentSite site;
        std::uint64_t page = 0;
    };
    Task<Judged> requireSelectedDocument();
    /// After a read that no script of ours made, of a document that the rule let through: refuses when the tab has
    /// shown another since, which the read may have met.
    Task<> requireSameDocument(Judged judged);
    Task<JSON> evaluateThenSettle(std::string expression);
    void requireInteraction() const;
    void requireReadable() const;
    void requireApprovedPage() const;
    Task<std::string> click(ToolArguments arguments);
    Task<std::string> type(ToolArguments arguments);
    Task<std::string> scroll(ToolArguments arguments);
    Task<std::string> clickElement(ToolArguments arguments);
    Task<std::string> fillField(ToolArguments arguments);
    Task<std::string> openURL(ToolArguments arguments);
    Task<std::string> searchWeb(ToolArguments arguments);
    Task<std::string> webSearch(ToolArguments arguments);
    Task<std::string> fetchPage(ToolArguments arguments);
    Task<std::string> history(bool back);
    Task<std::string> wait(ToolArguments arguments);
    Task<std::string> screenshot();
    Task<std::string> extractPage(bool linksOnly);
    Task<std::string> extractText();
    Task<std::string> extractLinks();
    Task<std::string> findText(ToolArguments arguments);
    Task<std::string> saveBookmark();
    Task<std::string> compareTabs();
    Task<std::string> switchTab(ToolArguments arguments);
    Task<std::string> listTabs();
    std::string createNote(const ToolArguments& arguments);
    std::string createTabGroup();
    std::optional<URL> searchURL(std::string_view query, bool htmlLite) const;

public:
    /// Where a search of this address really goes: the built-in engine's results come from its provider's host.
    static URL searchDestination(const URL& searchURL);

private:
    Services services_;
    ToolRegistry registry_;
};

/// What the tools say of a page that the task may not read, without a word of what it is.
inline constexpr std::string_view notShownToTask =
    "The tab shows a site that this task has not been allowed to use, so nothing of it was read.";

/// What they say of a document that belongs to no site, as one of data: does.
inline constexpr std::string_view noSiteShown =
    "The tab shows a document that belongs to no site, which this task may not use, so nothing of it was read.";

/// The refusal of a field that looks like a password, a card number or a code.
inline constexpr std::string_view sensitiveFieldRefusal =
    "That field looks sensitive (password, card, code). The agent never types into it.";

/// An integer argument as a model may write it: "+4" and 4.0 are 4; "4a" and an overflow are none.
std::optional<std::int64_t> integerArgument(std::string_view arguments, std::string_view key);

} // namespace Harnwick
