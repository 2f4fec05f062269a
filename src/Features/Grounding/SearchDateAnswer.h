#pragma once

#include "Features/Grounding/GroundedSearchAnswer.h"

#include <chrono>

/// Answers "when" from the times that search snippets state, without a model. Nothing is inferred: a time counts
/// only with a known zone, a certain year and a real date.
namespace Harnwick::SearchDateAnswer {

using Instant = std::chrono::sys_time<std::chrono::minutes>;

struct Stamp {
    Instant instant;
    /// As the snippet writes it.
    std::string original;
    int year = 0;
    /// From 1, in the stamp's own zone.
    unsigned month = 0;
};

/// The title only helps to settle the year.
std::vector<Stamp> stamps(std::string_view snippet, std::string_view title);

/// The stamps of the results that are about the page's query, grouped by instant.
std::optional<GroundedSearchAnswer::Answer> answer(std::string_view request, const PageContent&);

} // namespace Harnwick::SearchDateAnswer
