#include "Views/Assistant/AssistantPanel.h"

#include "Environment/AppEnvironment.h"
#include "Features/Grounding/EvidenceAnswer.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Markdown.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/AIModels/ModelsSettingsView.h"
#include "Views/AIModels/PrivateAIServerView.h"
#include "Views/Agent/AgentViews.h"
#include "Views/Assistant/EvidenceDetailView.h"
#include "Views/Assistant/PrivacyIndicatorView.h"
#include "Views/Assistant/Resources.h"
#include "Views/Shared/MarkdownText.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

using Message = AssistantViewModel::Message;

constexpr std::size_t mostContextTabs = 3;

const auto quickActions = std::to_array({PageAIAction::summarize, PageAIAction::keyPoints, PageAIAction::askAboutPage});

const auto actionSections = std::to_array<std::pair<const char*, std::vector<PageAIAction>>>({
    {"Understand",
     {PageAIAction::explain, PageAIAction::explainSimply, PageAIAction::translate, PageAIAction::generateQuestions}},
    {"Extract & Save",
     {PageAIAction::extractFacts, PageAIAction::findDates, PageAIAction::findPeople, PageAIAction::findCompanies,
      PageAIAction::extractProducts, PageAIAction::extractPrices, PageAIAction::createTable,
      PageAIAction::createNotes}},
    {"Compare & Check",
     {PageAIAction::compare, PageAIAction::summarizeTabs, PageAIAction::findContradictions,
      PageAIAction::verifyClaims}},
});

bool isBusy(const AssistantViewModel& assistant) {
    return *assistant.isWorking;
}

/// A link that the model or a page wrote. Citations open their passage; web pages open in a tab, and anything
/// else asks first, as a link of a page would.
void follow(AppEnvironment& env, const std::string& address, const std::vector<AnswerSource>& sources,
            const std::function<void(AnswerSource)>& showEvidence) {
    const auto url = URL::parse(address);
    if (!url)
        return;
    if (isCitation(*url)) {
        if (const auto* source = citedSource(*url, sources))
            showEvidence(*source);
        return;
    }
    if (url->isWeb())
        env.tabs.newTab(env.isBrowsingPrivately(), *url);
    else if (!*env.pendingExternalURL)
        env.pendingExternalURL.set(*url);
}

/// The answer's sources, numbered as its citations are.
View SourceChips(const std::vector<AnswerSource>& sources, const std::function<void(AnswerSource)>& showEvidence) {
    std::vector<View> chips;
    for (const auto& source : sources) {
        const auto show = [showEvidence, source] { showEvidence(source); };
        chips.push_back(Button(tr("Source {} — {}", chips.size() + 1, source.title), show).style("chip"));
    }
    return Wrap(6, {std::move(chips)});
}

/// What a screen reader says of a message: as much as a bubble shows, since a name is sent whole each time it is
/// asked for.
std::string spokenText(std::string_view text) {
    constexpr std::size_t longest = 10'000;
    const auto spoken = Text::prefix(text, longest);
    return spoken.size() < text.size() ? fmt::format("{}…", spoken) : std::string(spoken);
}

/// A turn, and under an answer the sources it cites: a chat opened again shows them as it did when it was new.
View Bubble(AppEnvironment& env, const Message& message, std::function<void(AnswerSource)> showEvidence) {
    const bool isUser = message.role == ChatTurn::Role::user;
    const auto open = [&env, sources = message.sources, showEvidence](const std::string& address) {
        follow(env, address, sources, showEvidence);
    };
    // Read once, for what is shown and what a screen reader says.
    const auto blocks = parseMarkdown(message.text);
    const auto text = MarkdownText(blocks, open).margin(10, 12);
    const auto bubble =
        VStack(0, {text})
            .style(isUser ? "bubble user-bubble" : "bubble assistant-bubble")
            .spokenAs(fmt::format("{}: {}", tr(isUser ? "You" : "Assistant"), spokenText(plainText(blocks))))
            .identifier(isUser ? "userMessage" : "assistantMessage")
            .align(isUser ? Align::end : Align::fill)
            .margin(isUser ? Insets{.leading = 40} : Insets{.trailing = 12});
    if (message.sources.empty())
        return bubble;
    return VStack(8, {bubble, SourceChips(message.sources, showEvidence)});
}

View FollowUpChips(AppEnvironment& env) {
    auto& assistant = env.ai.assistant;
    const auto chip = [&env](const std::string& question) {
        return Button(question,
                      [&env, question] {
                          const auto action = EvidenceAnswer::requestsTabComparison(question)
                                                  ? std::optional(PageAIAction::compare)
                                                  : std::nullopt;
                          env.askAssistant(question, action);
                      })
            .style("chip");
    };
    return Wrap(6, {ForEach([&assistant] { return *assistant.followUps; }, chip)});
}

View MessageList(AppEnvironment& env, std::function<void(AnswerSource)> showEvidence) {
    auto& assistant = env.ai.assistant;
    const auto turns = [&assistant] {
        std::vector<std::pair<std::size_t, Message>> numbered;
        for (const auto& message : *assistant.messages)
            numbered.emplace_back(numbered.size(), message);
        return numbered;
    };
    const auto bubble = [&env, showEvidence](const std::pair<std::size_t, Message>& turn) {
        const auto view = Bubble(env, turn.second, showEvidence);
        const auto run = env.agent.runner.runForMessage(turn.first, *env.ai.assistant.messages);
        return run ? VStack(6, {view, AgentActivityView(env, run->id)}) : view;
    };
    const auto streaming =
        VStack(0, {MarkdownText([&assistant] { return *assistant.streamingText; }, {}).margin(10, 12)})
            .style("bubble assistant-bubble")
            .spokenAs(tr("Answer so far"))
            .margin({.trailing = 12})
            .visible([&assistant] { return !assistant.streamingText->empty(); });
    const auto progress =
        HStack(8, {Spinner(), Footnote([&assistant] {
                       return tr(assistant.progressLabel->empty() ? "Preparing answer…" : *assistant.progressLabel);
                   })})
            .visible([&assistant] { return *assistant.isWorking && assistant.streamingText->empty(); });
    const auto isEmpty = [&assistant] { return assistant.messages->empty() && !*assistant.isWorking; };
    const auto empty = EmptyState(Symbol("sparkles"), tr("Ask about this page"),
                                  tr("Answers are checked against the page and cite the passages they come from."))
                           .visible(isEmpty);
    const auto content = VStack(12, {empty, ForEach(turns, bubble), streaming, progress,
                                     ErrorText([&assistant] { return *assistant.errorMessage; }),
                                     Footnote([&assistant] { return *assistant.sourceNotice; }), FollowUpChips(env)});
    // A new turn, more of the answer, a new step of a task or a request for approval brings the end into sight.
    const auto followsEnd = [&assistant, &runner = env.agent.runner] {
        const auto& approval = *runner.pendingApproval;
        std::uint64_t value = assistant.messages->size();
        for (const std::uint64_t part :
             {std::uint64_t(assistant.streamingText->size()), std::uint64_t(runner.steps().size()),
              std::uint64_t(approval ? std::hash<UUID>{}(approval->id) : 0)})
            value = value * 1'000'003 + part;
        return value;
    };
    return Scroll(content.margin(12), {.followsEndOn = followsEnd}).spokenAs(tr("Messages")).expand();
}

View PageActions(AppEnvironment& env) {
    auto& assistant = env.ai.assistant;
    const auto button = [&env](PageAIAction action) {
        return Button(tr(titleOf(action)), [&env, action] { env.askAssistant("", action); })
            .style("chip")
            // A question typed next is asked with the action in use.
            .styleIf("action-in-use", [&env, action] { return *env.ai.assistant.selectedAction == action; })
            .enabled([&env] { return !isBusy(env.ai.assistant); });
    };
    const auto more = [&env, &assistant] {
        Menu menu;
        for (const auto& [title, actions] : actionSections) {
            menu.push_back(MenuSection(mapped(actions,
                                              [&](PageAIAction action) {
                                                  return MenuItem{
                                                      .title = tr(titleOf(action)),
                                                      .action = [&env, action] { env.askAssistant("", action); },
                                                      .isEnabled = !isBusy(assistant)};
                                              }),
                                       tr(title)));
        }
        return menu;
    };
    // Onto a second line where the panel is narrow or the text large, so that no action is hidden or cut.
    return Wrap(6, {mapped(quickActions, button), MenuButton(tr("More"), more)}).margin(6, 12);
}

View ContextTabs(AppEnvironment& env) {
    const auto candidates = [&env] {
        const auto selected = env.tabs.selectedTab();
        return filtered(env.tabs.visibleTabs(), [&](const TabManager::Tab& tab) {
            return tab != selected && tab->isPrivate == selected->isPrivate && *tab->url;
        });
    };
    const auto attached = [&env, candidates] {
        return filtered(candidates(),
                        [&](const TabManager::Tab& tab) { return env.assistantContextTabIDs->contains(tab->id); });
    };
    const auto picker = [&env, candidates] {
        // Tabs closed since they were attached no longer count towards the limit.
        env.assistantContextTabIDs.update(
            [&](std::set<UUID>& ids) { std::erase_if(ids, [&](const UUID& id) { return !env.tabs.tab(id); }); });
        const auto& ids = *env.assistantContextTabIDs;
        auto tabs = mapped(candidates(), [&](const TabManager::Tab& tab) {
            const bool isChosen = ids.contains(tab->id);
            return MenuItem{.title = *tab->title,
                            .action =
                                [&env, id = tab->id] {
                                    env.assistantContextTabIDs.update([&](std::set<UUID>& chosen) {
                                        if (!chosen.erase(id) && chosen.size() < mostContextTabs)
                                            chosen.insert(id);
                                    });
                                },
                            .isEnabled = isChosen || ids.size() < mostContextTabs,
                            .isChecked = isChosen};
        });
        const auto note = MenuNote(
            tr("Up to three extra tabs are read for the next answer. Private tabs never mix with regular ones."));
        return Menu{MenuSection(std::move(tabs)), MenuSection({note})};
    };
    const auto chip = [&env](const TabManager::Tab& tab) {
        return Button([tab] { return *tab->title; }, Symbol("xmark.circle.fill"),
                      [&env, id = tab->id] { env.assistantContextTabIDs.update([&](auto& ids) { ids.erase(id); }); })
            .spokenAs([tab] { return tr("Remove {} from context", *tab->title); })
            .style("chip");
    };
    const auto count = [attached] {
        const auto extra = attached().size();
        const auto read = static_cast<std::int64_t>(extra + 1);
        return extra == 0 ? std::string() : tr(Plural{"{} tab will be read", "{} tabs will be read", read}, read);
    };
    const auto add = MenuButton([attached] { return tr(attached().empty() ? "Add tabs" : "Tabs"); }, picker)
                         .tooltip(tr("Attach other open tabs as evidence for the next answer"))
                         .enabled([candidates] { return !candidates().empty(); });
    return Wrap(6, {add, ForEach(attached, chip), Footnote(count)}).margin({.trailing = 12, .leading = 12});
}

View Composer(AppEnvironment& env, const std::shared_ptr<FocusReturn>& focusReturn) {
    auto& assistant = env.ai.assistant;
    auto& runner = env.agent.runner;
    const auto canSend = [&assistant, &runner] {
        return !Text::isBlank(*assistant.input) && !isBusy(assistant) && !*runner.isRunning;
    };
    const auto send = [&env, canSend] {
        if (!canSend())
            return;
        env.ai.assistant.expandShortcut();
        if (*env.agent.runner.isEnabled) {
            // The typed text is the task's goal, which the task shows as the user's message.
            auto goal = *env.ai.assistant.input;
            env.ai.assistant.input.set("");
            env.startConversationIfNone();
            env.agent.runner.run(std::move(goal));
            return;
        }
        // A question about several tabs says so; any other follows on from the request before it, so that a
        // question typed after a translation is also answered by translating.
        const auto& question = *env.ai.assistant.input;
        if (env.ai.assistant.refusesAsTooLong(question))
            return;
        const auto action = EvidenceAnswer::requestsTabComparison(question) ? std::optional(PageAIAction::compare)
                            : EvidenceAnswer::requestsTabSummary(question)  ? std::optional(PageAIAction::summarizeTabs)
                                                                            : *env.ai.assistant.selectedAction;
        env.askAssistant(question, action);
    };
    const auto shortcut = [&assistant](const std::string& name) {
        return Button("/" + name, [&assistant, name] { assistant.input.set("/" + name + " "); }).style("chip");
    };
    const auto shortcuts =
        ScrollSideways(HStack(6, {ForEach([&assistant] { return assistant.shortcutSuggestions(); }, shortcut)}))
            .spokenAs(tr("Saved prompt shortcuts"))
            .visible([&assistant] { return !assistant.shortcutSuggestions().empty(); })
            .margin(0, 12);
    const auto field = TextEditor(tr("Ask about this page"), Binding<std::string>(assistant.input), 1, 5,
                                  {.name = tr("Ask about this page"), .onSubmit = send})
                           .identifier("assistant.input")
                           .expandWidth();
    const auto sendButton = IconButton(tr("Send"), Symbol("arrow.up.circle.fill"), send).enabled(canSend);
    const auto browseAndAct =
        HStack(6, {Footnote(tr("Browse & act")), SwitchControl(tr("Browse & act"), runner.isEnabled)})
            .tooltip(tr("Send hands the goal to the agent, which acts in your tabs and asks first"));
    // Asked for before the field is shown, or while it is.
    const auto takeFocus = [&env, field, focusReturn] {
        if (*env.focusAssistant && focusReturn->lend(field))
            env.focusAssistant.set(false);
    };
    return VStack(6,
                  {ContextTabs(env), shortcuts,
                   HStack(6, {field,
                              VStack(4, {browseAndAct, sendButton.align(Align::end)}).align(Align::center, Align::end)})
                       .margin(0, 12)})
        .margin({.top = 6, .bottom = 12})
        .onAppear(takeFocus)
        .keep(observe([&env] { return *env.focusAssistant; }, [takeFocus](bool) { takeFocus(); }));
}

Menu chatOptions(AppEnvironment& env) {
    auto& ai = env.ai;
    Menu menu;
    if (*env.settings.allowMemory)
        menu.push_back({.title = tr("Remember last answer"),
                        .action = [&env] { env.ai.assistant.rememberLastAnswer(env.isBrowsingPrivately()); }});
    menu.push_back({.title = tr("New chat"), .action = [&env] { env.startNewChat(); }});
    Menu chats;
    try {
        for (const auto& conversation : ai.chatLibrary.conversations()) {
            // A chat that was started and never used has nothing to come back to.
            if (ai.conversations.messages(conversation).empty())
                continue;
            chats.push_back({.title = conversation.title, .action = [&env, conversation] {
                                 env.agent.runner.reset();
                                 env.ai.assistant.open(conversation);
                             }});
        }
    } catch (const std::exception&) {
        chats.clear();
    }
    menu.push_back(Submenu(tr("Previous chats"), std::move(chats)));
    Menu prompts;
    try {
        for (const auto& prompt : ai.savedPrompts.all())
            prompts.push_back(
                {.title = prompt.title, .action = [&env, body = prompt.body] { env.ai.assistant.insertPrompt(body); }});
    } catch (const std::exception&) {
        prompts.clear();
    }
    menu.push_back(Submenu(tr("Saved prompts"), std::move(prompts)));
    menu.push_back(MenuSection({
        {.title = tr("Local Models"), .action = [&env] { showSheet(ModelsSettingsView(env)); }},
        {.title = tr("Private AI Server"), .action = [&env] { showSheet(PrivateAIServerView(env)); }},
    }));
    return menu;
}

std::vector<View> trailingControls(AppEnvironment& env, bool isSheet) {
    auto& assistant = env.ai.assistant;
    // An icon, which a narrow header cannot cut as it would a word.
    // The agent's task first, so that the assistant's answer cannot start again under it.
    const auto stop = IconButton(tr("Stop"), Symbol("stop.fill"),
                                 [&env, &assistant] {
                                     env.agent.runner.stop();
                                     assistant.stop();
                                 })
                          .style("stop-answer")
                          .identifier("assistant.stop")
                          .visible([&env, &assistant] { return *assistant.isWorking || *env.agent.runner.isRunning; });
    std::vector<View> controls{
        stop, MenuButton(tr("Chat options"), Symbol("ellipsis.circle"), [&env] { return chatOptions(env); })};
    if (!isSheet)
        controls.push_back(IconButton(tr("Fullscreen chat"), Symbol("arrow.up.left.and.arrow.down.right"), [&env] {
                               env.assistantFullscreen.set(true);
                           }).visible([&assistant] { return !*assistant.isWorking; }));
    return controls;
}

View ChatView(AppEnvironment& env, const std::shared_ptr<FocusReturn>& focusReturn) {
    useStyleSheet(Resources::Assistant_css());
    const auto evidence = makeState<std::optional<AnswerSource>>();
    const auto showEvidence = [evidence](AnswerSource source) { evidence.set(std::move(source)); };
    const Binding<bool> isShowingEvidence{[evidence] { return evidence.get().has_value(); },
                                          [evidence](bool) { evidence.set(std::nullopt); }};
    return VStack(0, {PrivacyIndicatorView(env).align(Align::start).margin({.top = 8, .leading = 12}), PageActions(env),
                      Divider(), MessageList(env, showEvidence), Divider(), Composer(env, focusReturn)})
        .sheet(isShowingEvidence,
               [&env, evidence] { return EvidenceDetailView(env, evidence.get().value_or(AnswerSource())); },
               {520, 560})
        .onAppear([&env] { env.startConversationIfNone(); });
}

/// The keys that open the assistant close it again while it has the focus.
constexpr auto askKeys = "<Control><Shift>a";

} // namespace

View AssistantChatView(AppEnvironment& env) {
    return ChatView(env, std::make_shared<FocusReturn>());
}

View AssistantPanel(AppEnvironment& env) {
    const auto focusReturn = std::make_shared<FocusReturn>();
    const auto hide = [&env, focusReturn] {
        env.showAssistant.set(false);
        focusReturn->giveBack();
    };
    // An icon, since the panel leaves its header little room beside the window's own buttons.
    const auto close = IconButton(tr("Close"), Symbol("sidebar.right"), hide);
    const auto chat = ChatView(env, focusReturn);
    // Whatever opened the panel gets the focus back, also one that left it where it was, as the address row's toggle
    // does. Its field, asked for the focus, has already taken it by now and remembered the opener itself.
    return chat.onAppear([focusReturn, widget = chat.widget()] { focusReturn->remember(View(widget)); })
        .title(tr("Assistant"))
        .toolbar({close}, trailingControls(env, false))
        .shortcut("Escape", hide)
        .shortcut(askKeys, hide);
}

View AssistantSheet(AppEnvironment& env) {
    const auto close = DoneButton(tr("Close"));
    return AssistantChatView(env)
        .title(tr("Assistant"))
        .toolbar({close}, trailingControls(env, true))
        .shortcut(askKeys, [&env] { env.showAssistant.set(false); });
}

} // namespace Harnwick
