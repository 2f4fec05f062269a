#pragma once

#include <string>
#include <vector>

namespace Harnwick {

/// The text of one PDF file, as the PDF screen shows it and the assistant and the library index read it.
struct PDFDocumentSummary {
    /// The file's name, with its extension.
    std::string filename;
    int pageCount = 0;
    /// Every page's text followed by a line feed, in page order, cut to its first 80,000 characters.
    std::string text;
    /// At most 40, in page order, such as "p3: Introduction": the first line of each page that has a short one.
    std::vector<std::string> headings;

    bool operator==(const PDFDocumentSummary&) const = default;
};

} // namespace Harnwick
