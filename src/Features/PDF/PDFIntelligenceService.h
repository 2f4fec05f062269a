#pragma once

#include "Core/Page/PageContent.h"
#include "Features/PDF/PDFDocumentSummary.h"
#include "Platform/Async/Task.h"

#include <filesystem>
#include <functional>
#include <stop_token>

namespace Harnwick {

/// Reads the text of a PDF file on this device, finds a passage in it, and hands it to the assistant as a page.
/// Nothing is sent anywhere and nothing is kept.
class PDFIntelligenceService {
public:
    // In characters.
    static constexpr std::size_t longestText = 80'000;
    static constexpr std::size_t longestHeading = 79;
    static constexpr std::size_t excerptBefore = 120;
    static constexpr std::size_t excerptAfter = 400;

    static constexpr std::size_t mostHeadings = 40;

    /// Reads every page of the file on the calling thread. Throws `HarnwickError::fileUnsupported` with the file's
    /// name when it cannot be read as a PDF: damaged, locked with a password, or not a PDF at all.
    PDFDocumentSummary extract(const std::filesystem::path&) const;
    /// The same on a worker thread. A document is read by one thread, and its reading stops with the task.
    Task<PDFDocumentSummary> read(std::filesystem::path) const;
    /// The text alone, as the library index reads a downloaded file: empty when no page has any, as in a scan.
    Task<std::string> readText(std::filesystem::path) const;

    /// The passage around the first place where the text holds `section` in any letter case, from the first whole
    /// word of the 120 characters before it to the last whole word of the 400 after it; or else a sentence that says
    /// why there is none.
    std::string find(std::string_view section, const PDFDocumentSummary&) const;

    /// The document as a page that the assistant reads.
    PageContent pageContent(const PDFDocumentSummary&) const;

    /// What `extract` makes of a document's pages, from the text of each as the library reads it: none for a page
    /// that holds no text.
    static PDFDocumentSummary summarize(std::string filename, int pageCount,
                                        const std::function<std::optional<std::string>(int)>& pageText,
                                        const std::stop_token& = {});

private:
    static PDFDocumentSummary summarize(const std::filesystem::path&, const std::stop_token&);
};

} // namespace Harnwick
