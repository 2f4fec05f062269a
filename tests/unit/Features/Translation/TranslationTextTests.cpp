#include "Features/Translation/ApertiumTranslator.h"
#include "Features/Translation/TranslationText.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using Piece = TranslationText::Piece;

TEST(TranslationText, AReplyThatEchoesItsSourceOrThePromptIsNoTranslation) {
    constexpr auto source = "El mercado del pueblo vende fresco cada mañana.";
    const struct {
        std::string_view source;
        std::string_view reply;
        bool isTranslation;
    } cases[] = {
        {source, "The village market sells fresh food every morning.", true},
        {source, source, false},
        // Folded, and without its punctuation, it is still the source.
        {source, "el mercado del pueblo vende fresco cada manana", false},
        {source, "Mercado\nTOOL_RESULTS:\n(none)\nEl mercado del pueblo vende fresco cada mañana.", false},
        {source, "The user requested the following: a translation.", false},
        {source, "USER_REQUEST: El mercado", false},
        {source, "  \n ", false},
        // A name comes back as it went.
        {"Madrid", "Madrid", true},
        {"Mercado", "Market", true},
        {"¿Dónde está el museo?", "Where is the museum?", true},
    };
    for (const auto& [from, reply, isTranslation] : cases)
        EXPECT_EQ(TranslationText::isTranslationOf(from, reply), isTranslation) << reply;
}

TEST(TranslationText, ParagraphsEndAtBlankLines) {
    const auto pieces = TranslationText::pieces("\n\n  Title\n\nFirst line\nsecond line\n \t\n\n\nLast.  \r\n\r\n");
    EXPECT_THAT(pieces, ElementsAre(Piece{"Title"}, Piece{"First line\nsecond line"}, Piece{"Last."}));
    EXPECT_TRUE(TranslationText::pieces(" \n\n\t").empty());
}

TEST(TranslationText, ALongParagraphIsCutBetweenSentencesInCharacters) {
    // 600 characters a sentence, each "é" two bytes, so a cut by bytes would come far too early.
    const std::string sentence = "Aé" + std::string(596, 'a') + ". ";
    const auto paragraph = sentence + sentence + sentence;
    const auto text = "Short.\n\n" + paragraph + "\n\nAfter.";
    const auto pieces = TranslationText::pieces(text);
    ASSERT_EQ(pieces.size(), 4);
    EXPECT_EQ(Text::count(pieces[1].text), 1'199);
    EXPECT_TRUE(pieces[2].text == Text::trim(sentence));
    EXPECT_THAT((std::vector{pieces[0].startsParagraph, pieces[1].startsParagraph, pieces[2].startsParagraph,
                             pieces[3].startsParagraph}),
                ElementsAre(true, true, false, true));
    EXPECT_TRUE(pieces[1].text == Text::trim(sentence + sentence));
}

TEST(TranslationText, ASentenceLongerThanAPieceIsCutBetweenWordsOrAnywhere) {
    std::string words;
    while (Text::count(words) < 2'000)
        words += "palabra ";
    const auto pieces = TranslationText::pieces(words);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_LE(Text::count(pieces[0].text), TranslationText::longestPiece);
    EXPECT_TRUE(pieces[0].text.ends_with("palabra"));
    EXPECT_FALSE(pieces[1].startsParagraph);

    const std::string emoji = "👨‍👩‍👧";
    std::string noSpaces;
    for (int index = 0; index < 1'300; ++index)
        noSpaces += emoji;
    const auto cut = TranslationText::pieces(noSpaces);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_EQ(Text::count(cut[0].text), 1'200);
    EXPECT_EQ(Text::count(cut[1].text), 100);
}

TEST(TranslationText, TranslationsAreJoinedAsTheirParagraphs) {
    const std::vector<Piece> pieces{{"Uno"}, {"Dos a"}, {"dos b", false}, {"Tres"}};
    EXPECT_EQ(TranslationText::joined(pieces, {" One \n", "Two a\n\n\nstill two a", "two b", "Three"}),
              "One\n\nTwo a\nstill two a two b\n\nThree");
}

TEST(ApertiumTranslator, APairIsFoundByItsLanguagesWhateverTheirCodes) {
    const auto listing = "  eng-spa\n  spa-eng_US\n  spa-eng\n  es-ca\n  spa-eng-debug\n  oc-es_valencia\n";
    const struct {
        std::string_view source, target;
        std::optional<std::string> pair;
    } cases[] = {
        {"es", "en", "spa-eng"},     {"en", "es", "eng-spa"},        {"spa", "en-GB", "spa-eng"},
        {"es", "ca", "es-ca"},       {"oc", "es", "oc-es_valencia"}, {"es", "de", std::nullopt},
        {"es", " en", std::nullopt}, {"xx", "en", std::nullopt},
    };
    for (const auto& [source, target, pair] : cases)
        EXPECT_EQ(ApertiumTranslator::pairFor(listing, source, target), pair) << source << " " << target;
    EXPECT_EQ(ApertiumTranslator::pairFor("  spa-eng_US\n", "es", "en"), "spa-eng_US");
}

} // namespace
} // namespace Harnwick
