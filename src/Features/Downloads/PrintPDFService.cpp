#include "Features/Downloads/PrintPDFService.h"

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
    const auto name = Text::replaceAll(title, "/", "-");
    return (name.empty() ? std::string("Page") : std::string(Text::prefix(name, 40))) + ".pdf";
}

} // namespace Harnwick
