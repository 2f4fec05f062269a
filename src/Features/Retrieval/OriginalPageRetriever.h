#pragma once

#include "Core/Page/PageContent.h"
#include "Platform/Async/Task.h"

#include <functional>
#include <stdexcept>

namespace Harnwick {

class NetworkTransparencyLog;
class PrivacyStats;
class SettingsStore;

/// Fetches the pages behind the best search results, so that an answer can cite more than their snippets.
class OriginalPageRetriever {
public:
    /// Why `download` refused. Callers choose their own words for it.
    class Failure : public std::runtime_error {
    public:
        enum class Kind { status, destination, contentType, size, encoding };

        explicit Failure(Kind kind, int status = 0)
            : std::runtime_error("The page couldn’t be retrieved."), kind(kind), status(status) {}

        Kind kind;
        int status;
    };

    struct Result {
        /// Those that have evidence in them, each once, marked as original pages.
        std::vector<PageContent> pages;
        /// How many could not be fetched or had nothing to cite.
        std::size_t failed = 0;
    };

    using Loader = std::function<Task<PageContent>(URL)>;
    /// Judges an address before its request is sent, and throws to refuse it.
    using AddressCheck = std::function<void(const URL&)>;

    OriginalPageRetriever(const SettingsStore&, PrivacyStats&, NetworkTransparencyLog&, Loader load = download);

    /// Up to three rows of a result page that are about the question and safe to fetch, with cleaned addresses.
    std::vector<PageSearchResult> candidates(const PageContent& resultPage, std::string_view question) const;

    /// Fetches the candidates one after another. One that fails is only counted.
    Task<Result> retrieve(PageContent resultPage, std::string question, bool isPrivate) const;

    /// Fetches and reads one public HTML page, within tight limits. The caller records it in the network log.
    /// Throws `Failure`, `HTTPError`, or what `OriginalHTMLReader` throws.
    static Task<PageContent> download(URL);
    /// The same, asking `check` about the address and about each redirect's target before its request goes out. What
    /// `check` throws ends the download.
    static Task<PageContent> downloadChecking(URL, AddressCheck check);

private:
    const SettingsStore& settings_;
    PrivacyStats& stats_;
    NetworkTransparencyLog& networkLog_;
    Loader load_;
};

} // namespace Harnwick
