#include "Features/ComputerLink/PairingCode.h"
#include "Platform/JSON/JSON.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

std::string codeOf(const JSON& object) {
    return PairingCode::prefix + Base64URL::encode(jsonText(object));
}

JSON goodObject() {
    return {{"v", 1},         {"name", "Studio"},
            {"id", "c0ffee"}, {"addresses", {"192.168.1.20", "127.0.0.1"}},
            {"port", 4851},   {"key", Base64URL::encode(std::string(32, '\xfb'))}};
}

JSON with(std::string_view key, JSON value) {
    auto object = goodObject();
    object[std::string(key)] = std::move(value);
    return object;
}

TEST(PairingCode, ARoundTripKeepsEverythingAndIsURLSafe) {
    const PairingCode code{"Studio", "c0ffee", {"10.0.0.2", "::1"}, 4852, std::string(32, '\xfb')};
    const auto text = code.text();
    EXPECT_TRUE(text.starts_with("veltrose://link#"));
    EXPECT_EQ(text.find_first_of("+/=", 16), std::string::npos);
    EXPECT_EQ(PairingCode::decode("  " + text + "\n"), code);
}

TEST(PairingCode, EachBadCodeHasItsOwnSentence) {
    const struct {
        std::string code;
        std::string_view sentence;
    } cases[] = {
        {"", "Paste the pairing code"},
        {"   \n", "Paste the pairing code"},
        {"https://example.com/#abc", "not a Computer Link pairing code"},
        {"veltrose://link#abc$", "damaged or cut short"},
        {"veltrose://link#a", "damaged or cut short"},
        {"veltrose://link#" + Base64URL::encode("{\"v\":1,"), "holds no pairing"},
        {"veltrose://link#" + Base64URL::encode("[1,2]"), "holds no pairing"},
        {codeOf(with("v", 2)), "another version"},
        {codeOf(with("v", "1")), "another version"},
        {codeOf(with("key", Base64URL::encode(std::string(31, 'k')))), "no valid key"},
        {codeOf(with("key", "not base64url!")), "no valid key"},
        {codeOf(with("addresses", JSON::array())), "no address"},
        {codeOf(with("addresses", {""})), "no address"},
        {codeOf(with("port", 70000)), "holds no pairing"},
        {codeOf(with("id", "")), "holds no pairing"},
    };
    for (const auto& [code, sentence] : cases) {
        try {
            PairingCode::decode(code);
            ADD_FAILURE() << code << " was taken";
        } catch (const PairingCodeError& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(sentence)) << code;
            EXPECT_TRUE(std::string_view(error.what()).ends_with('.')) << code;
        }
    }
    EXPECT_NO_THROW(PairingCode::decode(codeOf(goodObject())));
}

} // namespace
} // namespace Harnwick
