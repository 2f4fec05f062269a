#include "Platform/JSON/JSON.h"
#include "Platform/JSON/JSONReader.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

/// A reader of `text` in pieces of `pieceSize` bytes, which lives as long as the text.
JSONReader readerOf(const std::string& text, std::size_t pieceSize = 1) {
    return JSONReader(
        [&text, pieceSize, offset = std::size_t(0)]() mutable {
            const auto piece = std::string_view(text).substr(offset, pieceSize);
            offset += piece.size();
            return piece;
        },
        text.size());
}

/// Whether the reader takes the text for one JSON value and nothing else.
bool isAccepted(const std::string& text, std::size_t pieceSize) {
    auto reader = readerOf(text, pieceSize);
    try {
        reader.skip();
        reader.end();
        return true;
    } catch (const JSONReader::Error&) {
        return false;
    }
}

TEST(JSONReader, AcceptsWhatTheParserAcceptsAndNothingElse) {
    const std::string texts[] = {
        "{}",
        " [ ] ",
        R"({"a":[1,-0,2.5e+3,1E-2,true,false,null,"x"],"b":{"c":{}}})",
        "\xEF\xBB\xBF{}",
        "\"\"",
        "\"\\u0000\\b\\f\\n\\r\\t\\/\\\\\\\"\"",
        "\"\\ud83d\\ude00\"",
        "\"\\ud83d\"",
        "\"é😀\"",
        "0",
        std::string(128, '[') + std::string(128, ']'),
        // Refused:
        "",
        " ",
        "{",
        "}",
        "[1,]",
        "[,1]",
        "{\"a\":1,}",
        "{,}",
        "{\"a\" 1}",
        "{\"a\":1 \"b\":2}",
        "{1:2}",
        "[1 2]",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "+1",
        "0x1",
        "nul",
        "nulls",
        "True",
        "[] []",
        "\"a",
        "\"\\x\"",
        "\"\\u12G4\"",
        "\"\x01\"",
        "\"\xFF\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xE2\x82\"",
        "'a'",
        "\xEF\xBB{}",
        std::string(129, '[') + std::string(129, ']'),
        "[1]x",
        "{\"a\":1}}",
    };
    for (const auto& text : texts) {
        const bool expected = parseJSON(text).has_value();
        for (const std::size_t pieceSize : {1, 3, 1 << 16})
            EXPECT_EQ(isAccepted(text, pieceSize), expected) << text << " in pieces of " << pieceSize;
    }
}

TEST(JSONReader, ReadsStringsAsTheParserDoesAcrossPieces) {
    const std::string texts[] = {
        R"("plain")",
        R"("a\"b\\c\/d\n\u00e9\u20AC")",
        R"("\ud83d\ude00 \ud83d \ude00 \ud83d\ud83d\ude00 \ud83dx \ud83d\n")",
        "\"é😀\xe2\x82\xac\"",
        '"' + std::string(3 << 20, 'x') + "\\u00e9\"",
    };
    for (const auto& text : texts) {
        const auto expected = parseJSON(text).value().get<std::string>();
        for (const std::size_t pieceSize : {1, 5, 1 << 16}) {
            auto reader = readerOf(text, pieceSize);
            EXPECT_EQ(reader.string(), expected) << text.substr(0, 60) << " in pieces of " << pieceSize;
            reader.end();
        }
    }
}

TEST(JSONReader, WalksObjectsAndArraysAndTellsKindsApart) {
    const std::string text = R"( {"n":1.0, "list":["a",[2],{"x":null}], "t":true, "skip":{"deep":[[{}]]}, "s":"v"} )";
    auto reader = readerOf(text, 2);
    reader.beginObject();
    EXPECT_EQ(reader.nextKey(), "n");
    EXPECT_EQ(reader.integer(), 1);
    EXPECT_EQ(reader.nextKey(), "list");
    reader.beginArray();
    ASSERT_TRUE(reader.nextElement());
    EXPECT_EQ(reader.string(), "a");
    ASSERT_TRUE(reader.nextElement());
    EXPECT_EQ(reader.peek(), JSONReader::Kind::array);
    reader.skip();
    ASSERT_TRUE(reader.nextElement());
    reader.beginObject();
    EXPECT_EQ(reader.nextKey(), "x");
    reader.null();
    EXPECT_EQ(reader.nextKey(), std::nullopt);
    EXPECT_FALSE(reader.nextElement());
    EXPECT_EQ(reader.nextKey(), "t");
    EXPECT_EQ(reader.peek(), JSONReader::Kind::boolean);
    EXPECT_THROW(reader.string(), JSONReader::Error);
}

TEST(JSONReader, GivesWholeNumbersOnly) {
    const std::pair<std::string, std::optional<std::int64_t>> rows[] = {
        {"1", 1},
        {"-0", 0},
        {"1.0", 1},
        {"1e0", 1},
        {"25E-1", std::nullopt},
        {"1.5", std::nullopt},
        {"9223372036854775807", 9'223'372'036'854'775'807},
        {"9223372036854775808", std::nullopt},
        {"9.3e18", std::nullopt},
        {"1e400", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        auto reader = readerOf(text);
        EXPECT_EQ(reader.integer(), expected) << text;
        reader.end();
    }
}

TEST(JSONReader, LetsWhatTheSourceThrowsThrough) {
    JSONReader reader([]() -> std::string_view { throw std::logic_error("the source failed"); });
    EXPECT_THROW(reader.peek(), std::logic_error);
}

} // namespace
} // namespace Harnwick
