#include "Views/AIModels/OptionalCloudAIView.h"

#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

constexpr auto testPrompt =
    "Reply with one short sentence confirming you received this test. Do not invent webpage quotes.";

Task<> storeKey(OptionalCloudAIService& cloud, std::string typed, Binding<std::string> message) {
    try {
        message.set(co_await cloud.storeKey(std::move(typed)));
    } catch (const std::exception& error) {
        message.set(error.what());
    }
}

Task<> sendTestPrompt(OptionalCloudAIService& cloud, Binding<std::string> reply, Binding<std::string> message) {
    try {
        auto text = co_await cloud.send(testPrompt);
        reply.set(std::move(text));
        message.set("");
    } catch (const std::exception& error) {
        reply.set("");
        message.set(error.what());
    }
}

void confirmSession(AppEnvironment& env, Binding<std::string> message) {
    auto& cloud = env.ai.cloudAI;
    const std::string title(titleOf(cloud.vendor()));
    const auto host = cloud.destinationHost();
    showAlert({
        .title = fmt::format("Send AI requests to {}?", title),
        .message = fmt::format("Your questions, the page text you ask about and the conversation so far will be sent "
                               "to {0} at {1} and handled under {0}’s privacy policy, using your own API key. They "
                               "are not sent to Veltrose’s developer.",
                               title, host),
        .buttons = {{.title = "Cancel", .role = AlertButton::Role::cancel},
                    {.title = "Allow for this session",
                     .action =
                         [&env, message, title, host] {
                             env.ai.privacy.grantSessionCloudAuthorization();
                             env.ai.llm.refreshActiveDescriptor();
                             message.set(fmt::format("Until Veltrose quits, AI requests may go to {} ({}). Changing "
                                                     "the vendor or endpoint asks again.",
                                                     title, host));
                         },
                     .role = AlertButton::Role::suggested}},
    });
}

} // namespace

View OptionalCloudAIView(AppEnvironment& env) {
    auto& settings = env.settings;
    auto& cloud = env.ai.cloudAI;
    const auto key = makeState<std::string>();
    const auto reply = makeState<std::string>();
    const auto message = makeState<std::string>();
    const auto tasks = makeTasks();
    // An identifier that names no vendor counts as OpenAI here too.
    const Binding<CloudAIVendor> vendor(
        [&cloud] { return cloud.vendor(); },
        [&settings](CloudAIVendor chosen) { settings.cloudVendorID.set(std::string(rawValue(chosen))); });
    // The outcome stands right under the buttons, so that it is in sight without scrolling.
    return Form("Cloud AI",
                {Section("", {FeatureStatusBanner("p5.cloudProviders")}),
                 Section("Vendor and key",
                         {Picker("Vendor", choicesOf(vendor, allCases<CloudAIVendor>(), titleOf<CloudAIVendor>)),
                          FieldRow("HTTPS endpoint", Binding<std::string>(settings.cloudBaseURL), {.isLiteral = true}),
                          FieldRow("Model id", Binding<std::string>(settings.cloudModelID), {.isLiteral = true}),
                          FieldRow("API key (keyring)", key, {.isSecret = true, .isLiteral = true}),
                          Picker("Cloud policy", choicesOf(settings.cloudPolicy))}),
                 Wrap(8, {Button("Store key on this device",
                                 [=, &cloud] { tasks->spawn(storeKey(cloud, key.get(), message)); }),
                          Button("Authorize this session…", [&env, message] { confirmSession(env, message); })}),
                 Wrap(8, {Button("Revoke session",
                                 [&env, message] {
                                     env.ai.privacy.revokeSessionCloudAuthorization();
                                     env.ai.llm.refreshActiveDescriptor();
                                     message.set("Session cloud authorization cleared.");
                                 })
                              .enabled([&env] { return env.ai.privacy.hasSessionCloudAuthorization(); }),
                          Button("Send a test prompt",
                                 [=, &cloud] { tasks->spawn(sendTestPrompt(cloud, reply, message)); })}),
                 Label(message, {.isSelectable = true}).spokenAs("Status").visible([message] {
                     return !message.get().empty();
                 }),
                 Label(reply, {.isSelectable = true}).spokenAs("Reply").visible([reply] {
                     return !reply.get().empty();
                 }),
                 Footnote("Default remains Never Use Cloud. HTTPS only. Webpage contents are not sent unless you "
                          "change the policy, authorize the session after seeing where requests go, and ask. Every "
                          "policy, including Cloud First, needs that approval once per session.")})
        .keep(tasks);
}

} // namespace Harnwick
