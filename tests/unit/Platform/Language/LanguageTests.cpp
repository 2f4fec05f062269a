#include "Platform/Language/Language.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(Language, RecognisesOnlyWhatItIsSureOf) {
    const struct {
        std::string_view text;
        std::optional<std::string> language;
    } cases[] = {
        {"La biblioteca de la ciudad abre todos los días a las nueve de la mañana, y los libros nuevos están en la "
         "primera sala.",
         "es"},
        {"Die Stadtbibliothek öffnet jeden Morgen um neun Uhr, und die neuen Bücher stehen im ersten Raum.", "de"},
        {"La bibliothèque municipale ouvre chaque matin à neuf heures, et les nouveaux livres sont dans la première "
         "salle.",
         "fr"},
        {"", std::nullopt},
        {"12345 678 !!!", std::nullopt},
        {"ok", std::nullopt},
    };
    for (const auto& [text, language] : cases)
        EXPECT_EQ(Language::recognised(text), language) << text;
}

TEST(Language, CodesAreMappedAsTheyStand) {
    const struct {
        std::string_view code;
        std::optional<std::string> canonical, threeLetters, name;
    } cases[] = {
        {"en", "en", "eng", "English"},
        {"es-MX", "es", "spa", "Spanish"},
        {"deu", "de", "deu", "German"},
        {"pt_BR", std::nullopt, std::nullopt, std::nullopt},
        {"zh-Hant", "zh", "zho", "Chinese"},
        {" en", std::nullopt, std::nullopt, std::nullopt},
        {"EN", "en", "eng", "English"},
        {"xx", std::nullopt, std::nullopt, std::nullopt},
        {"klingon", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& [code, canonical, threeLetters, name] : cases) {
        EXPECT_EQ(Language::canonical(code), canonical) << code;
        EXPECT_EQ(Language::threeLetterCode(code), threeLetters) << code;
        EXPECT_EQ(Language::englishName(code), name) << code;
    }
}

} // namespace
} // namespace Harnwick
