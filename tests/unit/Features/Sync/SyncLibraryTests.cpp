#include "Core/Utilities/HarnwickError.h"
#include "Features/Sync/SyncLibrary.h"
#include "Platform/JSON/JSON.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

enum class Outcome { valid, invalid, undecodable };

Outcome check(const std::string& json) {
    try {
        SyncLibrary::decode(json).validate();
        return Outcome::valid;
    } catch (const HarnwickError& error) {
        EXPECT_EQ(error.errorDescription(), "A sync file holds an unsupported or invalid sync library.");
        return Outcome::invalid;
    } catch (const std::runtime_error&) {
        return Outcome::undecodable;
    }
}

std::string many(std::size_t count, const std::string& element) {
    std::string out;
    for (std::size_t index = 0; index < count; ++index)
        out += (index ? "," : "") + element;
    return out;
}

TEST(SyncLibrary, DecodesTheShapeAndValidatesTheContent) {
    const std::string link = R"({"url":"https://a.example/","title":"A","tags":[]})";
    const std::string memo = R"({"title":"N","markdown":""})";
    const std::pair<std::string, Outcome> rows[] = {
        {R"({"version":1,"bookmarks":[],"notes":[]})", Outcome::valid},
        {R"({"notes":[],"bookmarks":[],"version":1.0,"folder":"x"})", Outcome::valid},
        {R"({"version":2,"bookmarks":[],"notes":[]})", Outcome::invalid},
        {R"({"version":1.5,"bookmarks":[],"notes":[]})", Outcome::undecodable},
        {R"({"version":"1","bookmarks":[],"notes":[]})", Outcome::undecodable},
        {R"({"version":1,"bookmarks":[]})", Outcome::undecodable},
        {R"([1])", Outcome::undecodable},
        {"not json", Outcome::undecodable},
        {R"({"version":1,"bookmarks":[{"url":"https:\/\/a.example\/","title":"A","tags":["x"]}],"notes":[]})",
         Outcome::valid},
        {R"({"version":1,"bookmarks":[{"url":"https://a.example/","title":"A"}],"notes":[]})", Outcome::undecodable},
        {R"({"version":1,"bookmarks":[{"url":"https://a.example/","title":"A","tags":[1]}],"notes":[]})",
         Outcome::undecodable},
        {R"j({"version":1,"bookmarks":[{"url":"javascript:alert(1)","title":"A","tags":[]}],"notes":[]})j",
         Outcome::invalid},
        {R"({"version":1,"bookmarks":[],"notes":[{"title":"N","markdown":"","sourceURL":null}]})", Outcome::valid},
        {R"({"version":1,"bookmarks":[],"notes":[{"title":"N","markdown":"","sourceURL":"file:///etc"}]})",
         Outcome::invalid},
        {R"({"version":1,"bookmarks":[],"notes":[{"title":"N"}]})", Outcome::undecodable},
        {R"({"version":1,"bookmarks":[)" + many(50'000, link) + R"(],"notes":[)" + many(10'000, memo) + "]}",
         Outcome::valid},
        {R"({"version":1,"bookmarks":[)" + many(50'001, link) + R"(],"notes":[]})", Outcome::invalid},
        {R"({"version":1,"bookmarks":[],"notes":[)" + many(10'001, memo) + "]}", Outcome::invalid},
    };
    for (const auto& [json, outcome] : rows)
        EXPECT_EQ(check(json), outcome) << json.substr(0, 120);
}

TEST(SyncLibrary, WritesCompactlyInTheOrderOfItsFieldsAndReadsItBack) {
    const SyncLibrary library{
        .bookmarks = {{"https://a.example/x", "A \"quoted\"", {"one", "two"}}},
        .notes = {{.title = "T", .markdown = "M"},
                  {.title = "T", .markdown = "M", .sourceURL = "https://s.example/", .quote = ""}}};
    const auto json = library.encoded();
    EXPECT_EQ(
        json,
        R"({"version":1,"bookmarks":[{"url":"https://a.example/x","title":"A \"quoted\"","tags":["one","two"]}],)"
        R"("notes":[{"title":"T","markdown":"M"},{"title":"T","markdown":"M","sourceURL":"https://s.example/","quote":""}]})");
    const auto decoded = SyncLibrary::decode(json);
    EXPECT_EQ(decoded.bookmarks, library.bookmarks);
    EXPECT_EQ(decoded.notes, library.notes);
    EXPECT_NE(decoded.notes[0], (SyncLibrary::Memo{.title = "T", .markdown = "M", .quote = ""}));
}

TEST(SyncLibrary, ReadsBackTextsOfEveryLengthWholeFromPiecesOfAnySize) {
    // Long texts take their room at once, and pieces may end inside an escape or a character.
    SyncLibrary library;
    for (const std::size_t length : {0, 1, 4'096, (1 << 20) - 1, 1 << 20, 3'000'000}) {
        const std::string text(length, 'a');
        library.bookmarks.push_back({"https://a.example/" + text, "T\"é" + text, {"t" + text, "\n"}});
        library.notes.push_back({.title = "T" + text,
                                 .markdown = "M" + text + "😀\\",
                                 .sourceURL = "https://s.example/" + text,
                                 .sourceTitle = "S" + text,
                                 .quote = "Q" + text});
    }
    const auto json = library.encoded();
    for (const std::size_t pieceSize : {std::size_t(1), std::size_t(7), std::size_t(65'536), json.size()}) {
        std::size_t offset = 0;
        const auto decoded = SyncLibrary::decode(
            [&] {
                const auto piece = std::string_view(json).substr(offset, pieceSize);
                offset += piece.size();
                return piece;
            },
            json.size());
        EXPECT_EQ(decoded.bookmarks, library.bookmarks) << pieceSize;
        EXPECT_EQ(decoded.notes, library.notes) << pieceSize;
    }
}

TEST(SyncLibrary, EscapesLongTextsPieceByPieceAsItEscapesThemWhole) {
    // Pieces of 64 KiB end before an ASCII byte, whatever stands around the cut.
    const auto near = std::string(65'535, 'a');
    const std::string texts[] = {
        near + "\"\\\x01\n\u00e9\u2028" + std::string(70'000, '/'),
        near + "\xE2\x82" + "b" + std::string(70'000, '\x7f'),
        near + "\xFF\xFE" + std::string(70'000, 'b') + "\xC3",
        [] {
            std::string accents;
            while (accents.size() < 200'000)
                accents += "\u00e9";
            return accents;
        }(),
    };
    for (const auto& text : texts) {
        const SyncLibrary library{.bookmarks = {{"https://a.example/", "A", {text}}}, .notes = {{.title = text}}};
        const auto escaped = jsonText(JSON(text));
        EXPECT_EQ(library.encoded(), R"({"version":1,"bookmarks":[{"url":"https://a.example/","title":"A","tags":[)" +
                                         escaped + R"(]}],"notes":[{"title":)" + escaped + R"(,"markdown":""}]})")
            << text.substr(65'530, 10);
    }
}

TEST(SyncFileName, TellsSyncFilesByTheirExactPrefixAndExtension) {
    EXPECT_EQ(SyncFileName::of("0B6F1D2E-1C0A-4E8B-9F3D-2A7C5E4B1D00"),
              "Veltrose-Library-0B6F1D2E-1C0A-4E8B-9F3D-2A7C5E4B1D00.veltrosesync");
    const std::pair<std::string_view, bool> rows[] = {
        {"Veltrose-Library-0B6F1D2E-1C0A-4E8B-9F3D-2A7C5E4B1D00.veltrosesync", true},
        {"Veltrose-Library-laptop.veltrosesync", true},
        {"Veltrose-Library-.veltrosesync", true},
        {"veltrose-library-laptop.veltrosesync", false},
        {"Veltrose-Library-laptop.VELTROSESYNC", false},
        {"Veltrose-Library-laptop.veltrosesync.tmp", false},
        {".Veltrose-Library-laptop.veltrosesync.0123.tmp", false},
        {"Veltrose-Library-laptop", false},
    };
    for (const auto& [name, matches] : rows)
        EXPECT_EQ(SyncFileName::matches(name), matches) << name;
}

} // namespace
} // namespace Harnwick
