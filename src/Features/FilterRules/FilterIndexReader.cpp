// Reads a stored index at the speed that a start needs. The general JSON reader builds a tree of the whole file
// first, which for the real lists takes longer than the rest of the start together; this one reads the index's own
// shape straight into the compact form that the browser keeps. Whatever it does not expect makes it give up, and
// `CompactFilterIndex::decode` then asks the general reader, so both accept the same files.

#include "Features/FilterRules/FilterIndexReader.h"

#include "Platform/Text/Text.h"

#include <charconv>
#include <utility>

namespace Harnwick {
namespace {

/// Thrown at anything unexpected. Never leaves this file.
struct Unexpected {};

class Reader {
public:
    // Distinct strings take about a quarter of the real lists' stored index, so a third of it seldom grows, and the
    // index is fitted at the end anyway.
    explicit Reader(std::string_view text) : text_(text), builder_(text.size() / 3) {}

    CompactFilterIndex index() {
        using enum CompactFilterIndex::Builder::Table;
        using Set = CompactFilterIndex::Builder::Set;
        StringSet keys;
        std::optional<int> version;
        readObject([&](const std::string& key) {
            if (!keys.emplace(key).second)
                throw Unexpected();
            if (key == "version")
                version = readInteger();
            else if (key == "genericHide")
                builder_.setGenericHide(readEntryList());
            else if (key == "hide")
                readEntries(hide);
            else if (key == "styles")
                readEntries(styles);
            else if (key == "procedural")
                readEntries(procedural);
            else if (key == "hideExceptions")
                readExceptions(hideExceptions);
            else if (key == "scriptlets")
                readEntries(scriptlets);
            else if (key == "scriptletExceptions")
                readExceptions(scriptletExceptions);
            else if (key == "removeParams")
                builder_.setRemoveParams(readArray([this] { return readRemoveParam(); }));
            else if (key == "noGenericHide")
                builder_.setSet(Set::noGenericHide, readStringList());
            else if (key == "noSpecificHide")
                builder_.setSet(Set::noSpecificHide, readStringList());
            else if (key == "allowlisted")
                builder_.setSet(Set::allowlisted, readStringList());
            else
                throw Unexpected();
        });
        skipSpace();
        constexpr std::size_t allFields = 12;
        if (position_ != text_.size() || keys.size() != allFields || version != FilterIndex::formatVersion)
            throw Unexpected();
        auto index = std::move(builder_).finish();
        if (!index)
            throw Unexpected();
        return std::move(*index);
    }

private:
    void skipSpace() {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\n' ||
                                            text_[position_] == '\r' || text_[position_] == '\t'))
            ++position_;
    }

    void expect(char character) {
        skipSpace();
        if (position_ >= text_.size() || text_[position_] != character)
            throw Unexpected();
        ++position_;
    }

    bool consume(char character) {
        skipSpace();
        if (position_ < text_.size() && text_[position_] == character) {
            ++position_;
            return true;
        }
        return false;
    }

    /// Calls `readMember` with each key, to read the value that follows. The key is its to keep.
    template <typename ReadMember>
    void readObject(ReadMember readMember) {
        expect('{');
        if (consume('}'))
            return;
        do {
            auto key = readString();
            expect(':');
            readMember(std::move(key));
        } while (consume(','));
        expect('}');
    }

    template <typename Read>
    void readEach(Read readElement) {
        expect('[');
        if (consume(']'))
            return;
        do
            readElement();
        while (consume(','));
        expect(']');
    }

    template <typename Read>
    std::vector<std::invoke_result_t<Read&>> readArray(Read readElement) {
        std::vector<std::invoke_result_t<Read&>> elements;
        readEach([&] { elements.push_back(readElement()); });
        return elements;
    }

    /// As JSON writes one: no sign but "-", and no zero before other digits.
    int readInteger() {
        skipSpace();
        const auto digits = text_.substr(position_ + text_.substr(position_).starts_with('-'));
        if (digits.size() > 1 && digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9')
            throw Unexpected();
        int value = 0;
        const auto* begin = text_.data() + position_;
        const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), value);
        if (error != std::errc())
            throw Unexpected();
        position_ += end - begin;
        return value;
    }

    std::string readString() {
        std::string value;
        readString(value);
        return value;
    }

    /// Into `value`, which it clears first.
    void readString(std::string& value) {
        expect('"');
        value.clear();
        while (true) {
            const auto stop = text_.find_first_of("\"\\", position_);
            if (stop == std::string_view::npos)
                throw Unexpected();
            const auto run = text_.substr(position_, stop - position_);
            checkCharacters(run);
            value.append(run);
            position_ = stop + 1;
            if (text_[stop] == '"')
                return;
            readEscape(value);
        }
    }

    /// Outside strings anything but ASCII is unexpected anyway, so checking the runs between escapes checks the whole
    /// text: no character's bytes span an escape.
    static void checkCharacters(std::string_view run) {
        bool isASCII = true;
        for (const auto byte : run) {
            const auto code = static_cast<unsigned char>(byte);
            if (code < 0x20)
                throw Unexpected();
            isASCII = isASCII && code < 0x80;
        }
        if (!isASCII && !Text::isValidUTF8(run))
            throw Unexpected();
    }

    void readEscape(std::string& value) {
        if (position_ >= text_.size())
            throw Unexpected();
        const char escaped = text_[position_++];
        switch (escaped) {
        case '"': value += '"'; return;
        case '\\': value += '\\'; return;
        case '/': value += '/'; return;
        case 'b': value += '\b'; return;
        case 'f': value += '\f'; return;
        case 'n': value += '\n'; return;
        case 'r': value += '\r'; return;
        case 't': value += '\t'; return;
        case 'u': return Text::append(value, readCodePoint());
        default: throw Unexpected();
        }
    }

    char32_t readHex() {
        if (position_ + 4 > text_.size())
            throw Unexpected();
        unsigned value = 0;
        const auto* begin = text_.data() + position_;
        const auto [end, error] = std::from_chars(begin, begin + 4, value, 16);
        if (error != std::errc() || end != begin + 4)
            throw Unexpected();
        position_ += 4;
        return value;
    }

    /// Half a surrogate pair becomes U+FFFD, as with the general reader.
    char32_t readCodePoint() {
        const auto first = readHex();
        if (first < 0xD800 || first > 0xDFFF)
            return first;
        if (first <= 0xDBFF && text_.substr(position_).starts_with("\\u")) {
            const auto mark = position_;
            position_ += 2;
            const auto second = readHex();
            if (second >= 0xDC00 && second <= 0xDFFF)
                return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
            position_ = mark;
        }
        return U'\uFFFD';
    }

    std::vector<std::string> readStrings() {
        return readArray([this] { return readString(); });
    }

    /// Into the index.
    CompactFilterIndex::Run readStringList() {
        readEach([this] {
            readString(scratch_);
            builder_.addString(scratch_);
        });
        return builder_.takeStrings();
    }

    void readEntry() {
        std::optional<CompactFilterIndex::Run> value;
        std::optional<CompactFilterIndex::Run> excludes;
        readObject([&](std::string_view key) {
            if (key == "value" && !value)
                value = readStringList();
            else if (key == "excludes" && !excludes)
                excludes = readStringList();
            else
                throw Unexpected();
        });
        if (!value)
            throw Unexpected();
        builder_.addEntry(*value, excludes.value_or(CompactFilterIndex::Run()));
    }

    CompactFilterIndex::Run readEntryList() {
        readEach([this] { readEntry(); });
        return builder_.takeEntries();
    }

    void readEntries(CompactFilterIndex::Builder::Table table) {
        readObject([&](const std::string& key) { builder_.file(table, key, readEntryList()); });
    }

    void readExceptions(CompactFilterIndex::Builder::Table table) {
        readObject([&](const std::string& key) { builder_.file(table, key, readStringList()); });
    }

    /// A key given twice is left to the general reader, which keeps the last value.
    RemoveParamRule readRemoveParam() {
        RemoveParamRule rule;
        bool hasParam = false;
        bool hasIncludes = false;
        bool hasExcludes = false;
        const auto first = [](bool& seen) { return !std::exchange(seen, true); };
        readObject([&](std::string_view key) {
            if (key == "param" && first(hasParam))
                rule.param = readString();
            else if (key == "host" && !rule.host)
                rule.host = readString();
            else if (key == "includes" && first(hasIncludes))
                rule.includes = readStrings();
            else if (key == "excludes" && first(hasExcludes))
                rule.excludes = readStrings();
            else
                throw Unexpected();
        });
        if (!hasParam || !hasIncludes || !hasExcludes)
            throw Unexpected();
        return rule;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    CompactFilterIndex::Builder builder_;
    /// Holds each string of the index on its way in.
    std::string scratch_;
};

} // namespace

std::optional<CompactFilterIndex> FilterIndexReader::read(std::string_view json) {
    try {
        return Reader(json).index();
    } catch (const Unexpected&) {
        return std::nullopt;
    }
}

} // namespace Harnwick
