#include "Core/Security/PaymentPagePrivacy.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/Navigation/DeAMP.h"
#include "Features/Privacy/FingerprintProtection.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestPage.h"
#include "support/TestServer.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

using testing::HasSubstr;

UserScript inPageWorld(std::string_view source) {
    return {.source = std::string(source), .world = ScriptWorld::page};
}

class Fingerprint : public testing::Test {
protected:
    /// Runs `body` in a fresh page of `host`, where `drawn(width, height)` gives a painted canvas.
    JSON read(std::string_view body, const std::string& host = "a.example", bool isPrivate = false) {
        const auto script = protection->userScript(host, isPrivate);
        // The second copy must change nothing.
        page.view.setUserScripts(script ? std::vector(2, inPageWorld(*script)) : std::vector<UserScript>{});
        page.show(R"(<script>
            function drawn(width = 200, height = 60) {
                const canvas = Object.assign(document.createElement("canvas"), { width, height });
                const context = canvas.getContext("2d");
                context.fillStyle = "#369";
                context.fillRect(0, 0, width, height);
                return canvas;
            }
            const pixels = (canvas) => [...canvas.getContext("2d").getImageData(0, 0, 200, 60).data];
        </script>)",
                  URL("https://" + host + "/"));
        return page.run(body);
    }

    JSON readUnprotected(std::string_view body) {
        settings.fingerprintProtection.set(false);
        JSON result = read(body);
        settings.fingerprintProtection.set(true);
        return result;
    }

    UserDefaults defaults;
    SettingsStore settings{defaults};
    std::optional<FingerprintProtection> protection{settings};
    TestPage page;
};

TEST_F(Fingerprint, ACanvasReadsTheSameOnOneSiteAndDifferentlyEverywhereElse) {
    constexpr auto reading = R"(
        const canvas = drawn();
        const blob = await new Promise((resolve) => canvas.toBlob(resolve));
        if (canvas.toDataURL() !== canvas.toDataURL()) throw new Error("unstable");
        return [canvas.toDataURL(), pixels(canvas).join(), new Uint8Array(await blob.arrayBuffer()).join()];)";

    std::vector<JSON> readings{read(reading)};
    EXPECT_TRUE(read(reading, "www.a.example") == readings.front());

    readings.push_back(read(reading, "b.example"));
    readings.push_back(read(reading, "a.example", true));
    readings.push_back(readUnprotected(reading));
    protection.emplace(settings);
    readings.push_back(read(reading));
    for (std::size_t method = 0; method < 3; ++method) {
        std::set<std::string> distinct;
        for (const JSON& each : readings)
            distinct.insert(each.at(method).get<std::string>());
        EXPECT_EQ(distinct.size(), readings.size()) << method;
    }
}

TEST_F(Fingerprint, CanvasNoiseIsInvisibleAndLeavesTheCanvasAlone) {
    const JSON changes = read(R"(
        const canvas = drawn();
        canvas.toDataURL();
        const paint = [0x33, 0x66, 0x99, 0xff];
        return pixels(canvas).map((byte, index) => byte ^ paint[index % 4]).filter(Boolean);)");
    EXPECT_THAT(changes.get<std::vector<int>>(), testing::Each(1));
    EXPECT_THAT(changes.size(), testing::AllOf(testing::Ge(12'000u / 63), testing::Le(12'000u / 24)));

    constexpr auto exempt = "return [document.createElement('canvas').toDataURL(), drawn(0, 0).toDataURL()];";
    EXPECT_EQ(read(exempt), readUnprotected(exempt));
}

TEST_F(Fingerprint, AudioNoiseIsInaudibleAndDoesNotPileUp) {
    constexpr auto samples = R"(
        const buffer = new AudioBuffer({ length: 256, sampleRate: 44100 });
        buffer.copyToChannel(new Float32Array(255).fill(0.25), 0);
        const first = [...buffer.getChannelData(0)];
        if (first.join() !== buffer.getChannelData(0).join()) throw new Error("unstable");
        if (first.pop() !== 0) throw new Error("noise in the silence");
        return first;)";
    const JSON reading = read(samples);
    EXPECT_THAT(reading.get<std::vector<double>>(), testing::Each(testing::DoubleNear(0.25, 2e-7)));
    EXPECT_EQ(read(samples), reading);
    EXPECT_NE(read(samples, "b.example"), reading);
}

TEST_F(Fingerprint, HardwareIsDisguised) {
    EXPECT_EQ(read("return WebGLRenderingContext.prototype.getParameter.call(null, 0x9246);"), "Apple GPU");

    constexpr auto processors = "return navigator.hardwareConcurrency;";
    const int real = readUnprotected(processors), disguised = read(processors);
    EXPECT_THAT(disguised, testing::AllOf(testing::Ge(std::min(real, 2)), testing::Le(real)));
    EXPECT_EQ(read(processors), disguised);
}

TEST_F(Fingerprint, WrappedFunctionsLookAndFailLikeTheNativeOnes) {
    constexpr auto inspection = R"(
        const wrapped = [
            CanvasRenderingContext2D.prototype.getImageData, HTMLCanvasElement.prototype.toBlob,
            Object.getOwnPropertyDescriptor(Navigator.prototype, "hardwareConcurrency").get, Function.prototype.toString,
            OffscreenCanvasRenderingContext2D.prototype.getImageData, OffscreenCanvas.prototype.convertToBlob, Worker,
            SharedWorker, Worklet.prototype.addModule,
            Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, "contentWindow").get,
        ];
        return [Worker.prototype.constructor === Worker, ...wrapped.map((method) => {
            let failure;
            try { method.call({}); } catch (error) { failure = String(error); }
            return [method.name, method.length, String(method), "prototype" in method, failure];
        })];)";
    EXPECT_EQ(read(inspection), readUnprotected(inspection));
}

TEST(FingerprintReduction, PagesSeeThePrivacySignal) {
    TestPage page;
    page.view.setUserScripts({inPageWorld(FingerprintReduction::globalPrivacyControlScript())});
    page.show("<script>const seen = [navigator.globalPrivacyControl, navigator.doNotTrack];</script>");
    EXPECT_EQ(page.run("return seen;"), JSON::array({true, "1"}));
}

TEST(FingerprintReduction, OtherSitesDoNotLearnThePageEvenWhenItsServerAsksForThat) {
    const TestServer other([](const auto&, auto& connection) { connection.respond(204, ""); });
    const TestServer site([&](const auto&, auto& connection) {
        connection.respond(200, fmt::format("<!doctype html><img src='{}'>", other.url().string()),
                           "Content-Type: text/html\r\nReferrer-Policy: unsafe-url\r\n");
    });
    TestPage page;
    page.view.setUserScripts({inPageWorld(FingerprintReduction::referrerPolicyScript())});
    page.open(site.url("/secret?a=1"));
    EXPECT_THAT(other.requests().at(0).head, HasSubstr("Referer: " + site.url("/").string() + "\r\n"));
}

/// Each page is an AMP page that names what follows its "?" as canonical, unless its path says otherwise.
class AMPPage : public testing::Test {
protected:
    AMPPage() {
        page.view.setUserScripts({{std::string(DeAMP::userScript()), ScriptWorld::page, UserScript::Time::documentEnd,
                                   UserScript::Frames::main}});
        page.view.addMessageHandler("hwkxPrivacy", ScriptWorld::page, [this](const JSON& body) {
            reports.push_back(body);
            return JSON();
        });
    }

    static void serve(const TestServer::Request& request, TestServer::Connection& connection) {
        const std::string& target = request.target;
        if (target == "/bounce")
            return connection.respond(302, "", "Location: /amp?/bounce\r\n");

        const auto canonical = target == "/a" ? "/b" : target == "/b" ? "/a" : target.substr(target.find('?') + 1);
        const auto marker = target.starts_with("/plain") ? "" : target.starts_with("/bolt") ? "⚡" : "amp";
        connection.respond(200, fmt::format("<html {}><link rel=canonical href='{}'>", marker, canonical),
                           "Content-Type: text/html; charset=utf-8\r\n");
    }

    TestServer server{serve};
    std::vector<JSON> reports;
    TestPage page;
};

TEST_F(AMPPage, IsLeftForItsPublishersPageAtMostOnce) {
    struct Row {
        std::string opened, shown;
        std::size_t loads;
    };
    const Row rows[] = {
        {"/bolt?/plain", "/plain", 2},       {"/a", "/b", 2},
        {"/amp?/bounce", "/amp?/bounce", 2}, {"/plain?/other", "/plain?/other", 1},
        {"/amp?/amp", "/amp?/amp", 1},       {"/amp?javascript:void(0)", "/amp?javascript:void(0)", 1},
    };
    for (const auto& [opened, shown, loads] : rows) {
        reports.clear();
        const auto expectedCommits = page.commits + loads;
        page.view.load(server.url(opened));
        runUntil([&] { return page.commits >= expectedCommits && !page.view.isLoading(); });

        EXPECT_EQ(page.run("return location.pathname + location.search;"), shown);
        EXPECT_EQ(page.commits, expectedCommits) << opened;
        EXPECT_EQ(reports.size(), loads - 1) << opened;
        for (const JSON& report : reports)
            EXPECT_EQ(report.at("type"), "deamp");
    }
}

class PaymentPage : public testing::Test {
protected:
    bool isProtected() { return wait(page.view.evaluate(PaymentPagePrivacy::isProtectedJavaScript())); }

    TestPage page;
};

TEST_F(PaymentPage, IsToldByItsFields) {
    const std::pair<const char*, bool> rows[] = {
        {"<input autocomplete='billing CC-number'>", true},
        {"<label for=x9>Card <b>number</b></label><input id=x9>", true},
        {"<div role=textbox aria-label=security_code></div>", true},
        {"<iframe name=__hosted-field-1></iframe>", true},
        {"<p>Your credit card number is safe.</p><input name=q><iframe title=video></iframe>", false},
        {"<label>Note <textarea>my card number</textarea></label>", false},
        {"<input name=cvvalue autocomplete=acc-name>", false},
    };
    for (const auto& [html, expected] : rows) {
        page.show(html);
        EXPECT_EQ(isProtected(), expected) << html;
    }
}

TEST_F(PaymentPage, IsToldByItsAddressAsTheBrowserTellsIt) {
    for (const auto* address :
         {"https://a.example/Check-Out/2", "https://a.example/#billing", "https://buy.stripe.com./",
          "https://a.example/?step=payment", "https://a.example/paycheck?step=shipping"}) {
        page.show("<p>", URL(address));
        EXPECT_EQ(isProtected(), PaymentPagePrivacy::blocksBackgroundRead(URL(address))) << address;
    }
}

TEST_F(PaymentPage, StaysProtectedOnceAHiddenCardFieldWasUsed) {
    page.show("<div></div>");
    EXPECT_EQ(wait(page.view.evaluate(PaymentPagePrivacy::guardingAutomation("6 * 7"))), 42);

    page.run(R"(
        const tree = document.querySelector("div").attachShadow({ mode: "open" });
        tree.innerHTML = "<input placeholder=CVV>";
        tree.firstChild.dispatchEvent(new InputEvent("input", { bubbles: true, composed: true }));
        tree.innerHTML = "";
        window.__veltrosePaymentDocument = false;)");
    EXPECT_THAT([&] { wait(page.view.evaluate(PaymentPagePrivacy::guardingAutomation("6 * 7"))); },
                testing::ThrowsMessage<std::exception>(HasSubstr("Page tools are unavailable on payment pages.")));
}

TEST_F(PaymentPage, AnyFieldOrFrameForbidsAThumbnail) {
    const std::pair<const char*, bool> rows[] = {
        {"<p contenteditable=false><input type=hidden>", true},
        {"<input type=hidden name=iban>", false},
        {"<input>", false},
        {"<p contenteditable>", false},
        {"<iframe></iframe>", false},
    };
    for (const auto& [html, expected] : rows) {
        page.show(html);
        EXPECT_EQ(wait(page.view.evaluate(PaymentPagePrivacy::allowsSnapshotJavaScript())), expected) << html;
    }
}

} // namespace
} // namespace Harnwick
