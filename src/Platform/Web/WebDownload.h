#pragma once

#include "Platform/Async/Task.h"
#include "Platform/URL/URL.h"

#include <filesystem>
#include <memory>

struct _WebKitDownload;

namespace Harnwick {

/// A file that the engine is fetching, independent of the view that started it. Destroying it cancels it.
class WebDownload {
public:
    struct Offer {
        std::optional<URL> url;
        /// Chosen by the server or the page.
        std::string suggestedFilename;
        std::string mimeType;
        std::optional<std::int64_t> expectedLength;
    };

    explicit WebDownload(_WebKitDownload*);
    WebDownload(WebDownload&&) noexcept;
    ~WebDownload();

    /// Waits for the server's answer; the download then rests until it is saved. Throws `LoadError`.
    Task<Offer> offer();
    /// Ends when the file is complete. Never replaces a file, and leaves none behind when it throws `LoadError`.
    Task<> saveTo(std::filesystem::path);

    /// Where the engine keeps the bytes of a download to `destination` until it ends. Beside it, the destination
    /// itself is an empty file that holds the name; a download cut off with its process leaves both.
    static std::filesystem::path partFile(const std::filesystem::path& destination);

private:
    struct State;

    std::unique_ptr<State> state_;
};

} // namespace Harnwick
