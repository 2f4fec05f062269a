#pragma once

#include "Platform/Storage/File.h"

#include <memory>
#include <optional>
#include <string>

namespace Harnwick {

/// A PDF file opened for reading its text. A document serves one thread at a time; several documents may be read on
/// several threads at once.
class PDFDocument {
public:
    /// None when the file is missing, is no PDF, is damaged, or is locked with a password.
    static std::optional<PDFDocument> open(const Path&);

    int pageCount() const;
    /// The plain text of the page at `index`, from 0, with a line feed between lines; none for a page that is missing
    /// or holds no text. Text that stands apart on the page, as two columns do, is on lines of its own, also where the
    /// columns' lines share a baseline.
    std::optional<std::string> pageText(int index) const;

private:
    explicit PDFDocument(std::shared_ptr<void> document) : document_(std::move(document)) {}

    /// The library's own document, which is no business of the callers.
    std::shared_ptr<void> document_;
};

} // namespace Harnwick
