#include "Core/Security/HandedAddress.h"

#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>
#include <unistd.h>

#include <system_error>

namespace Harnwick {
namespace {

/// Long enough for a deep path, short enough for one banner.
constexpr std::size_t longestShown = 200;

/// As a person may read it: cut short, and with what a label would hide escaped.
std::string shown(std::string_view text) {
    const auto start = Text::prefix(text, longestShown);
    return Text::withHiddenInTextEscaped(start.size() < text.size() ? std::string(start) + "…" : std::string(start));
}

HandedAddress refused(std::string_view what, std::string_view why) {
    return {.refusal = tr("Harnwick can’t open “{}”: {}", shown(what), why)};
}

HandedAddress file(const std::filesystem::path& path, std::string_view given) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return refused(given, tr("there is no such file."));
    if (std::filesystem::is_directory(status))
        return refused(given, tr("it is a folder, not a page."));
    if (error || !std::filesystem::is_regular_file(status))
        return refused(given, tr("it is no file that a page can be read from."));
    if (::access(path.c_str(), R_OK) != 0)
        return refused(given, tr("you may not read it."));
    // Links followed, so that what the tab may read is the file itself.
    const auto resolved = std::filesystem::canonical(path, error);
    return {.url = URL::fromFilePath(error ? path : resolved)};
}

} // namespace

std::string HandedAddress::refusedNavigation(const URL& url) {
    const auto path = url.filePath();
    if (!path || !path->is_absolute())
        return refused(url.forDisplay(), "it names a file of another computer.").refusal;
    // A folder's address ends in a slash, which its path as the person knows it does not.
    const auto shownPath = (path->has_filename() ? *path : path->parent_path()).string();
    std::error_code error;
    const auto status = std::filesystem::status(*path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return refused(shownPath, "there is no such file.").refusal;
    if (std::filesystem::is_directory(status))
        return refused(shownPath, "it is a folder, not a page.").refusal;
    return refused(shownPath, "a page may open only your downloads and the files that you hand to Harnwick "
                              "yourself. Open this one with Harnwick from your file manager or the command line.")
        .refusal;
}

HandedAddress HandedAddress::read(std::string_view argument, const std::filesystem::path& folder) {
    const auto path = [&] { return (folder / std::filesystem::path(argument)).lexically_normal(); };
    const auto url = argument.starts_with('/') ? std::nullopt : URL::parse(argument);
    if (!url)
        return file(path(), path().string());
    if (url->isWeb() || url->scheme() == "harnwick")
        return {.url = url};
    if (url->isFile()) {
        if (const auto local = url->filePath(); local && local->is_absolute())
            return file(*local, local->string());
        return refused(url->forDisplay(), tr("it names a file of another computer."));
    }
    // A file of this folder whose name holds a colon, such as "notes:draft.html".
    std::error_code error;
    if (std::filesystem::exists(path(), error))
        return file(path(), path().string());
    return refused(url->forDisplay(), tr("it is an address of “{}:”, and Harnwick opens web pages and the files of "
                                         "this computer only.",
                                         shown(url->scheme())));
}

} // namespace Harnwick
