#pragma once

#include <string>
#include <vector>

namespace Harnwick {

/// A page's heading: the first line of the page that says what stands on it.
struct PDFHeading {
    /// From 1.
    int page = 0;
    std::string text;

    bool operator==(const PDFHeading&) const = default;
};

/// The text of one PDF file, as the PDF screen shows it and the assistant and the library index read it.
struct PDFDocumentSummary {
    /// The file's name, with its extension.
    std::string filename;
    int pageCount = 0;
    /// Every page's text followed by a line feed, in page order, cut to its first 80,000 characters.
    std::string text;
    /// At most 40, in page order, at most one a page.
    std::vector<PDFHeading> headings;

    bool operator==(const PDFDocumentSummary&) const = default;
};

} // namespace Harnwick
