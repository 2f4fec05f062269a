#include "Platform/Secrets/Cryptography.h"
#include "Platform/Text/Encoding.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(SHA256, GivesTheKnownDigest) {
    EXPECT_EQ(SHA256::hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Short and long texts and streamed ones are hashed by different code.
    const std::string text(100'000, 'x');
    SHA256 streamed;
    streamed.update(text.substr(0, 12'345));
    streamed.update(text.substr(12'345));
    EXPECT_EQ(streamed.finishAsHex(), SHA256::hex(text));
    EXPECT_EQ(SHA256::hex(std::string(1 << 20, 'a')),
              "9bc1b2a288b26af7257a36277ae3816a7d4f16e89c1e7e77d0a5c48bad62b360");
}

// Test cases 2 and 6 of the vectors that came with the definition of HMAC-SHA256; the second has a key longer than a
// block.
TEST(SHA256, GivesTheKnownAuthenticationCodes) {
    EXPECT_EQ(Hex::encode(SHA256::authenticationCode("what do ya want for nothing?", "Jefe")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(Hex::encode(SHA256::authenticationCode("Test Using Larger Than Block-Size Key - Hash Key First",
                                                     std::string(131, '\xaa'))),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

// Test case 15 of the vectors that came with the definition of GCM: a 256-bit key, a 96-bit nonce, no associated data.
TEST(AESGCM, OpensTheKnownVector) {
    const auto key = Hex::decode("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308").value();
    const auto box = Hex::decode("cafebabefacedbaddecaf888"
                                 "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                                 "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
                                 "b094dac5d93471bdec1a502270e3cc6c")
                         .value();
    EXPECT_EQ(Hex::encode(AESGCM::open(box, key).value_or("not opened")),
              "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
              "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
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

/// The box opened a piece at a time, or none when its tag does not fit.
std::optional<std::string> openedInPieces(std::string_view box, std::string_view key, std::size_t pieceSize) {
    AESGCM::Opening opening(key, box.substr(0, AESGCM::nonceSize));
    auto cipherText = box.substr(AESGCM::nonceSize, box.size() - AESGCM::nonceSize - AESGCM::tagSize);
    std::string plainText;
    while (!cipherText.empty()) {
        const auto piece = cipherText.substr(0, pieceSize);
        std::string opened(piece.size(), '\0');
        opening.update(piece, opened.data());
        plainText += opened;
        cipherText.remove_prefix(piece.size());
    }
    if (!opening.finish(box.substr(box.size() - AESGCM::tagSize)))
        return std::nullopt;
    return plainText;
}

TEST(AESGCM, OpensInPiecesWhatItOpensWholeAndTellsAChangedBoxAtTheEnd) {
    const std::string key(AESGCM::keySize, 'k');
    std::string text;
    for (int index = 0; text.size() < 100'000; ++index)
        text += std::to_string(index) + ' ';
    const auto box = AESGCM::seal(text, key, "head");
    ASSERT_EQ(box.substr(0, 4), "head");
    const auto sealed = box.substr(4);
    ASSERT_EQ(AESGCM::open(sealed, key), text);
    for (const std::size_t pieceSize : {1, 15, 16, 17, 65'536, 1'000'000})
        EXPECT_EQ(openedInPieces(sealed, key, pieceSize), text) << pieceSize;
    // A bit of the cipher text, the tag, or a box cut short.
    for (const std::size_t offset : {AESGCM::nonceSize, sealed.size() / 2, sealed.size() - 1}) {
        auto changed = sealed;
        changed[offset] = static_cast<char>(changed[offset] ^ 1);
        EXPECT_EQ(openedInPieces(changed, key, 4'096), std::nullopt) << offset;
    }
    EXPECT_EQ(openedInPieces(sealed.substr(0, sealed.size() - 1), key, 4'096), std::nullopt);
}

} // namespace
} // namespace Harnwick

namespace Harnwick {
namespace {

// The vectors of RFC 7914 for PBKDF2-HMAC-SHA256, and test case 1 of RFC 5869 for HKDF-SHA256.
TEST(KeyDerivation, GivesThePublishedKeys) {
    EXPECT_EQ(Hex::encode(KeyDerivation::pbkdf2("passwd", "salt", 1, 64)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_EQ(Hex::encode(KeyDerivation::pbkdf2("Password", "NaCl", 80'000, 64)),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    EXPECT_EQ(
        Hex::encode(KeyDerivation::hkdf(std::string(22, '\x0b'), Hex::decode("000102030405060708090a0b0c").value(),
                                        Hex::decode("f0f1f2f3f4f5f6f7f8f9").value(), 42)),
        "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
}

} // namespace
} // namespace Harnwick
