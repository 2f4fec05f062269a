#include "Features/Downloads/PrintPDFService.h"

#include "Features/Downloads/DownloadFileName.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

void PrintPDFService::print(WebView& view) {
    const auto title = view.title();
    view.showPrintDialog(title.empty() ? "Page" : title);
}

Task<Path> PrintPDFService::exportPDF(WebView& view, std::string title, std::optional<URL> source) {
    const auto pdf = co_await view.createPDF();
    co_return downloads_.saveData(asStringView(pdf), filename(title), std::move(source), "application/pdf");
}

std::string PrintPDFService::filename(std::string_view title) {
    auto name = DownloadFileName::printable(Text::replaceAll(Text::replaceAll(title, "/", "-"), "\\", "-"));
    // A title is no reason to hide the file: a name that starts with a dot is hidden in the folder.
    while (name.starts_with('.'))
        name = DownloadFileName::printable(std::string_view(name).substr(1));
    name = DownloadFileName::printable(Text::prefix(name, 40));
    return (name.empty() ? std::string("Page") : name) + ".pdf";
}

} // namespace Harnwick
