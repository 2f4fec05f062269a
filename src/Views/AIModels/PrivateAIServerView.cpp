#include "Views/AIModels/PrivateAIServerView.h"

#include "Core/Persistence/KeychainStore.h"
#include "Environment/AppEnvironment.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"

namespace Harnwick {

using namespace UI;

namespace {

Task<> saveKey(std::string key, Binding<std::string> status) {
    try {
        co_await KeychainStore::set(std::move(key), PrivateNetworkAIConfiguration::keychainAccount);
        status.set("Key saved in the keyring");
    } catch (const std::exception& error) {
        // The old key may be gone already: say so rather than look saved.
        status.set(error.what());
    }
}

Task<> testConnection(LocalNetworkInferenceService& server, Binding<std::string> status) {
    try {
        status.set(co_await server.testConnection());
    } catch (const std::exception& error) {
        status.set(error.what());
    }
}

Task<> discoverModels(LocalNetworkInferenceService& server, Binding<std::string> status) {
    try {
        const auto names = co_await server.discoverModels();
        status.set(names.empty() ? "No models listed" : Text::join(names, ", "));
    } catch (const std::exception& error) {
        status.set(error.what());
    }
}

} // namespace

View PrivateAIServerView(AppEnvironment& env) {
    auto& server = env.ai.networkAI;
    const auto key = makeState<std::string>();
    const auto status = makeState<std::string>("Not tested");
    const auto tasks = makeTasks();
    return Form(
               "Private AI Server",
               {Section(
                   "Server",
                   {FieldRow("Endpoint", Binding<std::string>(env.settings.privateNetworkBaseURL), {.isLiteral = true}),
                    Toggle("HTTPS", env.settings.privateNetworkUsesTLS),
                    FieldRow("API key (keyring)", key, {.isSecret = true, .isLiteral = true}),
                    Wrap(8,
                         {Button("Save key", [=] { tasks->spawn(saveKey(key.get(), status)); }),
                          Button("Test connection", [=, &server] { tasks->spawn(testConnection(server, status)); }),
                          Button("Discover models", [=, &server] { tasks->spawn(discoverModels(server, status)); })}),
                    Label(status, {.isSelectable = true}).spokenAs("Status")},
                   "This is Private Network AI, not a commercial cloud. Data still leaves this computer. It is "
                   "not used unless the AI mode is Private Network.")})
        .keep(tasks);
}

} // namespace Harnwick
