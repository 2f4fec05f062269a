#pragma once

#include "Features/Downloads/DownloadManager.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// The window's downloads, newest first, with their state; a finished file that is still there can be opened or
/// saved elsewhere. It changes no record.
UI::View DownloadsView(DownloadManager& downloads);

/// `view` with the downloads over it while `isShown`, and the question that a private tab's download waits for.
UI::View presentingDownloads(DownloadManager& downloads, Binding<bool> isShown, const UI::View& view);

} // namespace Harnwick
