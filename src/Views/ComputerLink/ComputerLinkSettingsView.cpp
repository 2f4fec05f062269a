#include "Views/ComputerLink/ComputerLinkSettingsView.h"

#include "Core/Utilities/ByteCount.h"
#include "Environment/AppEnvironment.h"
#include "Features/ComputerLink/PairingCode.h"
#include "Platform/UI/UI.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

using HostStatus = ComputerLinkHostController::Status;

std::string hostStatusText(const ComputerLinkHostController& host, std::size_t models) {
    switch (*host.status) {
    case HostStatus::off: return "Not sharing. Other computers cannot reach this one.";
    case HostStatus::starting: return "Starting…";
    case HostStatus::serving:
        return fmt::format("Sharing on port {} with {} {}.", ComputerLinkHostController::port, models,
                           models == 1 ? "model" : "models");
    case HostStatus::portInUse:
    case HostStatus::failed: break;
    }
    return *host.problem;
}

Task<> makeNewCode(ComputerLinkHostController& host) {
    try {
        co_await host.makeNewCode();
        showToast("A new pairing code was made. Paired computers must pair again.");
    } catch (const std::exception& error) {
        showToast(error.what());
    }
}

Task<> pair(LocalLLMEngine& llm, ComputerLinkStore& store, Binding<std::string> code, Binding<std::string> error) {
    try {
        error.set("");
        // Refused by the settings file, the code stays to be tried again, and a notice says why.
        if (co_await store.pair(code.get()))
            code.set("");
    } catch (const std::exception& failure) {
        error.set(failure.what());
    }
    llm.refreshActiveDescriptor();
}

Task<> unlink(LocalLLMEngine& llm, ComputerLinkStore& store, Binding<std::string> error) {
    try {
        co_await store.unlink();
        error.set("");
    } catch (const std::exception& failure) {
        error.set(failure.what());
    }
    llm.refreshActiveDescriptor();
}

View SharingSection(AppEnvironment& env) {
    auto& host = env.computerLink.host;
    auto& manager = env.ai.modelManager;
    manager.downloader.refresh();
    const auto tasks = makeTasks();
    const auto installed = [&manager] {
        std::vector<std::string> ids;
        for (const auto& model : manager.installed()) {
            if (model.descriptor().capabilities.generate)
                ids.push_back(model.id);
        }
        return ids;
    };
    const auto modelRow = [](const std::string& id) {
        const auto* model = ModelCatalog::item(id);
        return Value(model ? model->name : id, model ? ByteCount::string(model->fileSizeBytes) : "");
    };
    const auto isServing = [&host] { return *host.status == HostStatus::serving; };
    const auto confirmNewCode = [&host, tasks] {
        showAlert(confirmation("Make a new pairing code?",
                               "Computers paired with this one will stop using it until they pair again with the new "
                               "code.",
                               "Make a New Code", [&host, tasks] { tasks->spawn(makeNewCode(host)); }));
    };
    return Section("Share this computer’s models",
                   {Toggle("Share this computer’s models", env.settings.computerLinkServing),
                    Label([&host, installed] {
                        return hostStatusText(host, installed().size());
                    }).spokenAs("Sharing status"),
                    Content(ForEach(installed, modelRow)),
                    Wrap(8, {Button("Copy pairing code",
                                    [&host] {
                                        const auto code = host.pairingCode();
                                        const auto link = code ? URL::parse(*code) : std::nullopt;
                                        if (link) {
                                            Desktop::copyLink(*link, 60s);
                                            showToast("Pairing code copied for one minute");
                                        }
                                    })
                                 .enabled(isServing),
                             Button("Make a new code…", confirmNewCode).enabled(isServing)})},
                   "The connection is encrypted and direct.")
        .keep(tasks);
}

View PairingSection(AppEnvironment& env) {
    auto& store = env.computerLink.store;
    auto& llm = env.ai.llm;
    const auto tasks = makeTasks();
    const auto code = makeState<std::string>();
    const auto error = makeState<std::string>();
    const auto isLinked = [&store] { return store.isLinked(); };
    const auto submit = [&llm, &store, code, error, tasks] { tasks->spawn(pair(llm, store, code, error)); };
    const auto modelIDs = [&store] {
        std::vector<std::string> ids;
        for (const auto& model : *store.models)
            ids.push_back(model.id);
        return ids;
    };
    const auto picker = [&store, &llm](const std::vector<std::string>& ids) {
        std::vector<std::string> titles;
        for (const auto& model : *store.models)
            titles.push_back(model.displayName);
        const Binding<int> chosen(
            [&store, ids] {
                const auto& saved = *store.pairing;
                const auto found = saved && saved->modelID ? std::ranges::find(ids, *saved->modelID) : ids.end();
                return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
            },
            [&store, &llm, ids](int index) {
                store.chooseModel(ids.at(static_cast<std::size_t>(index)));
                llm.refreshActiveDescriptor();
            });
        return Picker("Model", {std::move(titles), chosen});
    };
    return Section("Use another computer’s models",
                   {FieldRow("Pairing code", code, {.onSubmit = submit, .isSecret = true, .isLiteral = true}),
                    Button("Pair", submit).align(Align::start), ErrorText(error),
                    Label([&store] { return store.statusText(); }).spokenAs("Link status").visible(isLinked),
                    Content(Switch(modelIDs,
                                   [picker](const std::vector<std::string>& ids) {
                                       return ids.empty() ? Label("").visible(false) : picker(ids);
                                   })),
                    Button("Unlink", [&llm, &store, error, tasks] { tasks->spawn(unlink(llm, store, error)); })
                        .style("destructive-action")
                        .align(Align::start)
                        .visible(isLinked)},
                   "Paste the code that “Copy pairing code” gives on the other computer. Prompts and pages then "
                   "travel encrypted to that computer, and to nothing else.")
        .keep(tasks);
}

} // namespace

View ComputerLinkSettingsView(AppEnvironment& env) {
    return Form("Computer Link", {SharingSection(env), PairingSection(env)});
}

} // namespace Harnwick
