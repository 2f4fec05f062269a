#include "Views/AIModels/ModelsSettingsView.h"

#include "Core/Utilities/ByteCount.h"
#include "Environment/AppEnvironment.h"
#include "Features/AIModels/DeviceCapabilities.h"
#include "Platform/UI/UI.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

using Phase = ModelDownloader::Phase;

View Actions(AppEnvironment& env, const CatalogModel& model) {
    auto& manager = env.ai.modelManager;
    auto& downloader = manager.downloader;
    const auto status = [&downloader, id = model.id] { return downloader.status(id); };
    const auto download = [&env, model] { env.ai.modelManager.startDownload(model, &env.networkLog); };
    const auto roles = [&manager, id = model.id] {
        return mapped(allCases<ModelRole>(), [&manager, id](ModelRole role) {
            return MenuItem{.title = std::string(titleOf(role)),
                            .action = [&manager, id, role] { manager.assign(id, role); }};
        });
    };
    enum class Shown { pause, verifying, installed, resume, download };
    const auto shown = [&downloader, status, id = model.id] {
        const auto now = status();
        // A file that is still being read, on a drive that may be slow to answer, is being checked as well.
        if (now.phase == Phase::verifying || (now.phase != Phase::downloading && downloader.isChecking(id)))
            return Shown::verifying;
        if (now.phase == Phase::downloading)
            return Shown::pause;
        if (downloader.isReady(id))
            return Shown::installed;
        return downloader.canResume(id) ? Shown::resume : Shown::download;
    };
    return HStack(
        8, {Switch(shown, [&env, &downloader, model, download, roles](Shown state) -> std::vector<View> {
            switch (state) {
            case Shown::verifying: return {Button("Verifying…", [] {}).enabled(false)};
            case Shown::pause:
                return {Button("Pause", Symbol("pause.fill"), [&downloader, id = model.id] { downloader.pause(id); })};
            case Shown::installed:
                return {MenuButton("Assign role", roles),
                        Button("Delete", Symbol("trash"), [&env, model] { env.ai.modelManager.startRemoval(model); })
                            .style("destructive-action")
                            .enabled([&downloader, id = model.id] { return !downloader.isRemoving(id); })};
            case Shown::resume: return {Button("Resume", Symbol("play.fill"), download).style("suggested-action")};
            case Shown::download: break;
            }
            return {Button("Download", Symbol("arrow.down.circle"), download).style("suggested-action")};
        })});
}

View CatalogRow(AppEnvironment& env, const CatalogModel& model) {
    auto& downloader = env.ai.modelManager.downloader;
    const auto status = [&downloader, id = model.id] { return downloader.status(id); };
    const auto fraction = [status] { return status().progress.value_or(0); };
    const auto isInProgress = [status] { return status().progress && *status().progress < 1 && status().isActive(); };
    const auto progressText = [status] {
        const auto now = status();
        return now.phase == Phase::verifying
                   ? std::string("Verifying model integrity…")
                   : fmt::format("{}% downloaded", static_cast<int>(now.progress.value_or(0) * 100));
    };
    const auto statusText = [&downloader, status, id = model.id] {
        const auto now = status();
        if (now.error)
            return *now.error;
        if (now.phase != Phase::paused)
            return std::string();
        return std::string(downloader.canResume(id) ? "Paused. Resume when ready."
                                                    : "Paused. This server requires restarting the download.");
    };
    const auto title = HStack(8, {Heading(model.name, {.lines = 1}).expandWidth(),
                                  Label("Installed").style("badge success").visible([&downloader, id = model.id] {
                                      return downloader.isReady(id);
                                  })});
    return VStack(6, {title,
                      Label(fmt::format("{} · {} · {}", model.parameters, model.quantization,
                                        ByteCount::string(model.fileSizeBytes)))
                          .style("caption"),
                      Footnote(fmt::format("RAM {} · {}", ByteCount::string(model.estimatedRAMBytes),
                                           model.recommendedDevice)),
                      Footnote(model.macOnly ? "A workstation-class model." : ""),
                      Footnote("License: " + model.license), Actions(env, model),
                      VStack(4, {ProgressBar(fraction), Footnote(progressText)}).visible(isInProgress),
                      Label(statusText)
                          .style([status] { return status().error ? "caption warning" : "caption dim-label"; })
                          .visible([statusText] { return !statusText().empty(); })})
        .margin(10, 0)
        .spokenAs(model.name);
}

} // namespace

View ModelsSettingsView(AppEnvironment& env) {
    auto& manager = env.ai.modelManager;
    // What another program put in the folder or took from it shows too.
    manager.downloader.refresh();
    const auto device = DeviceCapabilities::memory();
    const auto warning = [&manager] { return manager.lastWarning->value_or(""); };
    return Form("Local Models",
                {Section("Storage",
                         {Value("Installed models", [&manager] { return ByteCount::string(manager.storageBytes()); }),
                          Value("Device", device.recommendedDeviceLabel()),
                          Value("Available RAM", ByteCount::string(device.availableMemoryBytes()))}),
                 Section("", {Label(warning).style("warning")}).visible([warning] { return !warning().empty(); }),
                 Section("llama.cpp", {Value("Linked in this build", "Yes — this device")},
                         "Download a Q4 GGUF below. Weights stay on this device and are never part of the program's "
                         "package."),
                 Section("Catalog", {Content(mapped(ModelCatalog::offeredItems(), [&env](const CatalogModel& model) {
                             return CatalogRow(env, model);
                         }))})});
}

} // namespace Harnwick
