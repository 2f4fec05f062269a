#include "Platform/Base/ScopeExit.h"
#include "Platform/Text/Calendar.h"
#include "Platform/Text/Encoding.h"
#include "Platform/Text/InlineMarkdown.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

#include <fmt/format.h>

#include <array>

namespace Harnwick {
namespace {

using testing::ElementsAre;

TEST(Text, CutsFallBetweenCharacters) {
    const std::vector<std::string_view> characters{"a",  "e\u0301", "\r\n", "👨‍👩‍👧", "x", "y", "🇫🇷",
                                                   "🇩🇪", "1️⃣",       "z"};
    const auto text = Text::join(characters, "");
    EXPECT_EQ(Text::characters(text), characters);
    EXPECT_EQ(Text::count(text), 10);
    EXPECT_EQ(Text::prefix(text, 2), "ae\u0301");
    EXPECT_EQ(Text::suffix(text, 3), "🇩🇪1️⃣z");
    EXPECT_FALSE(Text::isLongerThan(text, 10));
    EXPECT_TRUE(Text::isLongerThan(text, 9));
}

TEST(Text, WordBoundariesKeepWordsAndNumbersWhole) {
    const std::string text = "Libtasn1 (version 4.19.0), déjà vu";
    const auto at = [&](std::string_view part) { return text.find(part); };
    struct Case {
        std::size_t offset, from, upTo;
    };
    const Case cases[] = {
        {at("tasn1"), at(" ("), 0},
        {at("version"), at("version"), at("version")},
        {at("19.0"), at(")"), at("4.19")},
        // Inside "déjà", after the two bytes of "é".
        {at("jà"), at(" vu"), at("déjà")},
        {text.size(), text.size(), text.size()},
    };
    for (const auto& [offset, from, upTo] : cases) {
        EXPECT_EQ(Text::wordBoundaryFrom(text, offset), from) << offset;
        EXPECT_EQ(Text::wordBoundaryUpTo(text, offset), upTo) << offset;
    }
    EXPECT_THAT(Text::wordsOf(text), ElementsAre("Libtasn1", "version", "4.19.0", "déjà", "vu"));
    EXPECT_THAT(Text::wordsOf("“The ferry’s Saint-Malo run” — 東京 ..."),
                ElementsAre("The", "ferry’s", "Saint", "Malo", "run", "東京"));
    EXPECT_THAT(Text::wordsOf(" \xFF, "), testing::IsEmpty());
}

TEST(Text, ASentenceEndsAfterAnAbbreviationOnlyBeforeAWordThatBeginsOne) {
    struct Case {
        std::string_view language, text;
        std::vector<std::string_view> sentences;
    };
    const Case cases[] = {
        {"en", "The office is open at 6 a.m. Monday to Friday.", {"The office is open at 6 a.m. Monday to Friday."}},
        {"en", "It is on Harbour St. Its staff answer calls.", {"It is on Harbour St.", "Its staff answer calls."}},
        {"en",
         "Named after John Smith Jr. It carries 90 people.",
         {"Named after John Smith Jr.", "It carries 90 people."}},
        {"en", "The shop is on Mill St. It\u2019s open daily.", {"The shop is on Mill St.", "It\u2019s open daily."}},
        {"en",
         "Parking is on Harbour Dr. The gate opens at nine.",
         {"Parking is on Harbour Dr.", "The gate opens at nine."}},
        {"en", "Meet at 5 p.m. After that the hall is shut.", {"Meet at 5 p.m.", "After that the hall is shut."}},
        {"en", "They sold it to Acme Inc. Their office closed.", {"They sold it to Acme Inc.", "Their office closed."}},
        {"en", "It opened in the U.S. In winter it shuts.", {"It opened in the U.S.", "In winter it shuts."}},
        {"en", "We kept Plan B. It was never needed.", {"We kept Plan B.", "It was never needed."}},
        {"en", "Boats sail to St. Louis and to Mt. Vernon.", {"Boats sail to St. Louis and to Mt. Vernon."}},
        {"en", "The U.S. Coast Guard and Dr. Patel came.", {"The U.S. Coast Guard and Dr. Patel came."}},
        // An initial stays one even where it spells a word, and a title before a name is never an end.
        {"en", "By J. A. Smith and Mr. The Rev. Jones.", {"By J. A. Smith and Mr. The Rev. Jones."}},
        {"en", "Read a paper, e.g. The Times of Monday.", {"Read a paper, e.g. The Times of Monday."}},
        {"de", "Sie legt vom Anleger 3. Von dort geht es los.", {"Sie legt vom Anleger 3.", "Von dort geht es los."}},
        {"de", "Sie hält an Steg 12. Danach fährt sie weiter.", {"Sie hält an Steg 12.", "Danach fährt sie weiter."}},
        {"de", "Kinder zahlen 3. Im Winter ist es teurer.", {"Kinder zahlen 3.", "Im Winter ist es teurer."}},
        {"de", "Das Fest ist am 3. Oktober und am 1. Mai.", {"Das Fest ist am 3. Oktober und am 1. Mai."}},
        {"de", "Vgl. Abb. 3 und z. B. Kap. 2 im Anhang.", {"Vgl. Abb. 3 und z. B. Kap. 2 im Anhang."}},
        {"de-AT",
         "Die Fähre fährt um 9 Uhr ab Nr. 4. Wir warten.",
         {"Die Fähre fährt um 9 Uhr ab Nr. 4.", "Wir warten."}},
        {"fr", "M. Dupont ouvre la boutique rue St. Jean.", {"M. Dupont ouvre la boutique rue St. Jean."}},
        {"fr",
         "Rendez-vous rue St. Jean. L\u2019entrée est à gauche.",
         {"Rendez-vous rue St. Jean.", "L\u2019entrée est à gauche."}},
        {"es", "El Sr. García vive en la Avda. Colón.", {"El Sr. García vive en la Avda. Colón."}},
        {"es", "Abre a las 9 a.m. Los domingos cierra.", {"Abre a las 9 a.m.", "Los domingos cierra."}},
        {"es", "Llegó a EE.UU. En 2019 abrió la tienda.", {"Llegó a EE.UU.", "En 2019 abrió la tienda."}},
        {"es", "Vive en la calle Mayor, núm. 5. ¿Dónde está?", {"Vive en la calle Mayor, núm. 5.", "¿Dónde está?"}},
        {"it",
         "Il Sig. Rossi apre alle 9. Il negozio chiude alle 20.",
         {"Il Sig. Rossi apre alle 9.", "Il negozio chiude alle 20."}},
        {"nb",
         "Ferja går fra kai 2. Den kommer tilbake i kveld.",
         {"Ferja går fra kai 2.", "Den kommer tilbake i kveld."}},
        {"pl",
         "Prom odpływa z nabrzeża 4. Potem płynie na wyspę.",
         {"Prom odpływa z nabrzeża 4.", "Potem płynie na wyspę."}},
        {"pl", "Festyn trwa do 3. Maja na rynku.", {"Festyn trwa do 3. Maja na rynku."}},
        // With no language, any language's small words end a sentence.
        {"", "It is on Harbour St. Its staff answer calls.", {"It is on Harbour St.", "Its staff answer calls."}},
        {"", "Boats sail to St. Louis daily.", {"Boats sail to St. Louis daily."}},
        {"", "A poem by John F. O’Brien and J. D'Angelo.", {"A poem by John F. O’Brien and J. D'Angelo."}},
        {"", "They met at 9 a.m. We’re told it rained.", {"They met at 9 a.m.", "We’re told it rained."}},
        // Thai parts its sentences with a space, but not a word from a number.
        {"th", "ร้านเปิดทุกวันตั้งแต่เช้า วันอาทิตย์ร้านปิด", {"ร้านเปิดทุกวันตั้งแต่เช้า ", "วันอาทิตย์ร้านปิด"}},
        {"", "ตั๋วราคา 50 บาท  เด็กเข้าฟรี", {"ตั๋วราคา 50 บาท  ", "เด็กเข้าฟรี"}},
    };
    for (const auto& [language, text, expected] : cases) {
        std::vector<std::string_view> trimmed;
        for (const auto sentence : Text::sentences(text, language))
            trimmed.push_back(Text::trim(sentence));
        for (auto& sentence : trimmed)
            sentence = Text::trim(sentence);
        std::vector<std::string_view> wanted;
        for (const auto sentence : expected)
            wanted.push_back(Text::trim(sentence));
        EXPECT_EQ(trimmed, wanted) << language << ": " << text;
    }
}

TEST(Text, ATitleOrAUnitBeforeANameOrANounEndsNoSentenceWhileEtcBeforeACapitalDoes) {
    struct Case {
        std::string_view language, text;
        std::vector<std::string_view> sentences;
    };
    const Case cases[] = {
        // German writes every noun with a capital, so the word after a unit tells, not its letter case.
        {"de",
         "Im Jahr fuhren 3,5 Mio. Fahrgäste mit der Fähre.",
         {"Im Jahr fuhren 3,5 Mio. Fahrgäste mit der Fähre."}},
        {"de", "Die neue Brücke kostet 1,2 Mrd. Euro.", {"Die neue Brücke kostet 1,2 Mrd. Euro."}},
        {"de", "Zum Hafenfest kamen 40 Tsd. Besucher.", {"Zum Hafenfest kamen 40 Tsd. Besucher."}},
        {"de",
         "Der Umsatz stieg auf 3,5 Mio. Die Kosten sanken.",
         {"Der Umsatz stieg auf 3,5 Mio.", "Die Kosten sanken."}},
        // A name may begin with a particle that is an article or a preposition of the language.
        {"fr", "M. Le Goff, maire du port, prendra la parole.", {"M. Le Goff, maire du port, prendra la parole."}},
        {"fr", "Nous avons vu M. Du Pont au marché.", {"Nous avons vu M. Du Pont au marché."}},
        {"fr", "Il parle à MM. Le Goff et Du Pont.", {"Il parle à MM. Le Goff et Du Pont."}},
        {"es", "Llegó el Sr. De la Fuente con su hija.", {"Llegó el Sr. De la Fuente con su hija."}},
        {"es", "La clínica del Dr. De Souza abre a las nueve.", {"La clínica del Dr. De Souza abre a las nueve."}},
        {"", "Llegó el Sr. De la Fuente con su hija.", {"Llegó el Sr. De la Fuente con su hija."}},
        {"en", "She met Dr. Van der Berg at the quay.", {"She met Dr. Van der Berg at the quay."}},
        {"hi", "डॉ. शर्मा ने बंदरगाह पर नया अस्पताल खोला।", {"डॉ. शर्मा ने बंदरगाह पर नया अस्पताल खोला।"}},
        {"hi", "प्रो. वर्मा ने छात्रों को भाषण दिया।", {"प्रो. वर्मा ने छात्रों को भाषण दिया।"}},
        {"", "कल प्रो. वर्मा और डॉ. शर्मा आए।", {"कल प्रो. वर्मा और डॉ. शर्मा आए।"}},
        // After the same titles, a word that can begin no name ends the sentence.
        {"en",
         "Parking is on Harbour Dr. The Red Lion is next door.",
         {"Parking is on Harbour Dr.", "The Red Lion is next door."}},
        {"en", "He is John Smith Sr. The son runs the shop.", {"He is John Smith Sr.", "The son runs the shop."}},
        {"fr", "Nous avons vu M. Le lendemain il pleuvait.", {"Nous avons vu M.", "Le lendemain il pleuvait."}},
        // "etc." closes a list, and a capital after it begins the next sentence.
        {"en",
         "Bring hats, gloves, etc. Tickets for the boat cost 5 euros.",
         {"Bring hats, gloves, etc.", "Tickets for the boat cost 5 euros."}},
        {"en",
         "It has a café, a shop, etc. Anna runs it all summer.",
         {"It has a café, a shop, etc.", "Anna runs it all summer."}},
        {"de",
         "Es gibt Brot, Käse usw. Tickets gibt es am Kai.",
         {"Es gibt Brot, Käse usw.", "Tickets gibt es am Kai."}},
        {"en", "Hats, gloves, etc. are sold at the quay.", {"Hats, gloves, etc. are sold at the quay."}},
    };
    for (const auto& [language, text, expected] : cases) {
        std::vector<std::string_view> found;
        for (const auto sentence : Text::sentences(text, language))
            found.push_back(Text::trim(sentence));
        EXPECT_EQ(found, expected) << language << ": " << text;
    }
}

TEST(Text, ATitleBeforeANameThatBeginsWithAParticleEndsNoSentenceInAnyLanguage) {
    constexpr std::array<std::string_view, 6> titles = {"Dr.", "Sr.", "M.", "Mr.", "Prof.", "Sra."};
    constexpr std::array<std::string_view, 10> names = {"Le Goff",   "La Rue",    "Du Pont",  "De la Fuente",
                                                        "Del Monte", "Di Marco",  "Da Silva", "Van Dijk",
                                                        "Von Weber", "Dos Santos"};
    constexpr std::array<std::string_view, 17> languages = {"",   "cs", "da", "de", "en", "es", "fi", "fr", "it",
                                                            "nb", "nl", "pl", "pt", "sv", "tr", "hi", "ru"};
    for (const auto language : languages) {
        for (const auto title : titles) {
            for (const auto name : names) {
                const auto text = fmt::format("Yesterday {} {} opened the shop.", title, name);
                EXPECT_EQ(Text::sentences(text, language).size(), 1U) << language << ": " << text;
            }
        }
    }
}

TEST(Text, BrokenBytesAreSurvived) {
    const std::string broken("a\xFF\0b\xE2\x82", 6);
    EXPECT_EQ(Text::repaired(broken), "a\uFFFD\uFFFDb\uFFFD");
    EXPECT_EQ(Text::completeUTF8Length(broken), 4);
    EXPECT_EQ(Text::count(broken), 5);
    EXPECT_EQ(Text::trim(broken), broken);
}

TEST(Text, KeepsASelectorATagOrAMarkOnlyWhereTheTextNeedsIt) {
    const std::string zalgo = "Z" + [] {
        std::string marks;
        for (int index = 0; index < 117; ++index)
            marks += "\u0301";
        return marks;
    }();
    std::string zalgoShown = "Z\u0301\u0301\u0301\u0301\u0301";
    for (int index = 5; index < 117; ++index)
        zalgoShown += "%CC%81";
    const std::pair<std::string, std::string> cases[] = {
        // Sequences that the emoji data names stay as they are.
        {"1\uFE0F\u20E3 #\uFE0F\u20E3", "1\uFE0F\u20E3 #\uFE0F\u20E3"},
        {"\u2764\uFE0F \u263A\uFE0E \u00A9\uFE0F", "\u2764\uFE0F \u263A\uFE0E \u00A9\uFE0F"},
        {"\U0001F1EB\U0001F1F7 \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F",
         "\U0001F1EB\U0001F1F7 \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F3F3\uFE0F\u200D\U0001F308 \u2764\uFE0F\u200D\U0001F525",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F3F3\uFE0F\u200D\U0001F308 \u2764\uFE0F\u200D\U0001F525"},
        {"\U0001F44D\U0001F3FD \U0001F9D4\U0001F3FB\u200D\u2642\uFE0F",
         "\U0001F44D\U0001F3FD \U0001F9D4\U0001F3FB\u200D\u2642\uFE0F"},
        // Real text keeps its marks: Vietnamese, Hindi, pointed and cantillated Hebrew.
        {"Tie\u0302\u0301ng Vie\u0323\u0302t", "Tie\u0302\u0301ng Vie\u0323\u0302t"},
        {"\u0939\u093F\u0928\u094D\u0926\u0940 \u0915\u093C\u0941\u0901",
         "\u0939\u093F\u0928\u094D\u0926\u0940 \u0915\u093C\u0941\u0901"},
        {"\u05D1\u05B0\u05BC\u05E8\u05B5\u05D0\u05E9\u05B4\u05C1\u0596\u05D9\u05EA "
         "\u05E9\u05BC\u05C1\u05B8\u05BD\u0591",
         "\u05D1\u05B0\u05BC\u05E8\u05B5\u05D0\u05E9\u05B4\u05C1\u0596\u05D9\u05EA "
         "\u05E9\u05BC\u05C1\u05B8\u05BD\u0591"},
        // A selector that makes no named sequence, a second one, and tags that are no flag hide something.
        {"1\uFE00 \u2764\U000E0100 e\uFE0F", "1%EF%B8%80 \u2764%F3%A0%84%80 e%EF%B8%8F"},
        {"\u2764\uFE0F\uFE0F \U0001F600\U000E0101", "\u2764\uFE0F%EF%B8%8F \U0001F600%F3%A0%84%81"},
        {"\U0001F3F4\U000E0068\U000E0069\U000E007F a\U000E0067",
         "\U0001F3F4%F3%A0%81%A8%F3%A0%81%A9%F3%A0%81%BF a%F3%A0%81%A7"},
        // Past five marks on one character, the rest show as what they are.
        {zalgo, zalgoShown},
        {"a\u0301\u0302\u0303\u0304\u0305\u0306b\u0307", "a\u0301\u0302\u0303\u0304\u0305%CC%86b\u0307"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(Text::withHiddenInTextEscaped(text), shown) << text.substr(0, 40);
}

TEST(Text, TrimsAndSplitsByUnicode) {
    EXPECT_EQ(Text::trim("\u00A0\n a b\u2028"), "a b");
    EXPECT_EQ(Text::trim("\u3000\na\n\t", Text::isSpace), "\na\n");
    EXPECT_THAT(Text::lines("a\r\nb\n\nc\u0085"), ElementsAre("a", "b", "", "c", ""));
    EXPECT_EQ(Text::collapseWhitespace(" a \r\n\u2003b "), "a b");
}

TEST(Text, FoldsAndOrders) {
    EXPECT_TRUE(Text::containsIgnoringCaseAndAccents("Le CAFE\u0301", "café"));
    EXPECT_TRUE(Text::equalsIgnoringCase("Straße", "STRASSE"));
    EXPECT_FALSE(Text::containsIgnoringCase("café", "cafe"));
    EXPECT_LT(Text::compareNaturally("a9", "A10"), 0);
}

TEST(Text, TellsATextInNormalFormWithoutCopyingIt) {
    using namespace std::string_literals;
    for (const auto& text : {""s, "plain"s, "caf\u00e9"s, "cafe\u0301"s, "\u212B"s, "\uAC00"s, "\u1100\u1161"s, "\xFF"s,
                             "e\xCC"s, std::string(100'000, 'x') + "e\u0301"})
        EXPECT_EQ(Text::isNormalized(text), Text::normalized(text) == text) << text;
}

TEST(Text, FindsInSmallLettersWhereTheOriginalStands) {
    // "İ" becomes two code points in small letters, so the offsets of the lowered text are not those of the original.
    const std::string text = "İİ École, ÉCOLE";
    const auto range = [&](std::string_view part) {
        const auto found = Text::findIgnoringCase(text, part);
        return found ? text.substr(found->first, found->second - found->first) : "(none)";
    };
    EXPECT_EQ(range("écolE"), "École");
    EXPECT_EQ(range(", é"), ", É");
    EXPECT_EQ(range("i\u0307"), "İ");
    EXPECT_EQ(range("ecole"), "(none)");
    EXPECT_EQ(Text::findIgnoringCase("ABC", "bc"), std::pair(std::size_t{1}, std::size_t{3}));
}

TEST(Text, NumbersMustBeWhole) {
    EXPECT_EQ(Text::toInteger("+12"), 12);
    for (const auto* text : {"", "1 ", "1.0", "+-1", "99999999999999999999"})
        EXPECT_EQ(Text::toInteger(text), std::nullopt) << text;
    EXPECT_EQ(Text::toDouble("nan"), std::nullopt);
}

TEST(Text, CountsAgreeWithTheirNoun) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 entries"}, {1, "1 entry"}, {2, "2 entries"}, {-1, "-1 entries"}, {11, "11 entries"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(Text::counted(count, "entry", "entries"), text);
}

TEST(Regex, WorksInBytesWithUnicodeClasses) {
    const Regex amount(R"((\p{Sc})(\d+)(\.\d+)?)");
    const auto matches = amount.allMatches("é €5 $6.50");
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0].offset, 3);
    EXPECT_EQ(matches[0].groups[3], std::nullopt);
    EXPECT_EQ(amount.replace("é €5!", R"($2\$$1)"), "é 5$€!");
    EXPECT_TRUE(Regex(Regex::escape("a.(b)[")).matchesWhole("a.(b)["));
}

TEST(Regex, HostilePatternsEnd) {
    EXPECT_FALSE(Regex::compile("(").has_value());
    EXPECT_FALSE(Regex("(a+)+$", {.timeLimit = 20ms}).isFoundIn(std::string(200, 'a') + "!"));
}

TEST(Base64, IsStrict) {
    for (const auto& [bytes, text] : {std::pair("", ""), {"f", "Zg=="}, {"fo", "Zm8="}, {"\xFB\xFF\xFE", "+//+"}}) {
        EXPECT_EQ(Base64::encode(bytes), text);
        EXPECT_EQ(Base64::decode(text), bytes);
    }
    for (const auto* text : {"Zg", "Zg=a", "Z===", "Zm8\n"})
        EXPECT_EQ(Base64::decode(text), std::nullopt) << text;
}

TEST(Calendar, DaysFollowTheClockChange) {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    const ScopeExit restore([] { unsetenv("TZ"); });
    const auto noon = Calendar::fromISO8601("2026-03-29T12:00:00+02:00").value();
    EXPECT_EQ(Calendar::iso8601(Calendar::startOfDay(noon)), "2026-03-28T23:00:00Z");
    EXPECT_EQ(noon - Calendar::addingDays(noon, -1), 23h);
    EXPECT_EQ(Calendar::fromISO8601("2026-02-30T12:00:00Z"), std::nullopt);
}

TEST(Calendar, HoursFollowTheDesktopClockInOneForm) {
    const ScopeExit restore([] { Calendar::setClockFormat(Calendar::ClockFormat::locale); });
    const auto date = Calendar::fromISO8601("2026-03-05T00:40:00Z").value();
    Calendar::setClockFormat(Calendar::ClockFormat::twentyFourHour);
    EXPECT_THAT(Calendar::format(date, "jm"), testing::MatchesRegex("[0-2][0-9]:40"));
    // The same as every label and table shows it: a no-break space before the day's half, never a narrow one.
    Calendar::setClockFormat(Calendar::ClockFormat::twelveHour);
    EXPECT_THAT(Calendar::format(date, "jm"), testing::MatchesRegex("1?[0-9]:40\xC2\xA0[AP]M"));
    EXPECT_THAT(Calendar::format(date, "yMdjm"), testing::Not(testing::HasSubstr("\u202F")));
}

TEST(InlineMarkdown, StylesSpansAndKeepsEverythingElse) {
    EXPECT_THAT(parseInlineMarkdown("_a_ **[b](x://y)**`<c>`"),
                ElementsAre(TextRun{.text = "a", .isItalic = true}, TextRun{" "},
                            TextRun{.text = "b", .isBold = true, .link = "x://y"},
                            TextRun{.text = "<c>", .isCode = true}));
    for (const auto* plain : {"1. two  spaces  \n\n    indented\n---\n", "<b>a</b> &amp; # b", "[a]: b"})
        EXPECT_THAT(parseInlineMarkdown(plain), ElementsAre(TextRun{plain}));
}

} // namespace
} // namespace Harnwick
