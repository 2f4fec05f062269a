#pragma once

#include "Platform/URL/URL.h"

/// The address that marks a tab as showing the browser's own results page: "veltrose://search?q=…".
namespace Harnwick::VeltroseSearchURL {

inline constexpr std::string_view scheme = "veltrose";
inline constexpr std::string_view host = "search";
/// The built-in engine's id in `SearchCatalog`.
inline constexpr std::string_view engineID = "veltrose";

/// None for input that must not be searched.
std::optional<URL> make(std::string_view query);

bool isSearch(const URL&);

/// None for any other address; empty for a results address without a query.
std::optional<std::string> query(const URL&);

} // namespace Harnwick::VeltroseSearchURL
