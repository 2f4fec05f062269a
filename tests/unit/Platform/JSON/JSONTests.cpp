#include "Platform/JSON/JSON.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

struct Sample {
    int count = 0;
    Date at;
    std::optional<std::string> note;
};

constexpr auto jsonFields(const Sample*) {
    return std::tuple(JSONField("count", &Sample::count), JSONField("at", &Sample::at),
                      JSONField("note", &Sample::note));
}

TEST(JSON, StructsDecodeWholeOrNotAtAll) {
    EXPECT_EQ(jsonText(Sample{.count = 2, .at = Date::fromUnixTime(978'307'201)}), R"({"at":1.0,"count":2})");
    EXPECT_EQ(decodeJSON<Sample>(R"({"at":0,"count":3.0,"note":null})").value().count, 3);
    for (const auto* text : {R"({"at":0})", R"({"at":0,"count":true})", R"({"at":0,"count":1.5})",
                             R"({"at":0,"count":1e12})", R"({"at":0,"count":1,"note":2})", "[]", "{"})
        EXPECT_FALSE(decodeJSON<Sample>(text)) << text;
}

TEST(JSON, SurvivesHostileText) {
    EXPECT_FALSE(parseJSON(std::string(100'000, '[') + std::string(100'000, ']')));
    EXPECT_TRUE(parseJSON('"' + std::string(1000, '[') + '"'));
    EXPECT_EQ(decodeJSON<std::string>(R"("\ud83d\ude00 \ud83d \ude00 \\ud83d")"), "😀 \uFFFD \uFFFD \\ud83d");
    EXPECT_EQ(jsonText("\xFF"), "\"\uFFFD\"");
}

} // namespace
} // namespace Harnwick
