#pragma once

#include "Features/Privacy/HTMLContentFetcher.h"
#include "Platform/Async/Task.h"
#include "Platform/URL/URL.h"

#include <functional>
#include <string>

namespace Harnwick {

/// How research and fact checks read the web. Tests put pages of their own in its place.
struct WebReading {
    /// A results page of the search engine.
    std::function<Task<std::string>(URL)> fetchResults;
    /// Whether a result may be read at all: only when its host stands for public addresses.
    std::function<Task<bool>(URL)> isReadable;
    /// A result page, whose redirects are followed only to public addresses, with the address it came from.
    std::function<Task<HTMLContentFetcher::FetchedPage>(URL)> fetchPage;

    /// Through the private session, without cookies.
    static WebReading standard();
};

} // namespace Harnwick
