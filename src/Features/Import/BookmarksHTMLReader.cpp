#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/Reading.h"
#include "Platform/Text/Text.h"

#include <array>
#include <charconv>

namespace Harnwick::BrowserDataImport {

namespace {

constexpr auto rootFolderNames = std::to_array<std::string_view>({
    "bookmarks bar",
    "bookmarks toolbar",
    "bookmarks menu",
    "other bookmarks",
    "mobile bookmarks",
    "favorites",
    "favourites",
    "favorites bar",
    "favourites bar",
    "bookmarks",
});

bool isTagSpace(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

bool isASCIISpace(char character) {
    return isTagSpace(character) || character == '\f' || character == '\v';
}

char lowered(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

/// Finds a closing tag, ignoring case, and remembers what it found. A search from a later place finds the same
/// tag or, once none is left, none at once, so that unclosed tags cost a single pass in all.
class ClosingTag {
public:
    explicit ClosingTag(std::string_view lowercaseTag) : tag_(lowercaseTag) {}

    std::optional<std::size_t> find(std::string_view text, std::size_t from) {
        if (from >= exhaustedFrom_)
            return std::nullopt;
        if (found_ && *found_ >= from)
            return found_;
        for (std::size_t at = text.find('<', from); at != text.npos; at = text.find('<', at + 1)) {
            if (text.size() - at >= tag_.size() && matches(text.substr(at, tag_.size()))) {
                found_ = at;
                return found_;
            }
        }
        exhaustedFrom_ = from;
        return std::nullopt;
    }

    std::size_t length() const { return tag_.size(); }

private:
    bool matches(std::string_view candidate) const {
        for (std::size_t index = 0; index < tag_.size(); ++index) {
            if (lowered(candidate[index]) != tag_[index])
                return false;
        }
        return true;
    }

    std::string_view tag_;
    std::optional<std::size_t> found_;
    std::size_t exhaustedFrom_ = std::string_view::npos;
};

struct Level {
    /// Named or not, the path of the named levels down to this one.
    FolderPath path;
    bool isNamed = false;
};

/// What the text of the last heading asks of the next list.
struct PendingHeading {
    bool isSet = false;
    std::optional<std::string> name;
};

std::optional<char32_t> numericReference(std::string_view digits, int base) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return std::nullopt;
    return static_cast<char32_t>(value);
}

std::optional<std::string> namedReference(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> names{{
        {"amp", "&"},
        {"lt", "<"},
        {"gt", ">"},
        {"quot", "\""},
        {"apos", "'"},
        {"nbsp", " "},
    }};
    const auto lower = Text::lowercasedASCII(name);
    for (const auto& [entity, replacement] : names) {
        if (lower == entity)
            return std::string(replacement);
    }
    std::optional<char32_t> codePoint;
    if (name.starts_with("#x") || name.starts_with("#X"))
        codePoint = numericReference(name.substr(2), 16);
    if (!codePoint && name.starts_with('#'))
        codePoint = numericReference(name.substr(1), 10);
    if (!codePoint)
        return std::nullopt;
    std::string character;
    Text::append(character, *codePoint);
    return character;
}

bool isNameStart(char character) {
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') || character == '_' ||
           character == ':';
}

bool isNameCharacter(char character) {
    return isNameStart(character) || (character >= '0' && character <= '9') || character == '.' || character == '-';
}

} // namespace

std::string decodeEntities(std::string_view text) {
    if (!Text::contains(text, "&"))
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto ampersand = text.find('&', at);
        result.append(text.substr(at, ampersand - at));
        if (ampersand == text.npos)
            break;
        // The "&" and the 11 characters after it; every character of a reference that decodes is ASCII.
        std::optional<std::size_t> semicolon;
        for (std::size_t offset = ampersand + 1, characters = 1; offset < text.size() && characters < 12;
             ++characters) {
            if (text[offset] == ';') {
                semicolon = offset;
                break;
            }
            Text::nextCodePoint(text, offset);
        }
        const auto decoded =
            semicolon ? namedReference(text.substr(ampersand + 1, *semicolon - ampersand - 1)) : std::nullopt;
        if (decoded) {
            result += *decoded;
            at = *semicolon + 1;
        } else {
            result += '&';
            at = ampersand + 1;
        }
    }
    return result;
}

std::map<std::string, std::string> parseAttributes(std::string_view tag) {
    std::map<std::string, std::string> attributes;
    for (std::size_t at = 0; at < tag.size();) {
        if (!isNameStart(tag[at])) {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        while (end < tag.size() && isNameCharacter(tag[end]))
            ++end;
        auto cursor = end;
        while (cursor < tag.size() && isASCIISpace(tag[cursor]))
            ++cursor;
        if (cursor == tag.size() || tag[cursor] != '=') {
            // No match here, nor at a later start inside this name, which would end at the same place.
            at = end;
            continue;
        }
        ++cursor;
        while (cursor < tag.size() && isASCIISpace(tag[cursor]))
            ++cursor;
        std::optional<std::string_view> value;
        std::size_t next = cursor;
        if (cursor < tag.size() && (tag[cursor] == '"' || tag[cursor] == '\'')) {
            const auto close = tag.find(tag[cursor], cursor + 1);
            if (close != tag.npos) {
                value = tag.substr(cursor + 1, close - cursor - 1);
                next = close + 1;
            }
        } else {
            std::size_t stop = cursor;
            while (stop < tag.size() && !isASCIISpace(tag[stop]) && tag[stop] != '"' && tag[stop] != '\'' &&
                   tag[stop] != '>')
                ++stop;
            if (stop > cursor) {
                value = tag.substr(cursor, stop - cursor);
                next = stop;
            }
        }
        if (!value) {
            at = end;
            continue;
        }
        attributes[Text::lowercasedASCII(tag.substr(at, end - at))] = std::string(*value);
        at = next;
    }
    return attributes;
}

std::string stripTags(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto open = text.find('<', at);
        const auto close = open == text.npos ? text.npos : text.find('>', open);
        if (close == text.npos) {
            result.append(text.substr(at));
            break;
        }
        result.append(text.substr(at, open - at));
        at = close + 1;
    }
    return result;
}

BrowserImportPayload parseBookmarksHTML(std::string_view text) {
    return Detail::parseBookmarksHTML(text, false);
}

BrowserImportPayload Detail::parseBookmarksHTML(std::string_view text, bool isLatin1) {
    BrowserImportPayload payload{.source = BrowserImportPayload::Source::bookmarksHTML};
    const auto taken = [&](std::string_view part) { return isLatin1 ? latin1ToUTF8(part) : std::string(part); };

    std::vector<Level> stack;
    std::size_t namedLevels = 0;
    PendingHeading pending;
    ClosingTag headingEnd("</h3>");
    ClosingTag anchorEnd("</a>");

    for (std::size_t position = 0; position < text.size();) {
        const auto open = text.find('<', position);
        const auto close = open == text.npos ? text.npos : text.find('>', open);
        if (close == text.npos)
            break;
        const auto tag = text.substr(open + 1, close - open - 1);
        position = close + 1;

        std::size_t nameStart = 0;
        while (nameStart < tag.size() && isTagSpace(tag[nameStart]))
            ++nameStart;
        std::size_t nameEnd = nameStart;
        while (nameEnd < tag.size() && !isTagSpace(tag[nameEnd]))
            ++nameEnd;
        const auto name = Text::lowercasedASCII(tag.substr(nameStart, nameEnd - nameStart));

        if (name == "h3") {
            const auto end = headingEnd.find(text, position);
            if (!end)
                continue;
            const auto heading =
                Text::repaired(Text::trim(decodeEntities(taken(text.substr(position, *end - position)))));
            position = *end + headingEnd.length();
            bool isContainer = false;
            if (namedLevels == 0) {
                const auto attributes = parseAttributes(tag);
                const auto attribute = [&](const char* key) {
                    const auto found = attributes.find(key);
                    return found == attributes.end() ? std::optional<std::string_view>() : found->second;
                };
                const auto id = attribute("id");
                const auto lowerHeading = Text::lowercased(heading);
                isContainer =
                    attribute("personal_toolbar_folder") == "true" || attribute("unfiled_bookmarks_folder") == "true" ||
                    (id && (Text::lowercased(*id) == "favorites_bar" || Text::lowercased(*id) == "bookmarks_menu")) ||
                    std::ranges::find(rootFolderNames, lowerHeading) != rootFolderNames.end();
            }
            pending = {.isSet = true, .name = isContainer || heading.empty() ? std::nullopt : std::optional(heading)};
        } else if (name == "dl") {
            const FolderPath parent = stack.empty() ? FolderPath() : stack.back().path;
            if (pending.name) {
                stack.push_back({.path = parent.appending(std::move(*pending.name)), .isNamed = true});
                ++namedLevels;
            } else {
                stack.push_back({.path = parent, .isNamed = false});
            }
            pending = {};
        } else if (name == "/dl") {
            if (!stack.empty()) {
                namedLevels -= stack.back().isNamed ? 1 : 0;
                stack.pop_back();
            }
            pending = {};
        } else if (name == "a") {
            std::string_view anchorText;
            if (const auto end = anchorEnd.find(text, position)) {
                anchorText = text.substr(position, *end - position);
                position = *end + anchorEnd.length();
            }
            const auto attributes = parseAttributes(tag);
            const auto href = attributes.find("href");
            const auto url = href == attributes.end() ? std::nullopt : webURL(decodeEntities(taken(href->second)));
            if (!admitsBookmark(payload, url))
                continue;
            std::optional<Date> added;
            if (const auto date = attributes.find("add_date"); date != attributes.end()) {
                if (const auto number = decimal(date->second))
                    added = unixDate(*number);
            }
            payload.bookmarks.push_back({
                .url = *url,
                .title = cleanTitle(decodeEntities(stripTags(taken(anchorText))), *url),
                .folderPath = stack.empty() ? FolderPath() : stack.back().path,
                .addedAt = added,
            });
        }
    }
    return payload;
}

} // namespace Harnwick::BrowserDataImport
