#pragma once

#include "Core/Page/PageContent.h"
#include "Platform/Base/UUID.h"

namespace Harnwick {

/// A product as one page shows it.
struct ProductRecord {
    UUID id = UUID::generate();
    /// The page's first heading, or its title; never empty, at most 80 characters.
    std::string name;
    /// The first price, as written on the page.
    std::optional<std::string> price;
    /// The page's host, or its title without one.
    std::optional<std::string> manufacturer;
    URL sourceURL;

    bool operator==(const ProductRecord&) const = default;
};

/// Lays the products of open pages side by side, from what the pages show. Nothing leaves this computer.
class ProductCompareService {
public:
    static constexpr std::size_t nameCharacters = 80;
    static constexpr auto tooFew = "Open at least two product pages.";

    /// The first "$", "€" or "£" followed by a number, such as "$1,299.99" or "€ 49"; a sign after the number or a
    /// currency code is no price.
    static std::optional<std::string> firstPrice(std::string_view text);

    /// One record a page that has a name, in the order of the pages.
    std::vector<ProductRecord> extract(const std::vector<PageContent>& pages) const;

    /// A Markdown table of the records, cells as written; or the notice that there are too few.
    std::string differences(const std::vector<ProductRecord>& records) const;
};

} // namespace Harnwick
