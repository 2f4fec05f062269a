#include "Views/Search/SearchAIOverview.h"

#include "Environment/AppEnvironment.h"
#include "Features/Search/SearchAnswerRules.h"
#include "Features/Search/SearchRefinements.h"
#include "Platform/Text/Localization.h"
#include "Platform/UI/UI.h"
#include "Views/Assistant/EvidenceDetailView.h"
#include "Views/Shared/MarkdownText.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

constexpr auto busyText = "AI is busy with another answer. Try again when it finishes.";
constexpr auto stoppedText = "Answer stopped. You can try again.";
constexpr auto instruction = "Answer this search query directly and concisely: ";

class OverviewCard : Pinned {
public:
    OverviewCard(AppEnvironment& env, PageContent page, std::string query, UUID tabID, bool isPrivate)
        : env_(env), page_(std::move(page)), query_(std::move(query)), tabID_(tabID), isPrivate_(isPrivate) {}

    ~OverviewCard() {
        // Leaving the page ends its answer; an answer of the assistant panel is not ours to stop.
        if (const auto& assistant = assistant_.get(); assistant && *assistant->isWorking)
            assistant->stop();
    }

    View body() {
        return VStack(12, {header(), modelLine(), progress(), answerArea(), statusLine(), actions()})
            .style("search-overview")
            .identifier("veltroseSearch.overview")
            .sheet(Binding<bool>([this] { return selectedEvidence_->has_value(); },
                                 [this](bool) { selectedEvidence_.set(std::nullopt); }),
                   [this] { return EvidenceDetailView(env_, selectedEvidence_.get().value_or(AnswerSource())); },
                   {520, 560})
            .keep(observe([this] { return *request_; }, [this](int) { run(); }));
    }

private:
    bool isWorking() const {
        const auto& assistant = *assistant_;
        return assistant && *assistant->isWorking;
    }

    std::string answer() const {
        const auto& assistant = *assistant_;
        if (!assistant)
            return {};
        const auto& messages = *assistant->messages;
        const auto last = std::ranges::find(messages | std::views::reverse, ChatTurn::Role::assistant,
                                            &AssistantViewModel::Message::role);
        return last != messages.rend() ? last->text : *assistant->streamingText;
    }

    std::vector<AnswerSource> sources() const {
        const auto& assistant = *assistant_;
        return assistant ? *assistant->sources : std::vector<AnswerSource>();
    }

    View header() {
        const auto stop = Button(tr("Stop"), [this] {
                              if (const auto& assistant = *assistant_)
                                  assistant->stop();
                              status_.set(tr(stoppedText));
                          }).visible([this] { return isWorking(); });
        return HStack(8, {Icon(Symbol("sparkles"), 16).style("accent"), Heading(tr("AI overview")), Spacer(), stop});
    }

    View modelLine() {
        return Footnote([this] {
            const auto name = modelName_->empty() ? *env_.ai.llm.activeModelName : *modelName_;
            return name + " · " + tr(SearchAnswerRules::locationLabel(*location_));
        });
    }

    View progress() {
        const auto& assistant = assistant_;
        return HStack(8, {Spinner(), Label([&assistant] {
                                         const auto label =
                                             assistant.get() ? *assistant.get()->progressLabel : std::string();
                                         return label.empty() ? label : tr(label);
                                     }).style("dim-label")})
            .identifier("veltroseSearch.overview.loading")
            .visible([this] { return isWorking(); });
    }

    View answerArea() {
        const auto text = [this] {
            const auto full = answer();
            return *expanded_ ? full : SearchAnswerRules::collapsed(full);
        };
        const auto isCut = [this] {
            const auto full = answer();
            return SearchAnswerRules::collapsed(full) != full;
        };
        const auto toggle = Button([this] { return *expanded_ ? tr("Show less") : tr("Show full answer"); },
                                   [this] { expanded_.set(!*expanded_); })
                                .style("plain caption")
                                .align(Align::start)
                                .visible([this, isCut] { return *expanded_ || isCut(); });
        // One source for each cited passage, so that a page cited twice has two: each bears the number of its
        // citation in the answer.
        const auto sourceButton = [this](const std::pair<std::size_t, AnswerSource>& entry) {
            const auto& [number, source] = entry;
            return Button(fmt::format("[{}] {}", number, source.title), Symbol("link"),
                          [this, source] { selectedEvidence_.set(source); })
                .spokenAs(tr("Source {}: {}", number, source.title))
                .style("chip caption");
        };
        const auto linked = [this] {
            const auto all = sources();
            std::vector<std::pair<std::size_t, AnswerSource>> numbered;
            for (std::size_t index = 0; index < all.size(); ++index) {
                if (all[index].url)
                    numbered.emplace_back(index + 1, all[index]);
            }
            return numbered;
        };
        return VStack(8, {MarkdownText(text, [this](const std::string& link) { follow(link); })
                              .identifier("veltroseSearch.overview.answer"),
                          toggle, Footnote([this] {
                              const auto& assistant = *assistant_;
                              return assistant ? *assistant->sourceNotice : std::string();
                          }),
                          Wrap(6, {ForEach(linked, sourceButton)}),
                          Footnote(tr("AI can make mistakes. Check the linked sources."))})
            .visible([this] { return !answer().empty(); });
    }

    View statusLine() {
        return Label([this] {
                   const auto& assistant = *assistant_;
                   if (assistant && !assistant->errorMessage->empty())
                       return *assistant->errorMessage;
                   return status_->value_or("");
               })
            .style("dim-label")
            .visible([this] {
                const auto& assistant = *assistant_;
                return (assistant && !assistant->errorMessage->empty()) || status_->has_value();
            });
    }

    View actions() {
        const auto demo =
            VStack(8, {Label(tr("Choose or download a model in Settings to get an AI answer here. Search results "
                                "remain available below."))
                           .style("dim-label"),
                       Button(tr("Choose AI model"), [this] { env_.showSettings.set(true); }).align(Align::start)})
                .visible([this] { return *location_ == InferenceLocation::demo; });
        const auto notice = Footnote([this] {
            const auto destination = SearchAnswerRules::destinationOf(*location_);
            return destination.empty() ? std::string()
                                       : tr("Generating sends this query and source text to {}.", tr(destination));
        });
        const auto generate = Button([this] { return answer().empty() ? tr("Generate answer") : tr("Try again"); },
                                     [this] { request_.set(*request_ + 1); })
                                  .identifier("veltroseSearch.answer")
                                  .align(Align::start);
        const auto model =
            VStack(8, {notice, generate}).visible([this] { return *location_ != InferenceLocation::demo; });
        return VStack(8, {demo, model}).visible([this] { return !isWorking(); });
    }

    /// Only a citation of this answer opens anything: its passage, in a sheet.
    void follow(const std::string& link) {
        if (auto source = SearchAnswerRules::evidenceFor(link, sources()))
            selectedEvidence_.set(std::move(*source));
    }

    void run() {
        auto& llm = env_.ai.llm;
        const auto provider = llm.resolveProvider(AITaskKind::chat, SearchAnswerRules::tokenEstimate(page_.readerText));
        const auto location = provider->descriptor().location;
        modelName_.set(provider->descriptor().displayName);
        location_.set(location);
        const auto parsed = SearchQueryParser::parse(query_);
        const bool isAutomatic = *request_ == 0;
        if (isAutomatic &&
            !SearchAnswerRules::shouldAutoAnswer(*env_.settings.searchAutoAnswer, parsed.wantsAnswer, location))
            return;
        if (location == InferenceLocation::demo)
            return;
        if (const auto selected = env_.tabs.selectedTab(); !selected || selected->id != tabID_)
            return;
        if (*llm.isGenerating || *env_.ai.assistant.isWorking) {
            status_.set(tr(busyText));
            return;
        }
        // An assistant of its own, without a conversation: nothing of it is saved.
        auto assistant = std::make_shared<AssistantViewModel>(
            AssistantViewModel::Services{llm, env_.settings, env_.ai.conversations, env_.notes, env_.ai.memory,
                                         env_.ai.savedPrompts, env_.ai.originalPages, env_.ai.rag});
        assistant->requiresOnDevice = isAutomatic;
        assistant_.set(assistant);
        status_.set(std::nullopt);
        assistant->input.set(instruction + parsed.terms);
        assistant->run(std::vector{SourcePage{.content = page_, .tabID = tabID_}}, isPrivate_);
    }

    AppEnvironment& env_;
    const PageContent page_;
    const std::string query_;
    const UUID tabID_;
    const bool isPrivate_;
    Observable<std::shared_ptr<AssistantViewModel>> assistant_;
    Observable<int> request_{0};
    Observable<bool> expanded_;
    Observable<std::string> modelName_;
    Observable<InferenceLocation> location_{InferenceLocation::demo};
    Observable<std::optional<std::string>> status_;
    Observable<std::optional<AnswerSource>> selectedEvidence_;
};

} // namespace

View SearchAIOverview(AppEnvironment& env, PageContent page, std::string query, UUID tabID, bool isPrivate) {
    const auto card = std::make_shared<OverviewCard>(env, std::move(page), std::move(query), tabID, isPrivate);
    return card->body().keep(card);
}

} // namespace Harnwick
