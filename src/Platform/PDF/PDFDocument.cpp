#include "Platform/PDF/PDFDocument.h"

#include "Platform/GLib/GRef.h"

#include <poppler.h>

#include <algorithm>
#include <span>
#include <string_view>

namespace Harnwick {
namespace {

PopplerDocument* asDocument(const std::shared_ptr<void>& document) {
    return static_cast<PopplerDocument*>(document.get());
}

/// The page's text with a line feed where the next character stands on another line than the one before it, or far
/// to its right on the same one, and the text has no line break there: the library reads two columns whose lines
/// share a baseline as one line ("3 Fares4 Safety"), and runs a column's last line into the next column's first.
/// Right-to-left and vertical lines stay whole.
std::string withColumnsApart(const char* text, std::span<const PopplerRectangle> boxes) {
    // Words are set apart by a third of the font's height or so, and a column from the next by more than one height.
    constexpr double widestGapInLine = 1.5;
    std::string result;
    const PopplerRectangle* last = nullptr;
    bool isBreak = false;
    std::string spaces;
    std::size_t index = 0;
    for (const char* at = text; *at; at = g_utf8_next_char(at), ++index) {
        const auto* next = g_utf8_next_char(at);
        const std::string_view character(at, static_cast<std::size_t>(next - at));
        const auto codePoint = g_utf8_get_char(at);
        if (g_unichar_isspace(codePoint)) {
            isBreak = isBreak || codePoint == '\n' || codePoint == '\r';
            spaces.append(character);
            continue;
        }
        const auto& box = boxes[index];
        if (last && !isBreak) {
            const auto height = std::max({box.y2 - box.y1, last->y2 - last->y1, 1.0});
            const bool isSameLine = std::min(box.y2, last->y2) > std::max(box.y1, last->y1);
            // Characters of a vertical line stand one below the other.
            const bool isSameColumn = std::min(box.x2, last->x2) > std::max(box.x1, last->x1);
            const bool isFarRight = isSameLine && box.x1 - last->x2 > widestGapInLine * height;
            if ((!isSameLine && !isSameColumn) || isFarRight)
                spaces = "\n";
        }
        result += spaces;
        result.append(character);
        spaces.clear();
        isBreak = false;
        last = &box;
    }
    return result + spaces;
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
    PopplerRectangle* boxes = nullptr;
    guint boxCount = 0;
    const bool hasLayout = poppler_page_get_text_layout(page.get(), &boxes, &boxCount);
    const Handle<PopplerRectangle, g_free> ownedBoxes{boxes};
    const auto characters = g_utf8_strlen(text.get(), -1);
    if (!hasLayout || characters < 0 || boxCount != static_cast<guint>(characters))
        return std::string(text.get());
    return withColumnsApart(text.get(), std::span(boxes, boxCount));
}

} // namespace Harnwick
