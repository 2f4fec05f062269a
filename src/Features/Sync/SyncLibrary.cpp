#include "Features/Sync/SyncLibrary.h"

#include "Core/Security/URLValidator.h"
#include "Core/Utilities/HarnwickError.h"
#include "Platform/JSON/JSON.h"
#include "Platform/JSON/JSONReader.h"

#include <algorithm>
#include <stdexcept>

namespace Harnwick {

namespace {

constexpr std::string_view invalidLibrary = "A sync file holds an unsupported or invalid sync library.";

[[noreturn]] void throwShape() {
    throw std::runtime_error("A sync file couldn’t be read: what it holds is not a sync library.");
}

using Kind = JSONReader::Kind;

std::string requiredText(JSONReader& reader) {
    if (reader.peek() != Kind::string)
        throwShape();
    return reader.string();
}

std::optional<std::string> optionalText(JSONReader& reader) {
    if (reader.peek() == Kind::null) {
        reader.null();
        return std::nullopt;
    }
    return requiredText(reader);
}

SyncLibrary::Link readLink(JSONReader& reader) {
    if (reader.peek() != Kind::object)
        throwShape();
    reader.beginObject();
    std::optional<std::string> url, title;
    std::optional<std::vector<std::string>> tags;
    while (const auto key = reader.nextKey()) {
        if (*key == "url") {
            url = requiredText(reader);
        } else if (*key == "title") {
            title = requiredText(reader);
        } else if (*key == "tags") {
            if (reader.peek() != Kind::array)
                throwShape();
            tags.emplace();
            reader.beginArray();
            while (reader.nextElement())
                tags->push_back(requiredText(reader));
        } else {
            reader.skip();
        }
    }
    if (!url || !title || !tags)
        throwShape();
    return {std::move(*url), std::move(*title), std::move(*tags)};
}

SyncLibrary::Memo readMemo(JSONReader& reader) {
    if (reader.peek() != Kind::object)
        throwShape();
    reader.beginObject();
    std::optional<std::string> title, markdown;
    SyncLibrary::Memo memo;
    while (const auto key = reader.nextKey()) {
        if (*key == "title")
            title = requiredText(reader);
        else if (*key == "markdown")
            markdown = requiredText(reader);
        else if (*key == "sourceURL")
            memo.sourceURL = optionalText(reader);
        else if (*key == "sourceTitle")
            memo.sourceTitle = optionalText(reader);
        else if (*key == "quote")
            memo.quote = optionalText(reader);
        else
            reader.skip();
    }
    if (!title || !markdown)
        throwShape();
    memo.title = std::move(*title);
    memo.markdown = std::move(*markdown);
    return memo;
}

/// The elements of the array at hand, keeping no more than `most` of them.
template <typename Element>
std::vector<Element> readList(JSONReader& reader, Element (*readOne)(JSONReader&), std::size_t most) {
    if (reader.peek() != Kind::array)
        throwShape();
    std::vector<Element> list;
    reader.beginArray();
    while (reader.nextElement()) {
        auto element = readOne(reader);
        if (list.size() < most)
            list.push_back(std::move(element));
    }
    return list;
}

SyncLibrary read(JSONReader& reader) {
    if (reader.peek() != Kind::object)
        throwShape();
    reader.beginObject();
    SyncLibrary library;
    bool hasVersion = false, hasBookmarks = false, hasNotes = false;
    while (const auto key = reader.nextKey()) {
        if (*key == "version") {
            const auto number = reader.peek() == Kind::number ? reader.integer() : std::nullopt;
            if (!number || !std::in_range<int>(*number))
                throwShape();
            library.version = static_cast<int>(*number);
            hasVersion = true;
        } else if (*key == "bookmarks") {
            library.bookmarks = readList(reader, readLink, SyncLibrary::maximumBookmarks + 1);
            hasBookmarks = true;
        } else if (*key == "notes") {
            library.notes = readList(reader, readMemo, SyncLibrary::maximumNotes + 1);
            hasNotes = true;
        } else {
            reader.skip();
        }
    }
    reader.end();
    if (!hasVersion || !hasBookmarks || !hasNotes)
        throwShape();
    return library;
}

/// Texts are escaped a piece at a time, so that a large one is never copied beside the output. A piece ends before an
/// ASCII byte, which no UTF-8 sequence, whole or broken, runs across, so that each is escaped as in the whole.
constexpr std::size_t escapedPiece = 64 * 1024;

void appendString(std::string& out, std::string_view value) {
    out += '"';
    while (!value.empty()) {
        auto length = value.size();
        if (length > escapedPiece) {
            const auto ascii = std::find_if(value.begin() + escapedPiece, value.end(),
                                            [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
            length = static_cast<std::size_t>(ascii - value.begin());
        }
        const auto escaped = jsonText(JSON(std::string(value.substr(0, length))));
        out.append(escaped, 1, escaped.size() - 2);
        value.remove_prefix(length);
    }
    out += '"';
}

void appendText(std::string& out, std::string_view key, std::string_view value) {
    out += '"';
    out += key;
    out += "\":";
    appendString(out, value);
}

/// About the size of the encoding, a little more for escapes, so that a large one is made without growing into copies.
std::size_t roomFor(const SyncLibrary& library) {
    std::size_t size = 64;
    for (const auto& link : library.bookmarks) {
        size += link.url.size() + link.title.size() + 32;
        for (const auto& tag : link.tags)
            size += tag.size() + 3;
    }
    for (const auto& memo : library.notes) {
        size += memo.title.size() + memo.markdown.size() + 32;
        for (const auto* text : {&memo.sourceURL, &memo.sourceTitle, &memo.quote})
            size += *text ? (*text)->size() + 16 : 0;
    }
    return size + size / 8;
}

} // namespace

void SyncLibrary::validate() const {
    const auto invalid = [] { return HarnwickError::unusableFile(invalidLibrary); };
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
    std::string out;
    out.reserve(roomFor(*this));
    out += "{\"version\":" + std::to_string(version) + ",\"bookmarks\":[";
    for (std::size_t index = 0; index < bookmarks.size(); ++index) {
        const auto& link = bookmarks[index];
        out += index ? ",{" : "{";
        appendText(out, "url", link.url);
        out += ',';
        appendText(out, "title", link.title);
        out += ",\"tags\":[";
        for (std::size_t tag = 0; tag < link.tags.size(); ++tag) {
            if (tag)
                out += ',';
            appendString(out, link.tags[tag]);
        }
        out += ']';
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
    return decode(
        [json, isGiven = false]() mutable { return std::exchange(isGiven, true) ? std::string_view() : json; },
        json.size());
}

SyncLibrary SyncLibrary::decode(const std::function<std::string_view()>& more, std::size_t lengthBound) {
    JSONReader reader(more, lengthBound);
    try {
        return read(reader);
    } catch (const JSONReader::Error&) {
        throwShape();
    }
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
