#pragma once

#include "Platform/Async/Task.h"
#include "Platform/Storage/File.h"
#include "Platform/URL/URL.h"

/// What the desktop does for us: the clipboard, file choosers, other programs and notices.
namespace Harnwick::UI::Desktop {

void copyText(const std::string& text);
/// As a link and as text. After `lifetime` the clipboard is emptied, if it still holds this link.
void copyLink(const URL&, Duration lifetime = 300s);

/// None when the user cancels.
Task<std::optional<Path>> chooseFileToSave(std::string suggestedName);
/// Files of one kind, known by their content type or their extension.
struct FileType {
    std::string name;
    std::string contentType;
    std::string extension;
};

/// One existing file, of any type or of `type`, under the chooser's `title`, starting in the download folder; none
/// when the user cancels.
Task<std::optional<Path>> chooseFileToOpen(std::string title, std::optional<FileType> type = std::nullopt);

/// One folder, under the chooser's `title`; none when the user cancels.
Task<std::optional<Path>> chooseFolder(std::string title);

/// Hands an address to the program that is registered for its scheme. A file is only shown in its folder, so
/// that nothing can be made to run.
void openExternally(const URL&);
void showInFolder(const Path&);
/// Opens a file in the desktop's viewer for its type, unless that type can run; such a file is shown in its folder.
void openFile(const Path&);

/// A later notice with the same `id` replaces this one.
void notify(const std::string& id, const std::string& title, const std::string& body);

} // namespace Harnwick::UI::Desktop
