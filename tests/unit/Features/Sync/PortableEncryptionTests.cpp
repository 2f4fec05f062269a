#include "Core/Utilities/HarnwickError.h"
#include "Features/Sync/PortableEncryption.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

#include <algorithm>

namespace Harnwick {
namespace {

using Kind = PortableEncryption::Error::Kind;

constexpr std::string_view tooShort =
    "Use a passphrase of at least 12 characters. Keep it safe; Veltrose cannot recover it.";

/// What an opening of the file read in pieces of `pieceSize` bytes gives.
std::string openedInPieces(std::string_view file, std::string_view passphrase, std::size_t pieceSize) {
    PortableEncryption::Opening opening(
        [&](std::span<char> into) {
            const auto piece = file.substr(0, std::min(pieceSize, into.size()));
            std::ranges::copy(piece, into.begin());
            file.remove_prefix(piece.size());
            return piece.size();
        },
        passphrase);
    std::string plainText;
    for (auto piece = opening.next(); !piece.empty(); piece = opening.next())
        plainText += piece;
    return plainText;
}

/// How the file fails to open, whole and in pieces, which must fail alike.
std::optional<Kind> failureOf(std::string_view file, std::string_view passphrase) {
    const auto kindOf = [&](const std::function<std::string()>& opening) -> std::optional<Kind> {
        try {
            opening();
            return std::nullopt;
        } catch (const PortableEncryption::Error& error) {
            return error.kind();
        }
    };
    const auto whole = kindOf([&] { return PortableEncryption::open(file, passphrase); });
    EXPECT_EQ(kindOf([&] { return openedInPieces(file, passphrase, 7); }), whole);
    return whole;
}

TEST(PortableEncryption, SealsIntoTheLayoutThatAnotherProgramCanOpen) {
    const auto empty = PortableEncryption::seal("", "twelve chars");
    EXPECT_EQ(empty.size(), 49);
    EXPECT_EQ(empty.substr(0, 5), "HWKX2");
    EXPECT_EQ(PortableEncryption::open(empty, "twelve chars"), "");

    const auto first = PortableEncryption::seal("the library", "twelve chars");
    const auto second = PortableEncryption::seal("the library", "twelve chars");
    EXPECT_EQ(first.size(), 11 + 49);
    EXPECT_NE(first.substr(5, 28), second.substr(5, 28)) << "salt and nonce are drawn for each file";
    EXPECT_EQ(PortableEncryption::open(second, "twelve chars"), "the library");
}

TEST(PortableEncryption, CountsThePassphraseInCharactersAndUsesItsBytesAsGiven) {
    // Eleven characters of four bytes each are refused; twelve of three bytes each are not.
    const std::string elevenEmoji = "😀😀😀😀😀😀😀😀😀😀😀";
    try {
        PortableEncryption::seal("x", elevenEmoji);
        ADD_FAILURE() << "sealed with eleven characters";
    } catch (const HarnwickError& error) {
        EXPECT_EQ(error.what(), tooShort);
    }
    const std::string twelveKana = "ああああああああああああ";
    EXPECT_EQ(PortableEncryption::open(PortableEncryption::seal("x", twelveKana), twelveKana), "x");

    // The same letters, composed and decomposed, count alike but make different keys; spaces count.
    const std::string composed = "caf\u00e9 au lait!";
    const std::string decomposed = "cafe\u0301 au lait!";
    ASSERT_EQ(Text::count(composed), Text::count(decomposed));
    EXPECT_EQ(failureOf(PortableEncryption::seal("x", composed), decomposed), Kind::authentication);
    EXPECT_EQ(failureOf(PortableEncryption::seal("x", " twelve chars "), "twelve chars"), Kind::authentication);
}

TEST(PortableEncryption, OpensInPiecesOfAnySizeWhatItSealedWhole) {
    std::string text;
    for (int index = 0; text.size() < 300'000; ++index)
        text += "note " + std::to_string(index) + '\n';
    const auto file = PortableEncryption::seal(text, "twelve chars");
    for (const std::size_t pieceSize :
         {std::size_t{1}, std::size_t{16}, std::size_t{49}, std::size_t{65'536}, file.size()})
        EXPECT_EQ(openedInPieces(file, "twelve chars", pieceSize), text) << pieceSize;
    EXPECT_EQ(openedInPieces(PortableEncryption::seal("", "twelve chars"), "twelve chars", 3), "");
}

TEST(PortableEncryption, RefusesWhatIsDamagedShortOrForeign) {
    const auto file = PortableEncryption::seal("some notes", "twelve chars");
    EXPECT_EQ(failureOf(file, ""), Kind::corrupt);
    EXPECT_EQ(failureOf(file.substr(0, 48), "twelve chars"), Kind::corrupt);
    EXPECT_EQ(failureOf("", "twelve chars"), Kind::corrupt);
    EXPECT_EQ(failureOf("HWKX1" + file.substr(5), "twelve chars"), Kind::corrupt);
    // One bit of the magic, the salt, the nonce, the cipher text and the tag.
    for (const std::size_t offset :
         {std::size_t{4}, std::size_t{12}, std::size_t{25}, std::size_t{36}, file.size() - 1}) {
        auto changed = file;
        changed[offset] = static_cast<char>(changed[offset] ^ 0x10);
        EXPECT_EQ(failureOf(changed, "twelve chars"), offset < 5 ? Kind::corrupt : Kind::authentication) << offset;
    }
    EXPECT_EQ(failureOf(file, "twelve charz"), Kind::authentication);
    EXPECT_EQ(failureOf(file.substr(0, file.size() - 1), "twelve chars"), Kind::authentication);
}

} // namespace
} // namespace Harnwick
