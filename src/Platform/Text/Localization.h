#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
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
/// The form of a text that holds a count which agrees with `count` in the current locale's language, by the rule of
/// its catalog; the English forms where that language has none.
std::string text(std::string_view singular, std::string_view plural, std::uint64_t count);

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

/// A text that holds a count, in the English singular and plural: its catalogs give each language as many forms as
/// that language has, and the count picks one. `tr(Plural{"{} tab", "{} tabs", count}, count)`.
struct Plural {
    std::string_view singular;
    std::string_view plural;
    std::int64_t count;
};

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

/// The form of `forms` that agrees with its count, with its places filled: `tr(Plural{"Removed {} cookie for {}.",
/// "Removed {} cookies for {}.", count}, count, host)`.
template <typename... Values>
std::string tr(Plural forms, const Values&... values) {
    const auto count = static_cast<std::uint64_t>(std::max<std::int64_t>(forms.count, 0));
    const auto english = count == 1 ? forms.singular : forms.plural;
    try {
        return fmt::format(fmt::runtime(Localization::text(forms.singular, forms.plural, count)), values...);
    } catch (const fmt::format_error&) {
        return fmt::format(fmt::runtime(english), values...);
    }
}

} // namespace Harnwick
