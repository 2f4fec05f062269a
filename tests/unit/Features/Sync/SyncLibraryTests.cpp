#include "Core/Utilities/HarnwickError.h"
#include "Features/Sync/SyncLibrary.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

enum class Outcome { valid, invalid, undecodable };

Outcome check(const std::string& json) {
    try {
        SyncLibrary::decode(json).validate();
        return Outcome::valid;
    } catch (const HarnwickError& error) {
        EXPECT_EQ(error.errorDescription(), "This file type isn’t supported: Unsupported or invalid sync library");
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

TEST(SyncLibrary, ReadsBackTextsOfEveryLengthWhole) {
    // Short texts are copied out of the parsed document and long ones moved: both must come back whole.
    SyncLibrary library;
    for (const std::size_t length : {4'095, 4'096, 4'097, 1'000'000}) {
        const std::string text(length, 'a');
        library.bookmarks.push_back({"https://a.example/" + text, "T" + text, {"t" + text, "u"}});
        library.notes.push_back({.title = "T" + text,
                                 .markdown = "M" + text,
                                 .sourceURL = "https://s.example/" + text,
                                 .sourceTitle = "S" + text,
                                 .quote = "Q" + text});
    }
    auto json = library.encoded();
    const auto decoded = SyncLibrary::decodeInPlace(json);
    EXPECT_EQ(decoded.bookmarks, library.bookmarks);
    EXPECT_EQ(decoded.notes, library.notes);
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
