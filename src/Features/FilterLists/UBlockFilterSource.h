#pragma once

#include "Features/FilterRules/FilterCompiler.h"
#include "Platform/Base/Date.h"

/// The catalog of the filter lists that can be downloaded.
namespace Harnwick::UBlockFilterSource {

inline constexpr const char* host = "ublockorigin.github.io";
inline constexpr const char* hostingService = "GitHub";
inline constexpr std::size_t maximumBytes = 6'000'000;

inline constexpr const char* homepage = "https://github.com/uBlockOrigin/uAssets";
inline constexpr const char* easyListHomepage = "https://easylist.to/";
inline constexpr const char* easyListCookieHomepage = "https://github.com/easylist/easylist";

struct List {
    std::string id;
    /// On the server.
    std::string path;
    std::string title;
    std::string detail;
    /// One of the first lines of the genuine list begins with this.
    std::string titlePrefix = "! Title: uBlock";
    FilterCompiler::NetworkGroup group = FilterCompiler::NetworkGroup::ads;
    Duration refresh = std::chrono::days(4);
    std::size_t minimumLines = 200;
    /// A visible list is on until the user says otherwise. A hidden one is active with the list that it `follows`, or
    /// else with any.
    bool userVisible = true;
    std::optional<std::string> follows;

    /// The name under which its text is stored.
    std::string file() const { return path.substr(path.rfind('/') + 1); }
    URL url() const;

    /// Whether `text` is this list, whole, rather than an error page or a stump.
    bool accepts(std::string_view text) const;
};

/// Lists that are switched, updated and compiled together.
struct Family {
    /// For the user.
    std::string label;
    /// Of its user defaults.
    std::string keyPrefix;
    std::string directoryName;
    std::vector<List> lists;
};

Family siteFixes();
Family cookieNotices();

/// A line break at the very end opens no further line.
std::size_t lineCount(std::string_view text);

} // namespace Harnwick::UBlockFilterSource
