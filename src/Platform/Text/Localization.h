#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <string_view>

/// The texts that the program shows, in the language of the user's desktop. A key is the English text itself, such
/// as "New Tab", or a stable id such as "assistant.send" where a text needs a name of its own; the message catalogs
/// give each key its text in a language, and the English one gives the ids theirs.
namespace Harnwick::Localization {

/// The program's text domain.
inline constexpr std::string_view domain = "harnwick";

/// Looks for the catalogs in `folder`, as <folder>/es/LC_MESSAGES/harnwick.mo. Call it before the first text.
void bindCatalogs(const std::filesystem::path& folder);
/// A catalog for `language` (a code such as "es") is there to read.
bool hasCatalog(std::string_view language);

/// The text of `key` in the current locale's language; the key itself when that language has none.
std::string text(std::string_view key);
/// The same for a key that means something else elsewhere, told apart by `context`: "Bookmark" the command, and
/// "Bookmark" where a suggestion comes from.
std::string text(std::string_view context, std::string_view key);

} // namespace Harnwick::Localization

namespace Harnwick {

/// What a screen shows for `key`: `tr("New Tab")`.
inline std::string tr(std::string_view key) {
    return Localization::text(key);
}

/// Where the same English text is two things, such as `tr(Context{"command"}, "Bookmark")`.
struct Context {
    std::string_view name;
};

inline std::string tr(Context context, std::string_view key) {
    return Localization::text(context.name, key);
}

/// The same for a key with places for values, filled in order: `tr("Source {} — {}", number, title)`. A translation
/// whose places do not fit falls back to the key.
template <typename... Values>
    requires(sizeof...(Values) > 0)
std::string tr(std::string_view key, const Values&... values) {
    try {
        return fmt::format(fmt::runtime(Localization::text(key)), values...);
    } catch (const fmt::format_error&) {
        return fmt::format(fmt::runtime(key), values...);
    }
}

} // namespace Harnwick
