#include "Platform/PDF/PDFDocument.h"

#include "Platform/GLib/GRef.h"

#include <poppler.h>

namespace Harnwick {
namespace {

PopplerDocument* asDocument(const std::shared_ptr<void>& document) {
    return static_cast<PopplerDocument*>(document.get());
}

} // namespace

std::optional<PDFDocument> PDFDocument::open(const Path& path) {
    const auto file = adopt(g_file_new_for_path(path.c_str()));
    GError* error = nullptr;
    auto* document = poppler_document_new_from_gfile(file.get(), nullptr, nullptr, &error);
    // What went wrong is of no use to the caller: the file cannot be read as a PDF, whatever the cause.
    g_clear_error(&error);
    if (!document)
        return std::nullopt;
    return PDFDocument(std::shared_ptr<void>(document, g_object_unref));
}

int PDFDocument::pageCount() const {
    return poppler_document_get_n_pages(asDocument(document_));
}

std::optional<std::string> PDFDocument::pageText(int index) const {
    const auto page = adopt(poppler_document_get_page(asDocument(document_), index));
    if (!page)
        return std::nullopt;
    const Handle<char, g_free> text{poppler_page_get_text(page.get())};
    if (!text || !*text.get())
        return std::nullopt;
    return std::string(text.get());
}

} // namespace Harnwick
