#pragma once

#include "Features/Downloads/DownloadManager.h"
#include "Platform/Web/WebView.h"

namespace Harnwick {

/// Prints a page, or saves it as a PDF among the downloads.
class PrintPDFService {
public:
    explicit PrintPDFService(DownloadManager& downloads) : downloads_(downloads) {}

    /// Shows the desktop's print dialog; returns at once.
    static void print(WebView&);
    /// The whole page, paginated. Throws what the engine or the file system threw, and then saves nothing.
    Task<Path> exportPDF(WebView&, std::string title, std::optional<URL> source);

    /// "/" and "\\" become "-", at most 40 characters of what shows, without leading dots; "Page" when nothing is
    /// left. The file name is then made as a download's is.
    static std::string filename(std::string_view title);

private:
    DownloadManager& downloads_;
};

} // namespace Harnwick
