#include "Features/Agent/AgentWording.h"

#include "Features/ToolCalling/ToolArguments.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"
#include "Platform/URL/URL.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace Harnwick::AgentWording {
namespace {

constexpr std::size_t quotedCharacters = 60;
constexpr std::size_t titleCharacters = 100;
/// A refusal's row reads its first sentence whole, which may be longer than a title.
constexpr std::size_t refusalCharacters = 180;
/// As much of a page's text as a summary of the page quotes.
constexpr std::size_t pageBeginningCharacters = 500;

/// A page's or a model's text, quoted: what would not show for what it is is escaped before the spaces are collapsed,
/// which would make a space of a no-break or a thin one.
std::string inQuotes(std::string_view text) {
    return "“" + shortened(Text::collapseWhitespace(withHiddenShown(text)), quotedCharacters) + "”";
}

/// An address whose host has right-to-left letters, with the host as `hostInText` sets it, so that the address reads
/// in its own order.
std::string withRightToLeftHostIsolated(std::string address) {
    const auto start = address.find("://");
    if (start == std::string::npos)
        return address;
    const auto authority = start + 3;
    const auto end = std::min(address.find_first_of("/?#", authority), address.size());
    auto hostStart = address.rfind('@', end);
    hostStart = hostStart == std::string::npos || hostStart < authority ? authority : hostStart + 1;
    const auto hostEnd = std::min(address.find(':', hostStart), end);
    const auto host = std::string_view(address).substr(hostStart, hostEnd - hostStart);
    if (!Text::containsAny(host, Text::isRightToLeft))
        return address;
    return address.substr(0, hostStart) + hostInText(host) + address.substr(hostEnd);
}

/// The site that a host belongs to, in words: its registrable domain, so that a long name that starts like another
/// site's is named for its owner.
std::string siteInText(std::string_view host) {
    return hostInText(Host::forDisplay(AgentRunner::siteOf(host)));
}

/// A target as the runner writes it, `button "Next"`, as words: the button “Next”.
std::string targetWords(std::string_view target) {
    const auto space = target.find(' ');
    const auto tag = target.substr(0, space);
    auto text = space == std::string_view::npos ? std::string_view() : target.substr(space + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kinds = {{
        {"a", "the link"},
        {"button", "the button"},
        {"input", "the control"},
        {"select", "the list"},
        {"textarea", "the field"},
        {"textbox", "the field"},
        {"searchbox", "the search field"},
        {"combobox", "the list"},
    }};
    std::string_view kind = "the element";
    for (const auto& [name, words] : kinds) {
        if (tag == name || tag.starts_with(std::string(name) + "/"))
            kind = words;
    }
    return Text::isBlank(text) ? tr(kind) : tr("{} {}", tr(kind), inQuotes(text));
}

/// What the calls that take no arguments do.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> plainActions = {{
    {"observePage", "Look at the page"},
    {"screenshot", "Take a picture of the page"},
    {"listTabs", "List the open tabs"},
    {"openTab", "Open a new tab"},
    {"extractPage", "Read the page’s text"},
    {"extractLinks", "List the page’s links"},
    {"createNote", "Save a note"},
    {"compareTabs", "Compare the open tabs"},
    {"wait", "Wait for the page"},
    {"scroll", "Scroll the page"},
    {"goBack", "Go back"},
    {"goForward", "Go forward"},
    {"closeTab", "Close the tab"},
    {"createTabGroup", "Group the open tabs"},
    {"saveBookmark", "Bookmark the page"},
    {"downloadFile", "Download a file"},
}};

/// What a call does, as the start of a sentence: "Click element 3", "Open www.example.org".
std::string action(std::string_view tool, const ToolArguments& arguments) {
    for (const auto& [name, words] : plainActions) {
        if (tool == name)
            return tr(words);
    }
    // A private task's log keeps no arguments, so each phrase also reads well without its own.
    const auto given = [](const std::optional<std::string>& value) -> std::optional<std::string> {
        return value && !Text::isBlank(*value) ? std::optional(inQuotes(*value)) : std::nullopt;
    };
    const auto ref = arguments.integer("ref");
    const auto element = ref ? tr("element {}", *ref) : tr("an element");
    const auto name = given(arguments.text("name", "id"));
    auto address = arguments.text("url");
    if (const auto url = address ? URL::parse(*address) : std::nullopt)
        address = url->forDisplay();
    if (tool == "webSearch") {
        const auto query = given(arguments.text("query", "q"));
        return query ? tr("Search the web for {}", *query) : tr("Search the web");
    }
    if (tool == "searchWeb") {
        const auto query = given(arguments.text("query", "q"));
        return query ? tr("Search in this tab for {}", *query) : tr("Search in this tab");
    }
    if (tool == "fetchPage" || tool == "openURL") {
        const bool opens = tool == "openURL";
        if (!address || address->empty())
            return opens ? tr("Open a page") : tr("Read a page");
        const auto shown = shortened(*address, quotedCharacters);
        return opens ? tr("Open {}", shown) : tr("Read {}", shown);
    }
    if (tool == "findText") {
        const auto query = given(arguments.text("query", "text"));
        return query ? tr("Find {} on the page", *query) : tr("Find text on the page");
    }
    if (tool == "click")
        return tr("Click {}", element);
    if (tool == "type") {
        const auto text = given(arguments.text("text", "value"));
        return text ? tr("Type {} into {}", *text, element) : tr("Type into {}", element);
    }
    if (tool == "switchTab") {
        const auto title = given(arguments.text("title"));
        return title ? tr("Switch to the tab {}", *title) : tr("Switch tabs");
    }
    if (tool == "clickElement")
        return name ? tr("Click the element named {}", *name) : tr("Click an element by its name");
    if (tool == "fillField") {
        const auto field = name ? tr("the field named {}", *name) : tr("a field");
        const auto value = given(arguments.text("value"));
        return value ? tr("Enter {} in {}", *value, field) : tr("Fill {}", field);
    }
    if (tool == "selectDropdown") {
        const auto list = name ? tr("the list named {}", *name) : tr("a list");
        const auto value = given(arguments.text("value"));
        return value ? tr("Choose {} in {}", *value, list) : tr("Choose in {}", list);
    }
    const auto named = given(std::string(tool));
    return named ? tr("Use the tool {}", *named) : tr("Use a tool");
}

std::string lowercasedFirst(std::string text) {
    if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z')
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
    return text;
}

/// Sentences written to steer the model, which mean nothing to the person.
constexpr std::array<std::string_view, 8> modelHints = {
    "\nCall observePage for element refs and the full text.",
    "Call observePage for element refs and the full text.",
    " Call observePage to get fresh refs.",
    " Call observePage to see what is there.",
    " Choose another tool or tell the user what you need.",
    " Stop calling tools and reply with what you found.",
    "\nChoose a different action or give your final answer.",
    " The model cannot supply JavaScript.",
};

/// Refusals in the person's words, with the setting that lifts them where there is one.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> settingPointers = {{
    {"Not allowed: This tool needs Level 2 — Assisted actions.",
     "Not allowed at Level 1. To let the agent click and type, choose Level 2 under “Agent permission” in Settings › "
     "AI."},
    {"Website interaction tools are off.",
     "Website interaction tools are off. Turn on “Allow website interaction tools” in Settings › AI."},
    {"This site is not allowed to be acted on by the agent.",
     "The agent may not act on this site. Allow “AI interact” for it in Settings › Permissions."},
    {"AI reading is turned off for this site.",
     "AI reading is turned off for this site. “AI read” in Settings › Permissions allows it."},
    {"Cancelled by user.", "You denied it."},
    {"Submit is never automatic; ask the user to press it.", "The agent never submits a form: press it yourself."},
    {"Ask the user to fill that field themselves.", "Fill that field yourself."},
    {"Page tools are unavailable on payment pages.",
     "The agent doesn’t read or act on payment pages. Finish the payment yourself."},
    {"This task may use ", ""},
}};

/// The sentences at the start of `text` that fit in `characters`, or when even the first does not, its start.
std::string wholeSentences(std::string_view text, std::size_t characters) {
    if (!Text::isLongerThan(text, characters))
        return std::string(text);
    const auto fits = Text::prefix(text, characters);
    if (const auto end = fits.rfind(". "); end != std::string_view::npos)
        return std::string(fits.substr(0, end + 1));
    return shortened(text, characters);
}

/// The page a tool left the tab on, as the runner writes it for the model: "Page now: title "…", url …, 3 interactive
/// element(s)." and the start of its text.
const Regex& pageNowLine() {
    static const Regex pattern(R"re(^Page now: title "(.*)", url (\S*), \d+ interactive element\(s\)\.$)re",
                               {.multiline = true});
    return pattern;
}

/// The address ends the line, with no stop that a reader could take as part of it.
std::string pageShown(std::string_view title, std::string_view url) {
    const auto address = shortened(url, titleCharacters);
    return Text::isBlank(title) ? tr("The tab shows a page without a title: {}", address)
                                : tr("The tab shows {}: {}", inQuotes(title), address);
}

/// An observation of the page, numbered elements and all, as what the person would see on it.
std::optional<std::string> observedPage(std::string_view text) {
    constexpr std::string_view visibleMark = "\nVISIBLE TEXT:\n";
    const auto visible = text.find(visibleMark);
    if (!text.starts_with("PAGE: ") || visible == std::string_view::npos)
        return std::nullopt;
    const auto head = Text::lines(text.substr(0, visible));
    const auto title = Text::withoutPrefix(head.front(), "PAGE: ");
    const auto url = head.size() > 1 ? Text::withoutPrefix(head[1], "URL: ") : std::string_view();
    auto words = pageShown(title, url);
    const auto begins = Text::trim(Text::prefix(text.substr(visible + visibleMark.size()), pageBeginningCharacters));
    if (!begins.empty())
        words += "\n" + tr("The page begins: {}", begins);
    return words;
}

/// The numbers that the model points at elements with, as the tools write them: "Clicked [3]" reads "Clicked element
/// 3". A page's own "[3]" stays.
std::string withoutRefs(std::string_view text) {
    static const Regex named(R"(\b([Ee]lement) \[(\d+)\])");
    static const Regex done(R"(\b(Clicked|Typed into) \[(\d+)\])");
    return done.replace(named.replace(text, "$1 $2"), [](const Regex::Match& match) {
        return match[1] == "Clicked" ? tr("Clicked element {}", match[2]) : tr("Typed into element {}", match[2]);
    });
}

} // namespace

std::string hostInText(std::string_view host) {
    if (!Text::containsAny(host, Text::isRightToLeft))
        return std::string(host);
    constexpr std::string_view leftToRight = "\u2066";
    constexpr std::string_view firstStrong = "\u2068";
    constexpr std::string_view popIsolate = "\u2069";
    std::string text(leftToRight);
    for (const auto label : Text::split(host, ".")) {
        if (text.size() > leftToRight.size())
            text += '.';
        text += std::string(firstStrong) + std::string(label) + std::string(popIsolate);
    }
    return text + std::string(popIsolate);
}

std::string shortened(std::string_view text, std::size_t characters) {
    if (!Text::isLongerThan(text, characters))
        return std::string(text);
    return std::string(Text::trimEnd(Text::prefix(text, characters - 1))) + "…";
}

Question approval(const AgentRunner::Approval& approval) {
    using Way = AgentRunner::Approval::Way;
    const auto& tool = approval.preview.action;
    const auto& arguments = approval.preview.arguments;
    const auto site = approval.tabSite.empty() ? hostInText(approval.tabURL) : hostInText(approval.tabSite);
    Question question;
    // Where the task would go: the card names the site in words, and shows the whole address below.
    const auto destination = approval.address ? URL::parse(*approval.address) : std::nullopt;
    const auto host = !approval.addressHost.empty()                 ? siteInText(approval.addressHost)
                      : destination && !destination->host().empty() ? siteInText(destination->host())
                                                                    : tr("another site");
    const auto from = approval.from.empty() ? std::string() : siteInText(approval.from);
    if (approval.way == Way::newTab) {
        question.title = tr("Open {} in a new tab?", host);
        question.sentences.push_back(from.empty() ? tr("A page opens it by itself.")
                                                  : tr("The page on {} opens it by itself.", from));
    } else if (approval.way == Way::page) {
        question.title = tr("Go on to {}?", host);
        question.sentences.push_back(from.empty() ? tr("A page takes this task on to {}.", host)
                                     // The page that sends the tab on is not the one that the tab shows.
                                     : approval.fromAnotherTab
                                         ? tr("A page of {} in another tab takes this task on to {}.", from, host)
                                         : tr("The page on {} takes this task on to {}.", from, host));
    } else if (approval.way == Way::redirect) {
        question.title = tr("Go on to {}?", host);
        const bool reads = tool == "fetchPage";
        if (from.empty())
            question.sentences.push_back(reads ? tr("A redirect sends this page read on to {}.", host)
                                               : tr("A redirect sends this task on to {}.", host));
        else
            question.sentences.push_back(reads ? tr("{} sends this page read on to {}.", from, host)
                                               : tr("{} sends this task on to {}.", from, host));
    } else if (destination && (tool == "openURL" || tool == "fetchPage")) {
        const bool opens = tool == "openURL";
        question.title = opens ? tr("Open a page on {}?", host) : tr("Read a page on {}?", host);
        question.sentences.push_back(opens ? tr("The agent will open the address below in this tab.")
                                           : tr("The agent will read the page at the address below, without "
                                                "showing it."));
    } else if (destination && (tool == "goBack" || tool == "goForward")) {
        const bool back = tool == "goBack";
        question.title = back ? tr("Go back to a page on {}?", host) : tr("Go forward to a page on {}?", host);
        question.sentences.push_back(
            back ? tr("The agent will take this tab back in its history, to the address below.")
                 : tr("The agent will take this tab forward in its history, to the address below."));
    } else if (tool == "click" || tool == "type") {
        const auto ref = arguments.integer("ref");
        const auto element = approval.target ? targetWords(*approval.target) : tr("element {}", ref.value_or(0));
        const auto leads = approval.leadsTo ? std::optional(siteInText(*approval.leadsTo)) : std::nullopt;
        if (tool == "click") {
            question.title = tr("Click {}?", element);
            question.sentences.push_back(leads ? tr("The agent will click it on {}. It leads to {}.", site, *leads)
                                               : tr("The agent will click it on {}.", site));
        } else {
            question.title = tr("Type into {}?", element);
            question.sentences.push_back(tr("The agent will type {} into it on {}.",
                                            inQuotes(arguments.text("text", "value").value_or("")), site));
            if (!arguments.isTrue("submit"))
                question.sentences.push_back(tr("It will not submit the form."));
            else
                question.sentences.push_back(
                    leads ? tr("Then it will submit the form to {}, as pressing Enter would.", *leads)
                          : tr("Then it will submit the form, as pressing Enter would."));
        }
    } else if (tool == "closeTab") {
        question.title = tr("Close this tab?");
        question.sentences.push_back(tr("The agent will close the tab {}.", inQuotes(approval.tabTitle)));
    } else if (tool == "downloadFile") {
        question.title = tr("Download a file?");
        question.sentences.push_back(tr("The agent never downloads files itself; allowing this only tells it so."));
    } else {
        question.title = tr("{}?", action(tool, arguments));
        question.sentences.push_back(tr("The agent will do this on {}.", site));
    }
    if (approval.address) {
        // Whole, for the user to see what would leave: a page may have written its data into it. A right-to-left host
        // is set apart as in the title, so that the address reads in its own order.
        question.address = withHiddenShown(*approval.address);
        // A document that another site's page made sends nothing by its address: what it holds is that page's.
        question.cautions.push_back(approval.addressHost.empty()
                                        ? tr("This task has not used this site, which your request does not name. "
                                             "Anything in the address goes to it.")
                                        : tr("This task has not used this site, which your request does not name. A "
                                             "page of {} made this document.",
                                             host));
    }
    if (tool == "clickElement")
        question.sentences.push_back(tr("It can’t show which element has that name before it clicks."));
    // That a form is sent is the reason for asking each time, and the sentence about it says so.
    if (approval.alwaysAsks && !(tool == "type" && arguments.isTrue("submit")))
        question.sentences.push_back(tr("This may buy, send, delete or change an account, so it is asked every time."));
    return question;
}

std::string stepTitle(const AgentRunner::Step& step) {
    switch (step.kind) {
    case AgentRunner::StepKind::toolCall: {
        const auto arguments = ToolArguments::read(step.text);
        return shortened(action(step.name, arguments.value_or(ToolArguments())), titleCharacters);
    }
    case AgentRunner::StepKind::toolResult: {
        if (step.succeeded)
            return tr("Done");
        const auto text = forPerson(step.text);
        const auto line = Text::lines(text);
        return wholeSentences(
            tr("Not done: {}", lowercasedFirst(line.empty() ? std::string() : std::string(line.front()))),
            refusalCharacters);
    }
    case AgentRunner::StepKind::screenshot: return tr("Picture of the page");
    case AgentRunner::StepKind::note: break;
    }
    return shortened(step.text, titleCharacters);
}

std::string logLine(std::string_view action, std::string_view detail) {
    if (action == "navigation")
        return tr("Open {}", shortened(detail, titleCharacters));
    return stepTitle(
        {.kind = AgentRunner::StepKind::toolCall, .name = std::string(action), .text = std::string(detail)});
}

std::string withHiddenShown(std::string_view text) {
    // An address runs to the first plain space, quote or bracket; what hides in it is no space that ends it. A scheme
    // is short, and is never taken back letter by letter, so a long run of letters costs no more than its length.
    static const Regex address(R"([A-Za-z][A-Za-z0-9+.\-]{0,31}+://[^ \t\r\n"'<>]++)");
    const auto shown =
        address.replace(text, [](const Regex::Match& match) { return Text::withInvisibleEscaped(match.text()); });
    // Last, since it adds marks of its own.
    return address.replace(Text::withHiddenInTextEscaped(shown), [](const Regex::Match& match) {
        return withRightToLeftHostIsolated(std::string(match.text()));
    });
}

std::string forPerson(std::string_view output) {
    if (const auto page = observedPage(output))
        return *page;
    auto text = std::string(output);
    for (const auto hint : modelHints)
        text = Text::replaceAll(text, hint, "");
    text = pageNowLine().replace(text, [](const Regex::Match& line) { return pageShown(line[1], line[2]); });
    static const Regex visibleText(R"(^Visible text begins: (.*)$)", {.multiline = true});
    text = visibleText.replace(text, [](const Regex::Match& line) { return tr("The page begins: {}", line[1]); });
    text = withoutRefs(text);
    for (const auto& [refusal, instead] : settingPointers) {
        if (!Text::contains(text, refusal))
            continue;
        if (instead.empty())
            text += " " + tr("“Task sites” in Settings › Agent sets where a task may go.");
        else
            text = Text::replaceAll(text, refusal, tr(instead));
    }
    text = std::string(Text::trim(Text::withoutPrefix(text, "Not allowed: ")));
    // What a tool says of itself comes first, in a sentence of its own, which the person reads in their language.
    const auto first = std::string_view(text).substr(0, text.find('\n'));
    if (auto shown = tr(first); shown != first)
        text = shown + text.substr(first.size());
    return text;
}

} // namespace Harnwick::AgentWording
