#pragma once

#include "Core/Page/PageContent.h"

/// Answers about a page of search results. The model only picks results by number; the answer is copied from
/// their snippets, so that no sentence and no link in it can be invented.
namespace Harnwick::GroundedSearchAnswer {

struct Answer {
    std::string text;
    /// The results that it rests on.
    std::vector<URL> urls;
};

/// The model runtime knows such a request by this text at its start.
std::string_view instruction();

/// None when the reply is malformed, picks nothing, or picks anything that is not on the page.
std::optional<Answer> parse(std::string_view reply, const PageContent&);

} // namespace Harnwick::GroundedSearchAnswer
