#include "Platform/Secrets/Cryptography.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(SHA256, GivesTheKnownDigest) {
    EXPECT_EQ(SHA256::hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(AESGCM, OpensOnlyWhatIsWhole) {
    const std::string key(AESGCM::keySize, 'k');
    const auto box = AESGCM::seal("secret", key);
    EXPECT_NE(box, AESGCM::seal("secret", key));
    EXPECT_EQ(AESGCM::open(box, key), "secret");
    EXPECT_EQ(AESGCM::open(AESGCM::seal("", key), key), "");
    for (std::size_t index = 0; index < box.size(); ++index) {
        auto changed = box;
        changed[index] ^= 1;
        EXPECT_EQ(AESGCM::open(changed, key), std::nullopt);
        EXPECT_EQ(AESGCM::open(box.substr(0, index), key), std::nullopt);
    }
}

} // namespace
} // namespace Harnwick
