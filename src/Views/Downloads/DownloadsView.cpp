#include "Views/Downloads/DownloadsView.h"

#include "Platform/UI/UI.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

Task<> saveCopy(Path file) {
    const auto destination = co_await Desktop::chooseFileToSave(file.filename().string());
    if (!destination || *destination == file)
        co_return;
    std::error_code error;
    // The chooser has asked before replacing a file.
    std::filesystem::copy_file(file, *destination, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        showToast(fmt::format("Could not save {}: {}", file.filename().string(), error.message()));
}

View Actions(const DownloadRecord& record, const std::shared_ptr<TaskScope>& tasks) {
    const Path file = record.localPath;
    const auto preview = Button("Preview", Symbol("doc.text.magnifyingglass"), [file] { Desktop::openFile(file); });
    const auto share = Button("Share or Save", Symbol("square.and.arrow.up"), [file, tasks = std::weak_ptr(tasks)] {
        if (const auto scope = tasks.lock())
            scope->spawn(saveCopy(file));
    });
    return HStack(8, {preview.style("flat").spokenAs("Preview " + record.filename),
                      share.style("flat").spokenAs("Share or save " + record.filename)});
}

View DownloadRow(DownloadManager& downloads, const DownloadRecord& record, const std::shared_ptr<TaskScope>& tasks) {
    Children parts = {Label(record.filename, {.lines = 1}), Footnote(std::string(rawValue(record.status)))};
    if (record.progress > 0 && record.progress < 1)
        parts.push_back(ProgressBar(record.progress));
    if (record.status == DownloadStatus::completed)
        parts.push_back(Actions(record, tasks).visible([&downloads, record] { return downloads.isOnDisk(record); }));
    return VStack(8, std::move(parts)).align(Align::start).margin(10, 12);
}

} // namespace

View DownloadsView(DownloadManager& downloads) {
    const auto tasks = makeTasks();
    const auto list = List(
        "Downloads", [&downloads] { return downloads.items(); },
        [&downloads, tasks](const DownloadRecord& record) { return DownloadRow(downloads, record, tasks); });
    const auto empty =
        EmptyState(Symbol("arrow.down.circle"), "No Downloads", "Downloaded files and exported PDFs appear here.")
            .visible([&downloads] { return downloads.items().empty(); });
    return Overlay(list.visible([&downloads] { return !downloads.items().empty(); }), {empty})
        .expand()
        .title("Downloads")
        .toolbar({DoneButton()}, {})
        .onAppear([&downloads] { downloads.refresh(); })
        .keep(tasks);
}

View presentingDownloads(DownloadManager& downloads, Binding<bool> isShown, const View& view) {
    const Binding<bool> asks([&downloads] { return downloads.pendingPrivateConfirmation().has_value(); },
                             [&downloads](bool shown) {
                                 if (!shown)
                                     downloads.cancelPrivateDownload();
                             });
    const auto question = [&downloads] {
        return Alert{"Download from a private tab?",
                     fmt::format("“{}” will be saved in your downloads folder, where it stays after private browsing "
                                 "ends. Where it came from is not recorded.",
                                 downloads.pendingPrivateConfirmation()->filename),
                     {{.title = "Cancel", .role = AlertButton::Role::cancel},
                      {.title = "Download",
                       .action = [&downloads] { downloads.confirmPrivateDownload(); },
                       .role = AlertButton::Role::suggested}}};
    };
    return view.sheet(std::move(isShown), [&downloads] { return DownloadsView(downloads); }, {520, 560})
        .alert(asks, question);
}

} // namespace Harnwick
