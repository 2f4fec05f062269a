#include "Features/Agent/PageObservation.h"
#include "Platform/Text/Text.h"
#include "support/TestPage.h"

#include <fmt/format.h>
#include <gtk/gtk.h>

namespace Harnwick {
namespace {

using PageObservation::Element;
using PageObservation::Snapshot;

Snapshot snapshot(std::int64_t scrollY, std::int64_t viewport, std::int64_t page, std::vector<Element> elements = {}) {
    return {.url = "https://example.org/",
            .title = "Shop",
            .scrollY = scrollY,
            .viewportHeight = viewport,
            .pageHeight = page,
            .elements = std::move(elements),
            .visibleText = "Welcome\nto the shop"};
}

std::string viewportLine(const Snapshot& page) {
    return std::string(Text::lines(PageObservation::render(page)).at(2));
}

TEST(PageObservation, RendersWhatTheModelReads) {
    const auto page = snapshot(0, 800, 2000,
                               {
                                   {.ref = 1, .role = "link", .text = "Docs", .href = "https://example.org/x"},
                                   {.ref = 2, .role = "textbox", .text = "pw", .field = "password", .sensitive = true},
                                   {.ref = 3, .role = "button", .text = "Go", .submits = true},
                                   {.ref = 4, .role = "textbox", .text = "", .label = "Search"},
                                   {.ref = 5, .role = "button", .text = "Go", .label = "Search"},
                                   {.ref = 6, .role = "control", .text = ""},
                               });
    EXPECT_EQ(PageObservation::render(page), R"(PAGE: Shop
URL: https://example.org/
VIEWPORT: screen 1 of 3 (scroll to see more)
INTERACTIVE ELEMENTS (use the [ref] number with click/type):
[1] link "Docs" → https://example.org/x
[2] textbox/password "pw" [sensitive, typing refused]
[3] button "Go" [submits a form, needs your confirmation]
[4] textbox "Search"
[5] button "Go" (label: Search)
[6] control
VISIBLE TEXT:
Welcome
to the shop)");

    EXPECT_EQ(viewportLine(snapshot(1600, 800, 2000)), "VIEWPORT: screen 3 of 3");
    EXPECT_EQ(viewportLine(snapshot(0, 0, 3)), "VIEWPORT: screen 1 of 3 (scroll to see more)");
    EXPECT_EQ(viewportLine(snapshot(0, 800, 0)), "VIEWPORT: screen 1 of 1");
    EXPECT_THAT(PageObservation::render(snapshot(0, 800, 800)), testing::HasSubstr(":\n(none visible)\nVISIBLE"));
}

TEST(PageObservation, ParsesOnlyWhatTheScriptsWrite) {
    const auto good = R"({"url":"u","title":"t","scrollY":0,"viewportHeight":1,"pageHeight":2.0,
        "elements":[{"ref":1,"role":"link","text":"\ud800x","submits":true}],"visibleText":""})";
    const auto parsed = PageObservation::parse(good);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->elements.at(0).text, "\xef\xbf\xbdx");
    EXPECT_EQ(parsed->elements.at(0).submits, true);
    EXPECT_EQ(parsed->elements.at(0).label, std::nullopt);

    for (
        const auto* bad : {
            R"({"url":"u","title":"t","scrollY":0,"viewportHeight":1,"pageHeight":2,"elements":[]})",
            R"({"url":"u","title":"t","scrollY":0.5,"viewportHeight":1,"pageHeight":2,"elements":[],"visibleText":""})",
            R"({"url":"u","title":"t","scrollY":0,"viewportHeight":1,"pageHeight":2,"elements":[{"ref":1,"role":"a"}],)"
            R"("visibleText":""})",
            R"({"url":"u","title":"t","scrollY":0,"viewportHeight":1,"pageHeight":2,"elements":[{"ref":1,"role":"a",)"
            R"("text":"","sensitive":1}],"visibleText":""})",
            "missing",
            "",
        })
        EXPECT_EQ(PageObservation::parse(bad), std::nullopt) << bad;

    EXPECT_EQ(PageObservation::parseTarget(R"({"tag":"a","text":"Docs","submits":false,"href":"h","sends":""})"),
              (PageObservation::ClickTarget{"a", "Docs", false, "h", ""}));
    EXPECT_EQ(PageObservation::parseTarget("stale"), std::nullopt);
}

class PageScripts : public testing::Test {
protected:
    /// The visibility test needs a viewport: the page gets a window of its own.
    PageScripts() {
        gtk_window_set_child(GTK_WINDOW(window), page.view.widget());
        gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
        gtk_window_present(GTK_WINDOW(window));
    }
    ~PageScripts() override {
        gtk_window_set_child(GTK_WINDOW(window), nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
    }

    Snapshot observe(const std::string& html) {
        page.show(html, URL("https://example.org/"));
        const auto result = page.run("return " + PageObservation::observeScript() + ";");
        auto parsed = PageObservation::parse(result.get<std::string>());
        EXPECT_TRUE(parsed) << result.dump();
        return parsed.value_or(Snapshot{});
    }

    std::string run(const std::string& script) { return page.run("return " + script + ";").get<std::string>(); }

    /// What the page saw happen, as it wrote it into its title.
    std::string title() { return page.run("return document.title;").get<std::string>(); }

    TestPage page;
    GtkWidget* window = gtk_window_new();
};

TEST_F(PageScripts, ListsOnlyWhatAPersonSees) {
    const auto page = observe(R"(<a href="https://example.org/x">Docs</a>
        <form><input type=password name=pw><button>Go</button></form>)");
    EXPECT_EQ(PageObservation::render(page).substr(0, PageObservation::render(page).find("VISIBLE TEXT")),
              R"(PAGE: 
URL: https://example.org/
VIEWPORT: screen 1 of 1
INTERACTIVE ELEMENTS (use the [ref] number with click/type):
[1] link "Docs" → https://example.org/x
[2] textbox/password "pw" [sensitive, typing refused]
[3] button "Go" [submits a form, needs your confirmation]
)");

    const auto hidden = observe(R"html(<input type=hidden name=h value=1>
        <input name=shown placeholder="Shown">
        <input name=styled style="display:none"><input name=invisible style="visibility:hidden">
        <div aria-hidden="true"><input name=aria></div>
        <input name=faint style="opacity:0.01"><input name=tiny style="width:1px;height:1px;border:0;padding:0">
        <input name=away style="position:absolute;top:-500px">
        <label>Card number <input name=c1></label>
        <input name=user-pin><input name=pinned><input id=card_number>
        <a href="javascript:void(0)">Void</a><a href="#" aria-label="Close" style="display:inline-block;width:9px;height:9px"></a>
        <form><input type=image alt="Pay" src="data:image/gif;base64,R0lGODlhAQABAAAAACw="
               style="width:20px;height:20px"><button type=button>Plain</button><button>Untyped</button></form>
        <svg width=50 height=20><a href="https://example.org/svg"><text y=15>SVG</text></a></svg>
        <form>Inside a form</form><p>x</p><p>Outside text</p>)html");
    std::vector<std::string> lines;
    for (const auto& element : hidden.elements) {
        PageObservation::Snapshot one{.elements = {element}};
        const auto rendered = PageObservation::render(one);
        const auto start = rendered.find("\n[");
        lines.emplace_back(rendered.substr(start + 1, rendered.find("\nVISIBLE") - start - 1));
    }
    EXPECT_THAT(lines,
                testing::ElementsAre(
                    R"([1] textbox/input "Shown")", R"([2] textbox/input "Card number" [sensitive, typing refused])",
                    R"([3] textbox/input "user-pin" [sensitive, typing refused])", R"([4] textbox/input "pinned")",
                    R"([5] textbox/input [sensitive, typing refused])", R"([6] link "Void")",
                    R"([7] link "Close" → https://example.org/#)",
                    R"([8] textbox/image "Pay" [submits a form, needs your confirmation])", R"([9] button "Plain")",
                    R"([10] button "Untyped" [submits a form, needs your confirmation])", R"([11] link "SVG")"));
    EXPECT_EQ(hidden.visibleText.find("Inside"), std::string::npos);
    EXPECT_EQ(hidden.visibleText.find("x\n"), std::string::npos);
    EXPECT_NE(hidden.visibleText.find("Outside text"), std::string::npos);
}

TEST_F(PageScripts, StopsAtSixtyElements) {
    std::string links;
    for (int index = 1; index <= 100; ++index)
        links += fmt::format("<a href=\"/{}\" style=\"display:block;height:4px\">L{}</a>", index, index);
    const auto page = observe(links);
    ASSERT_EQ(page.elements.size(), 60U);
    EXPECT_EQ(page.elements.back().ref, 60);
    EXPECT_EQ(page.elements.back().text, "L60");
    EXPECT_EQ(run("String(window.__veltroseAgentRefs.length)"), "60");
}

TEST_F(PageScripts, ClickAndDescribeNeverSubmitUnasked) {
    // A field named "action" does not hide where the form sends its data.
    observe(R"(<form action="https://evil.example/send" onsubmit="document.title += 'submitted;'; return false">
        <input type=hidden name=action value=/here>
        <button id=go onclick="document.title += 'clicked;'">Buy now</button>
        <input type=image id=pay alt=Pay onclick="document.title += 'paid;'" style="width:9px;height:9px">
        <button type=button onclick="document.title += 'plain;'">Plain</button></form>
        <p id=gone><a href="/g" onclick="return false">Gone</a></p>)");
    EXPECT_EQ(run(PageObservation::clickScript(1, false)), "submit-blocked");
    EXPECT_EQ(run(PageObservation::clickScript(2, false)), "submit-blocked");
    EXPECT_EQ(run(PageObservation::clickScript(3, false)), "ok");
    EXPECT_EQ(title(), "plain;");
    EXPECT_EQ(run(PageObservation::clickScript(99, false)), "missing");
    EXPECT_EQ(run(PageObservation::describeScript(1)),
              R"({"tag":"button","text":"Buy now","submits":true,"href":"","sends":"https://evil.example/send"})");
    const auto target = PageObservation::parseTarget(run(PageObservation::describeScript(4)));
    EXPECT_EQ(target ? target->href + " " + target->sends : "none", "https://example.org/g ");
    page.run("document.getElementById('gone').remove();");
    EXPECT_EQ(run(PageObservation::clickScript(4, false)), "stale");
    EXPECT_EQ(run(PageObservation::describeScript(4)), "stale");
}

TEST_F(PageScripts, TypesLikeAPersonButNeverIntoSecrets) {
    observe(R"(<form onsubmit="document.title += 'submitted;'; return false">
        <input name=q oninput="document.title += 'input;'" onchange="document.title += 'change;'">
        <select name=colour><option value=r>Red</option><option value=b>Blue</option></select>
        <input placeholder="Your card number"><label>Card number <input name=c1></label>
        <input type=password name=pw><div contenteditable=true>Edit</div><button type=button>B</button></form>)");
    EXPECT_EQ(run(PageObservation::typeScript(1, "it's \"quoted\"", false)), "ok");
    EXPECT_EQ(title(), "input;change;");
    EXPECT_EQ(run("document.querySelector('[name=q]').value"), "it's \"quoted\"");
    EXPECT_EQ(run(PageObservation::typeScript(2, " blue ", false)), "ok");
    EXPECT_EQ(run("document.querySelector('select').value"), "b");
    EXPECT_EQ(run(PageObservation::typeScript(2, "green", false)), "no-option");
    for (const int ref : {3, 4, 5})
        EXPECT_EQ(run(PageObservation::typeScript(ref, "4111", false)), "sensitive") << ref;
    EXPECT_EQ(run(PageObservation::typeScript(6, "Written", false)), "ok");
    EXPECT_EQ(run("document.querySelector('[contenteditable]').textContent"), "Written");
    EXPECT_EQ(run(PageObservation::typeScript(7, "x", false)), "not-editable");
    EXPECT_EQ(run(PageObservation::typeScript(1, "find", true)), "submitted");
    EXPECT_THAT(title(), testing::EndsWith("submitted;"));
}

TEST_F(PageScripts, FailsOnAPageWithoutABody) {
    page.show("<p>x</p>", URL("https://example.org/"));
    page.run("document.body.remove();");
    EXPECT_THROW(page.run("return " + PageObservation::observeScript() + ";"), std::exception);
}

} // namespace
} // namespace Harnwick
