#include "Features/Sync/SyncLibrary.h"

#include "Core/Security/URLValidator.h"
#include "Core/Utilities/HarnwickError.h"
#include "Platform/JSON/JSON.h"

#include <stdexcept>

namespace Harnwick {

namespace {

constexpr std::string_view invalidLibrary = "Unsupported or invalid sync library";

[[noreturn]] void throwShape() {
    throw std::runtime_error("A sync file couldn’t be read: what it holds is not a sync library.");
}

// A long text is moved out of the document, so that a large note is held once while it is decoded. A short one is
// copied: the copies lie together, apart from the document's many small blocks, so that freeing the document leaves
// whole stretches free for the next file, where moved texts would stay scattered among its holes and keep the
// allocator merging and splitting them.
constexpr std::size_t longestCopiedText = 4096;

/// A member of an object, which must be there.
JSON& required(JSON& object, std::string_view key) {
    const auto found = object.find(std::string(key));
    if (found == object.end() || found->is_null())
        throwShape();
    return *found;
}

std::string text(JSON& value) {
    if (!value.is_string())
        throwShape();
    auto& held = value.get_ref<std::string&>();
    if (held.size() <= longestCopiedText)
        return held;
    return std::move(held);
}

std::optional<std::string> optionalText(JSON& object, std::string_view key) {
    const auto found = object.find(std::string(key));
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return text(*found);
}

JSON& array(JSON& value) {
    if (!value.is_array())
        throwShape();
    return value;
}

void appendText(std::string& out, std::string_view key, std::string_view value) {
    out += '"';
    out += key;
    out += "\":";
    out += jsonText(JSON(std::string(value)));
}

} // namespace

void SyncLibrary::validate() const {
    const auto invalid = [] { return HarnwickError::fileUnsupported(invalidLibrary); };
    if (version != currentVersion || bookmarks.size() > maximumBookmarks || notes.size() > maximumNotes)
        throw invalid();
    for (const auto& link : bookmarks) {
        if (!URLValidator::url(link.url))
            throw invalid();
    }
    for (const auto& memo : notes) {
        if (memo.sourceURL && !URLValidator::url(*memo.sourceURL))
            throw invalid();
    }
}

std::string SyncLibrary::encoded() const {
    std::string out = "{\"version\":" + std::to_string(version) + ",\"bookmarks\":[";
    for (std::size_t index = 0; index < bookmarks.size(); ++index) {
        const auto& link = bookmarks[index];
        out += index ? ",{" : "{";
        appendText(out, "url", link.url);
        out += ',';
        appendText(out, "title", link.title);
        out += ",\"tags\":";
        out += jsonText(JSON(link.tags));
        out += '}';
    }
    out += "],\"notes\":[";
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const auto& memo = notes[index];
        out += index ? ",{" : "{";
        appendText(out, "title", memo.title);
        out += ',';
        appendText(out, "markdown", memo.markdown);
        const std::pair<std::string_view, const std::optional<std::string>*> optionals[] = {
            {"sourceURL", &memo.sourceURL}, {"sourceTitle", &memo.sourceTitle}, {"quote", &memo.quote}};
        for (const auto& [key, value] : optionals) {
            if (*value) {
                out += ',';
                appendText(out, key, **value);
            }
        }
        out += '}';
    }
    out += "]}";
    return out;
}

SyncLibrary SyncLibrary::decode(std::string_view json) {
    std::string text(json);
    return decodeInPlace(text);
}

SyncLibrary SyncLibrary::decodeInPlace(std::string& json) {
    auto document = parseJSONInPlace(json);
    if (!document || !document->is_object())
        throwShape();
    SyncLibrary library;
    const auto& version = required(*document, "version");
    const auto number = version.is_number() ? Detail::exactInteger(version) : std::nullopt;
    if (!number || !std::in_range<int>(*number))
        throwShape();
    library.version = static_cast<int>(*number);
    auto& bookmarks = array(required(*document, "bookmarks"));
    library.bookmarks.reserve(bookmarks.size());
    for (auto& each : bookmarks) {
        if (!each.is_object())
            throwShape();
        Link link{.url = text(required(each, "url")), .title = text(required(each, "title"))};
        for (auto& tag : array(required(each, "tags")))
            link.tags.push_back(text(tag));
        library.bookmarks.push_back(std::move(link));
    }
    auto& notes = array(required(*document, "notes"));
    library.notes.reserve(notes.size());
    for (auto& each : notes) {
        if (!each.is_object())
            throwShape();
        library.notes.push_back({.title = text(required(each, "title")),
                                 .markdown = text(required(each, "markdown")),
                                 .sourceURL = optionalText(each, "sourceURL"),
                                 .sourceTitle = optionalText(each, "sourceTitle"),
                                 .quote = optionalText(each, "quote")});
    }
    return library;
}

namespace SyncFileName {

std::string of(std::string_view deviceID) {
    return std::string(prefix) + std::string(deviceID) + "." + std::string(extension);
}

bool matches(std::string_view name) {
    const auto dot = name.rfind('.');
    // A name that is all extension, such as ".veltrosesync", has none.
    return name.starts_with(prefix) && dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == extension;
}

} // namespace SyncFileName

} // namespace Harnwick
