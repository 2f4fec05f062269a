#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// What one device publishes in the sync folder: its saved bookmarks and notes, and nothing else of the library.
struct SyncLibrary {
    struct Link {
        std::string url;
        std::string title;
        std::vector<std::string> tags;

        bool operator==(const Link&) const = default;
    };

    /// An absent text is not the empty one.
    struct Memo {
        std::string title;
        std::string markdown;
        std::optional<std::string> sourceURL;
        std::optional<std::string> sourceTitle;
        std::optional<std::string> quote;

        bool operator==(const Memo&) const = default;
    };

    static constexpr int currentVersion = 1;
    static constexpr std::size_t maximumBookmarks = 50'000;
    static constexpr std::size_t maximumNotes = 10'000;

    int version = currentVersion;
    std::vector<Link> bookmarks;
    std::vector<Memo> notes;

    /// Throws `HarnwickError::unusableFile` at the first element that breaks the limits or has an address that
    /// is no web address.
    void validate() const;

    /// Compact, with the keys in the order of the fields and absent texts left out.
    std::string encoded() const;
    /// Checks the shape only; unknown keys are passed over, and null reads as absent. Throws a sentence. Beyond one
    /// more than `validate` allows, bookmarks and notes are checked but not kept, as the library is invalid by then.
    static SyncLibrary decode(std::string_view json);
    /// The same for a text that comes in pieces from `more`, an empty one at its end, and holds at most `lengthBound`
    /// bytes: only the library is held, never the whole text. What `more` throws passes through.
    static SyncLibrary decode(const std::function<std::string_view()>& more, std::size_t lengthBound);
};

/// How the sync folder's files are named: the prefix and the extension are case-sensitive, and what stands between
/// them is not checked.
namespace SyncFileName {

inline constexpr std::string_view prefix = "Veltrose-Library-";
inline constexpr std::string_view extension = "veltrosesync";

std::string of(std::string_view deviceID);
bool matches(std::string_view name);

} // namespace SyncFileName

} // namespace Harnwick
