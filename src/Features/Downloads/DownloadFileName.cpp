#include "Features/Downloads/DownloadFileName.h"

#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::DownloadFileName {
namespace {

/// Room for "-" and a number of up to ten digits.
constexpr std::size_t numberRoom = 11;
constexpr std::size_t mostExtensionBytes = 32;

/// The start of the last extension, if the name has one. A leading dot marks a hidden file, not an extension.
std::optional<std::size_t> extensionStart(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return std::nullopt;
    return dot;
}

/// At most `bytes` bytes, cut between characters.
std::string_view cut(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    std::string_view kept;
    for (const auto character : Text::characters(text)) {
        const auto end = static_cast<std::size_t>(character.data() + character.size() - text.data());
        if (end > bytes)
            break;
        kept = text.substr(0, end);
    }
    return kept;
}

} // namespace

std::string printable(std::string_view text) {
    std::string name;
    // A NUL is a control character, which repairing would make a visible one.
    const auto repaired = Text::repaired(Text::replaceAll(text, std::string_view("\0", 1), ""));
    std::size_t offset = 0;
    while (offset < repaired.size()) {
        const auto codePoint = Text::nextCodePoint(repaired, offset);
        if (!Text::isControl(codePoint))
            Text::append(name, codePoint);
    }
    return std::string(Text::trim(name));
}

std::string base(std::string_view suggested) {
    // A NUL ends the name for the file system; what follows it must not pass unseen.
    suggested = suggested.substr(0, suggested.find('\0'));
    const auto slash = suggested.find_last_of('/');
    if (slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);

    auto name = printable(suggested);
    if (name.empty() || name == "." || name == "..")
        return "download";

    const auto limit = mostBytes - numberRoom;
    if (name.size() <= limit)
        return name;
    const auto dot = extensionStart(name);
    const auto extension = dot && name.size() - *dot <= mostExtensionBytes ? name.substr(*dot) : std::string();
    return std::string(cut(std::string_view(name).substr(0, dot.value_or(name.size())), limit - extension.size())) +
           extension;
}

std::string numbered(std::string_view base, unsigned number) {
    const auto dot = extensionStart(base);
    const auto stem = base.substr(0, dot.value_or(base.size()));
    const auto extension = dot ? base.substr(*dot) : std::string_view();
    return fmt::format("{}-{}{}", stem, number, extension);
}

} // namespace Harnwick::DownloadFileName
