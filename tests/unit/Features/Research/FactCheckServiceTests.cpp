#include "Core/Persistence/RecordStore.h"
#include "Features/Research/FactCheckService.h"
#include "support/TestSupport.h"
#include "unit/Features/Research/FakeWeb.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Assessed = std::pair<std::string, std::string>;

/// A sentence of exactly that many characters.
std::string sentence(std::size_t characters) {
    auto text = std::string("Claim about") + std::string(characters, ' ');
    for (std::size_t i = 12; i < characters; i += 2)
        text[i] = 'x';
    text.resize(characters);
    text.back() = 'x';
    return text;
}

PageContent page(std::string text) {
    auto made = PageContent::empty(URL("https://page.example/"), "Page");
    made.readerText = std::move(text);
    return made;
}

std::string claim(int number) {
    return fmt::format("Claim {} says the harbour ferry sails at dawn every day", number);
}

TEST(FactCheckTerms, AreSharedByTwoOrByAThirdOfTheLongerWords) {
    const auto nine = "alpha bravo charlie delta echoes foxtrot golfing hotels indigo";
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {nine, "ALPHA and bravo", false},
        {nine, "alpha, bravo; charlie", true},
        {"alpha bravo charlie delta echoes foxtrot", "delta echoes", true},
        {"alpha bravo charlie delta echoes foxtrot", "delta", false},
        // A term matches inside a longer word, in any case.
        {"harbour ferries", "HARBOURS and ferriesque", true},
        // Words of four characters or fewer and stop words are no terms.
        {"the cat sat with their dogs", "the cat sat with their dogs", false},
        // A comma stays with its word; a repeated term counts twice.
        {"ferry, bridge", "ferry bridge", false},
        {"harbour harbour", "harbour", true},
        // Only U+0020 splits terms.
        {"harbour\tferry bridge", "harbour ferry", false},
    };
    for (const auto& [claim, text, expected] : cases)
        EXPECT_EQ(FactCheckService::sharesTerms(claim, text), expected) << claim << " / " << text;
}

class FactCheckTest : public testing::Test {
protected:
    TemporaryDirectory folder;
    RecordStore store{folder.path() / "store"};
    NetworkTransparencyLog log{store};
    FakeWeb web;
    FactCheckService service{log, web.reading()};
    PageContent checked = page([] {
        std::string text;
        for (int i = 1; i <= 7; ++i)
            text += claim(i) + ". ";
        return text;
    }());

    std::vector<std::string> logged() const {
        std::vector<std::string> entries;
        for (const auto& event : log.recent())
            entries.insert(entries.begin(), event.reason + " " + event.destination);
        return entries;
    }

    std::vector<Assessed> assess(bool searchWeb, bool isPrivate = false) {
        std::vector<Assessed> rows;
        for (const auto& each : wait(service.assess(checked, searchWeb, isPrivate)))
            rows.emplace_back(each.label, each.evidence);
        return rows;
    }
};

TEST_F(FactCheckTest, ClaimsAreTrimmedPiecesOf41To219CharactersAtMostFive) {
    const auto claims = [&](const std::string& text) { return service.claims(page(text)); };
    EXPECT_THAT(claims("  " + sentence(40) + ". " + sentence(41) + "!\n" + sentence(219) + "? " + sentence(220) + "."),
                ElementsAre(sentence(41), sentence(219)));
    // A decimal point ends no sentence.
    EXPECT_THAT(claims("The rate rose to 3.5 percent over the last twelve months of the survey."),
                ElementsAre("The rate rose to 3.5 percent over the last twelve months of the survey"));
    std::string seven;
    for (int i = 1; i <= 7; ++i)
        seven += claim(i) + ". ";
    EXPECT_THAT(claims(seven), ElementsAre(claim(1), claim(2), claim(3), claim(4), claim(5)));
    EXPECT_THAT(claims(""), IsEmpty());
    // A title and the headings stand on lines of their own, without a full stop, and join no claim.
    EXPECT_THAT(
        claims("Ferry claims\n\n" + claim(1) + ".\n\nTimes of the harbour ferry\nSummer season\n\n" + claim(2) + "."),
        ElementsAre(claim(1), claim(2)));
}

TEST_F(FactCheckTest, ClaimsEndWhereTheLanguageOfThePageEndsASentence) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> claims;
    };
    const Case cases[] = {
        {"figures and titles",
         "The ticket to the island costs 3.50 euros for every adult passenger. Dr. Patel runs the small clinic "
         "beside the harbour every weekday morning.",
         {"The ticket to the island costs 3.50 euros for every adult passenger",
          "Dr. Patel runs the small clinic beside the harbour every weekday morning"}},
        {"initials and abbreviations",
         "The first novel by J. K. Rowling came out in the summer of the year 1997. Ferries run more often in "
         "summer, e.g. the early boat to the island.",
         {"The first novel by J. K. Rowling came out in the summer of the year 1997",
          "Ferries run more often in summer, e.g. the early boat to the island"}},
        {"a German ordinal and an abbreviation",
         "Das große Hafenfest der Stadt beginnt am 3. Oktober mit einem langen Umzug durch die ganze Altstadt. "
         "Viele Fähren fahren dann öfter, z. B. die Linie zur Insel am frühen Morgen und am späten Abend.",
         {"Das große Hafenfest der Stadt beginnt am 3. Oktober mit einem langen Umzug durch die ganze Altstadt",
          "Viele Fähren fahren dann öfter, z. B. die Linie zur Insel am frühen Morgen und am späten Abend"}},
        {"a German sentence that ends in a number",
         "Die Fahrt zur Insel kostet 5 Euro, und Kinder unter zw\u00f6lf Jahren zahlen nur 3. Im Winter f\u00e4hrt "
         "die F\u00e4hre nur zweimal am Tag, z. B. am 24. Dezember.",
         {"Die Fahrt zur Insel kostet 5 Euro, und Kinder unter zw\u00f6lf Jahren zahlen nur 3",
          "Im Winter f\u00e4hrt die F\u00e4hre nur zweimal am Tag, z. B. am 24. Dezember"}},
        {"abbreviations before a sentence and within one",
         "The harbour office stands at the far end of Harbour St. Its staff answer calls about the ferries "
         "from 6 a.m. Monday to Friday and until noon on Saturday.",
         {"The harbour office stands at the far end of Harbour St",
          "Its staff answer calls about the ferries from 6 a.m. Monday to Friday and until noon on Saturday"}},
        {"a German number before a sentence",
         "Die kleine F\u00e4hre zur Insel legt jeden Morgen ab vom Anleger 3. Von dort geht es in zwanzig Minuten "
         "hin\u00fcber zum alten Hafen der Insel.",
         {"Die kleine F\u00e4hre zur Insel legt jeden Morgen ab vom Anleger 3",
          "Von dort geht es in zwanzig Minuten hin\u00fcber zum alten Hafen der Insel"}},
        {"Japanese full stops",
         "東京の港では毎朝早くから漁船が戻ってきて、市場には新鮮な魚がたくさん並ぶので、多くの観光客が朝から訪れます。"
         "夏になると島へ向かうフェリーの便が増えて、家族連れや学生のグループが週末ごとに港の待合室を埋めるようになりま"
         "す。",
         {"東京の港では毎朝早くから漁船が戻ってきて、市場には新鮮な魚がたくさん並ぶので、多くの観光客が朝から訪れます",
          "夏になると島へ向かうフェリーの便が増えて、家族連れや学生のグループが週末ごとに港の待合室を埋めるようになりま"
          "す"}},
        {"English abbreviations and figures",
         "The U.S. Coast Guard opened a new station on the island in the spring of 2019. Boats No. 5 and No. 7 "
         "leave St. Mary's pier at 9 a.m. and return at 5 p.m. every day. The authority paid 1,000.50 euros for "
         "each of the new buoys, etc. The old pier was closed for repairs all winter long\u2026 The new one "
         "opened in the spring of the following year.",
         {"The U.S. Coast Guard opened a new station on the island in the spring of 2019",
          "Boats No. 5 and No. 7 leave St. Mary's pier at 9 a.m. and return at 5 p.m. every day",
          "The authority paid 1,000.50 euros for each of the new buoys, etc",
          "The old pier was closed for repairs all winter long",
          "The new one opened in the spring of the following year"}},
        {"French and Spanish abbreviations",
         "M. Dupont a ouvert la boulangerie de la rue Saint-Jean en 1998 avec sa femme. El Sr. Garc\u00eda "
         "vende 1.000,50 kilos de sal cada a\u00f1o, p. ej. a los pescadores del pueblo.",
         {"M. Dupont a ouvert la boulangerie de la rue Saint-Jean en 1998 avec sa femme",
          "El Sr. Garc\u00eda vende 1.000,50 kilos de sal cada a\u00f1o, p. ej. a los pescadores del pueblo"}},
        {"Spanish and German abbreviations of streets and titles",
         "La panader\u00eda de la Avda. Col\u00f3n abri\u00f3 en 1985 y todav\u00eda vende pan cada ma\u00f1ana. "
         "Dña. Carmen atiende a los clientes de la tienda desde hace veinte a\u00f1os.",
         {"La panader\u00eda de la Avda. Col\u00f3n abri\u00f3 en 1985 y todav\u00eda vende pan cada ma\u00f1ana",
          "Dña. Carmen atiende a los clientes de la tienda desde hace veinte a\u00f1os"}},
        {"a Japanese quotation that ends with a full stop",
         "\u6e2f\u306e\u98df\u5802\u306e\u4e3b\u4eba\u306f\u300c\u660e\u65e5\u306e\u671d\u3082\u65b0\u9bae\u306a\u9b5a"
         "\u304c\u305f\u304f\u3055\u3093\u5165\u308b\u306e\u3067\u3001\u305c\u3072\u65e9\u3081\u306b\u6765\u3066\u304f"
         "\u3060\u3055\u3044\u3002\u300d\u3068\u7b11\u9854\u3067\u5ba2\u306b\u8a71\u3057\u3066\u3044\u307e\u3057\u305f"
         "\u3002",
         {"\u6e2f\u306e\u98df\u5802\u306e\u4e3b\u4eba\u306f\u300c\u660e\u65e5\u306e\u671d\u3082\u65b0\u9bae\u306a\u9b5a"
          "\u304c\u305f\u304f\u3055\u3093\u5165\u308b\u306e\u3067\u3001\u305c\u3072\u65e9\u3081\u306b\u6765\u3066\u304f"
          "\u3060\u3055\u3044\u3002\u300d\u3068\u7b11\u9854\u3067\u5ba2\u306b\u8a71\u3057\u3066\u3044\u307e\u3057"
          "\u305f"}},
        {"a quoted sentence",
         "The captain told the crowd \"The ferry will leave on time today.\" The passengers did not believe "
         "him at all that morning.",
         {"The captain told the crowd \"The ferry will leave on time today.\"",
          "The passengers did not believe him at all that morning"}},
        {"Chinese, Hindi and Arabic marks",
         "\u6e2f\u53e3\u6bcf\u5929\u65e9\u4e0a\u90fd\u6709\u5f88\u591a\u6e14\u8239\u56de\u6765"
         "\uff0c\u5e02\u573a\u4e0a\u6446\u6ee1\u4e86\u65b0\u9c9c\u7684\u9c7c\u548c\u6d77\u4ea7"
         "\u54c1\uff0c\u8bb8\u591a\u6e38\u5ba2\u4e00\u5927\u65e9\u5c31\u6765\u8fd9\u91cc\u53c2"
         "\u89c2\u548c\u8d2d\u4e70\u3002\u6e38\u5ba2\u4eec\u662f\u5426\u613f\u610f\u5728\u590f"
         "\u5929\u7684\u5468\u672b\u65e9\u8d77\uff0c\u5750\u8239\u53bb\u5c9b\u4e0a\u770b\u770b"
         "\u8fd9\u4e2a\u70ed\u95f9\u7684\u5e02\u573a\u548c\u53e4\u8001\u7684\u706f\u5854\u548c\u7f8e\u4e3d\u7684\u6d77"
         "\u6ee9\u5462"
         "\uff1f\u90a3\u91cc\u7684\u98ce\u666f\u771f\u7684\u975e\u5e38\u7f8e\u4e3d\uff0c\u8fd8\u6709\u5f88\u591a\u597d"
         "\u5403\u7684\u6d77\u9c9c\u5c0f\u5403\uff0c\u6bcf"
         "\u4e00\u4e2a\u6765\u8fc7\u7684\u4eba\u90fd\u8bf4\u4ee5\u540e\u8fd8\u8981\u518d\u6765"
         "\u4e00\u6b21\uff01 "
         "\u0939\u0930 \u0938\u0941\u092c\u0939 \u092c\u0902\u0926\u0930\u0917\u093e\u0939 \u092a\u0930 "
         "\u092e\u091b\u0941\u0906\u0930\u094b\u0902 \u0915\u0940 \u0928\u093e\u0935\u0947\u0902 "
         "\u0932\u094c\u091f\u0924\u0940 \u0939\u0948\u0902 \u0914\u0930 \u092c\u093e\u091c\u093c\u093e"
         "\u0930 \u092e\u0947\u0902 \u092d\u0940\u0921\u093c \u0932\u0917\u0924\u0940 \u0939\u0948"
         "\u0964 "
         "\u0647\u0644 \u062a\u063a\u0627\u062f\u0631 \u0627\u0644\u0639\u0628\u0627\u0631\u0629 "
         "\u0625\u0644\u0649 \u0627\u0644\u062c\u0632\u064a\u0631\u0629 \u0627\u0644\u0645\u064a"
         "\u0646\u0627\u0621 \u0643\u0644 \u062b\u0644\u0627\u062b\u064a\u0646 \u062f\u0642\u064a"
         "\u0642\u0629 \u0637\u0648\u0627\u0644 \u0627\u0644\u0635\u064a\u0641\u061f",
         {"\u6e2f\u53e3\u6bcf\u5929\u65e9\u4e0a\u90fd\u6709\u5f88\u591a\u6e14\u8239\u56de\u6765"
          "\uff0c\u5e02\u573a\u4e0a\u6446\u6ee1\u4e86\u65b0\u9c9c\u7684\u9c7c\u548c\u6d77\u4ea7"
          "\u54c1\uff0c\u8bb8\u591a\u6e38\u5ba2\u4e00\u5927\u65e9\u5c31\u6765\u8fd9\u91cc\u53c2"
          "\u89c2\u548c\u8d2d\u4e70",
          "\u6e38\u5ba2\u4eec\u662f\u5426\u613f\u610f\u5728\u590f"
          "\u5929\u7684\u5468\u672b\u65e9\u8d77\uff0c\u5750\u8239\u53bb\u5c9b\u4e0a\u770b\u770b"
          "\u8fd9\u4e2a\u70ed\u95f9\u7684\u5e02\u573a\u548c\u53e4\u8001\u7684\u706f\u5854\u548c\u7f8e\u4e3d\u7684\u6d77"
          "\u6ee9\u5462",
          "\u90a3\u91cc\u7684\u98ce\u666f\u771f\u7684\u975e\u5e38\u7f8e\u4e3d\uff0c\u8fd8\u6709\u5f88\u591a\u597d\u5403"
          "\u7684\u6d77\u9c9c\u5c0f\u5403\uff0c\u6bcf"
          "\u4e00\u4e2a\u6765\u8fc7\u7684\u4eba\u90fd\u8bf4\u4ee5\u540e\u8fd8\u8981\u518d\u6765"
          "\u4e00\u6b21",
          "\u0939\u0930 \u0938\u0941\u092c\u0939 \u092c\u0902\u0926\u0930\u0917\u093e\u0939 \u092a\u0930 "
          "\u092e\u091b\u0941\u0906\u0930\u094b\u0902 \u0915\u0940 \u0928\u093e\u0935\u0947\u0902 "
          "\u0932\u094c\u091f\u0924\u0940 \u0939\u0948\u0902 \u0914\u0930 \u092c\u093e\u091c\u093c\u093e"
          "\u0930 \u092e\u0947\u0902 \u092d\u0940\u0921\u093c \u0932\u0917\u0924\u0940 \u0939\u0948",
          "\u0647\u0644 \u062a\u063a\u0627\u062f\u0631 \u0627\u0644\u0639\u0628\u0627\u0631\u0629 "
          "\u0625\u0644\u0649 \u0627\u0644\u062c\u0632\u064a\u0631\u0629 \u0627\u0644\u0645\u064a"
          "\u0646\u0627\u0621 \u0643\u0644 \u062b\u0644\u0627\u062b\u064a\u0646 \u062f\u0642\u064a"
          "\u0642\u0629 \u0637\u0648\u0627\u0644 \u0627\u0644\u0635\u064a\u0641"}},
        {"questions and exclamations",
         "Is the harbour ferry really the fastest way to reach the island? It leaves every thirty minutes all "
         "summer long!",
         {"Is the harbour ferry really the fastest way to reach the island",
          "It leaves every thirty minutes all summer long"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(service.claims(page(each.text)), each.claims);
    }
}

TEST_F(FactCheckTest, ClaimsEndWhereTheWordsAfterAFullStopShowThatTheSentenceEnds) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> claims;
    };
    const Case cases[] = {
        // After a company's, a street's or a measure's abbreviation, a capital begins a sentence.
        {"a company's abbreviation before a name",
         "The island ferries are run by Harbour Lines Inc. Anna Berg founded the company in the spring of 1998.",
         {"The island ferries are run by Harbour Lines Inc", "Anna Berg founded the company in the spring of 1998"}},
        {"company abbreviations before nouns",
         "The new quay was paid for by Berg and Partners Ltd. Tickets for the first crossing went on sale in May. "
         "The two engines were built by North Sea Freight Corp. Engineers from the yard tested them all winter.",
         {"The new quay was paid for by Berg and Partners Ltd", "Tickets for the first crossing went on sale in May",
          "The two engines were built by North Sea Freight Corp", "Engineers from the yard tested them all winter"}},
        {"a company abbreviation before a noun",
         "The small café on the pier belongs to Baxter Bros. Volunteers from the town paint it every spring.",
         {"The small café on the pier belongs to Baxter Bros", "Volunteers from the town paint it every spring"}},
        {"a street after its name, and a word that the page writes in small letters",
         "The harbour office stands at the very end of Harbour St. Passengers buy their tickets there. Most "
         "passengers come by bus. The two new ferries for the island were built in the U.S. Shipyards there build "
         "ferries for many countries, and most shipyards in the region build fishing boats.",
         {"The harbour office stands at the very end of Harbour St",
          "The two new ferries for the island were built in the U.S",
          "Shipyards there build ferries for many countries, and most shipyards in the region build fishing boats"}},
        {"a measure's abbreviation before a sentence",
         "The crossing to the island takes fifty minutes approx. The return trip takes a little longer in winter.",
         {"The crossing to the island takes fifty minutes approx", "The return trip takes a little longer in winter"}},
        {"a German number that is no ordinal",
         "Die Zahl der t\u00e4glichen F\u00e4hren zur Insel stieg im Sommer von 10 auf 12. Fahrg\u00e4ste loben vor "
         "allem die sp\u00e4te F\u00e4hre am Abend.",
         {"Die Zahl der t\u00e4glichen F\u00e4hren zur Insel stieg im Sommer von 10 auf 12",
          "Fahrg\u00e4ste loben vor allem die sp\u00e4te F\u00e4hre am Abend"}},
        {"a word in capitals before a name that the page writes within its sentences",
         "The tickets for the island ferry were bought by Anna for the whole family. They watched the final of the cup "
         "on the big TV. Anna came home late after the game at the harbour.",
         {"The tickets for the island ferry were bought by Anna for the whole family",
          "They watched the final of the cup on the big TV", "Anna came home late after the game at the harbour"}},
        // An abbreviation in brackets, before initials, an initial before a name with particles, a title in small
        // letters.
        {"an abbreviation in brackets",
         "The timetable of the winter ferries is in the harbour report (ibid. Table 3) for every month of the year.",
         {"The timetable of the winter ferries is in the harbour report (ibid. Table 3) for every month of the year"}},
        {"a French abbreviation before initials",
         "Les Romains ont fond\u00e9 le premier port de la ville vers 52 av. J.-C. et l\u2019ont agrandi plus tard.",
         {"Les Romains ont fond\u00e9 le premier port de la ville vers 52 av. J.-C. et l\u2019ont agrandi plus tard"}},
        {"Spanish initials before names with particles",
         "La historia del puerto la escribi\u00f3 A. Del R\u00edo en un libro que todav\u00eda se vende en el muelle. "
         "El reportaje sobre la nueva lonja lo firm\u00f3 la periodista M. L. Las Heras el domingo pasado.",
         {"La historia del puerto la escribi\u00f3 A. Del R\u00edo en un libro que todav\u00eda se vende en el muelle",
          "El reportaje sobre la nueva lonja lo firm\u00f3 la periodista M. L. Las Heras el domingo pasado"}},
        {"Italian initials and titles in small letters",
         "Il nuovo orario dei traghetti \u00e8 stato annunciato ieri da L. Di Maio davanti al porto. La nuova "
         "biglietteria del porto \u00e8 stata progettata dal dott. Bianchi con due colleghi. Il contratto per la "
         "nuova banchina \u00e8 stato firmato ieri dall'avv. Verdi in comune.",
         {"Il nuovo orario dei traghetti \u00e8 stato annunciato ieri da L. Di Maio davanti al porto",
          "La nuova biglietteria del porto \u00e8 stata progettata dal dott. Bianchi con due colleghi",
          "Il contratto per la nuova banchina \u00e8 stato firmato ieri dall'avv. Verdi in comune"}},
        {"Dutch initials and titles",
         "Het nieuwe boek over de oude haven werd geschreven door J. Van der Berg uit Rotterdam. De rondleiding door "
         "de oude haven begint om tien uur met mw. De Vries bij de ingang.",
         {"Het nieuwe boek over de oude haven werd geschreven door J. Van der Berg uit Rotterdam",
          "De rondleiding door de oude haven begint om tien uur met mw. De Vries bij de ingang"}},
        {"Polish abbreviations in small letters",
         "Wiele statk\u00f3w wycieczkowych zatrzymuje si\u0119 w du\u017cych portach, np. Gda\u0144sku i Gdyni. Nowy "
         "port jachtowy otworzy\u0142 wczoraj prof. Kowalski z uniwersytetu morskiego. Biuro kapitanatu mie\u015bci "
         "si\u0119 przy ul. D\u0142ugiej obok starego spichlerza. Msza dla rybak\u00f3w odbywa si\u0119 w "
         "ko\u015bciele \u015bw. Anny ka\u017cdej niedzieli.",
         {"Wiele statk\u00f3w wycieczkowych zatrzymuje si\u0119 w du\u017cych portach, np. Gda\u0144sku i Gdyni",
          "Nowy port jachtowy otworzy\u0142 wczoraj prof. Kowalski z uniwersytetu morskiego",
          "Biuro kapitanatu mie\u015bci si\u0119 przy ul. D\u0142ugiej obok starego spichlerza",
          "Msza dla rybak\u00f3w odbywa si\u0119 w ko\u015bciele \u015bw. Anny ka\u017cdej niedzieli"}},
        // A quotation that ends in "!" or "?" before the verb that says who spoke.
        {"quotations before their speakers",
         "\u201cGet on board now, the wind is turning!\u201d shouted the captain to the people on the quay. "
         "\u201cIs the ferry from the island late again?\u201d asked the woman at the ticket office.",
         {"\u201cGet on board now, the wind is turning!\u201d shouted the captain to the people on the quay",
          "\u201cIs the ferry from the island late again?\u201d asked the woman at the ticket office"}},
        {"Spanish and French quotations",
         "\u00ab\u00a1Nos vamos ya, que sube la marea!\u00bb grit\u00f3 el capit\u00e1n desde el puente del barco.",
         {"\u00ab\u00a1Nos vamos ya, que sube la marea!\u00bb grit\u00f3 el capit\u00e1n desde el puente del barco"}},
        {"a French quotation with its spaces",
         "\u00ab Nous partons tout de suite, la mar\u00e9e monte ! \u00bb s'\u00e9cria le capitaine du bateau.",
         {"\u00ab Nous partons tout de suite, la mar\u00e9e monte ! \u00bb s'\u00e9cria le capitaine du bateau"}},
        // What held before goes on holding.
        {"units, titles before particles, Hindi titles and a list's end",
         "Im vergangenen Jahr fuhren 3,5 Mio. Fahrg\u00e4ste mit den F\u00e4hren zwischen Hafen und Insel.",
         {"Im vergangenen Jahr fuhren 3,5 Mio. Fahrg\u00e4ste mit den F\u00e4hren zwischen Hafen und Insel"}},
        {"French and Spanish titles before particles",
         "M. Le Goff, maire du port depuis douze ans, prendra la parole demain matin. Hier soir, M. Du Pont a "
         "pr\u00e9sent\u00e9 les nouveaux horaires des bateaux pour l\u2019\u00eele.",
         {"M. Le Goff, maire du port depuis douze ans, prendra la parole demain matin",
          "Hier soir, M. Du Pont a pr\u00e9sent\u00e9 les nouveaux horaires des bateaux pour l\u2019\u00eele"}},
        {"a Spanish title before particles",
         "Ayer por la tarde el Sr. De la Fuente present\u00f3 los nuevos horarios del puerto.",
         {"Ayer por la tarde el Sr. De la Fuente present\u00f3 los nuevos horarios del puerto"}},
        {"Hindi titles",
         "डॉ. शर्मा ने बंदरगाह के पास एक नया अस्पताल खोला है जो हर दिन खुला रहता है। प्रो. वर्मा ने छात्रों को बंदरगाह "
         "के इतिहास के बारे में एक लंबा भाषण दिया।",
         {"डॉ. शर्मा ने बंदरगाह के पास एक नया अस्पताल खोला है जो हर दिन खुला रहता है",
          "प्रो. वर्मा ने छात्रों को बंदरगाह के इतिहास के बारे में एक लंबा भाषण दिया"}},
        {"a list's end before a sentence",
         "Visitors to the island should bring hats, gloves, sun cream, water, etc. Tickets for the evening boat "
         "cost five euros at the quay.",
         {"Visitors to the island should bring hats, gloves, sun cream, water, etc",
          "Tickets for the evening boat cost five euros at the quay"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(service.claims(page(each.text)), each.claims);
    }
}

TEST_F(FactCheckTest, WithoutTheWebEveryClaimIsOnlyOnThePageAndNothingIsSent) {
    EXPECT_EQ(assess(false), std::vector(5, Assessed(FactCheckService::onPage, FactCheckService::notChecked)));
    EXPECT_THAT(web.searched, IsEmpty());
    EXPECT_THAT(logged(), IsEmpty());
}

TEST_F(FactCheckTest, EachOfTheFirstThreeClaimsIsSearchedAndItsFirstResultRead) {
    const std::string agrees = "https://agrees.example/a", differs = "https://differs.example/",
                      local = "http://192.168.1.1/";
    web.results[claim(1)] = resultsPage({agrees, differs});
    web.results[claim(2)] = resultsPage({differs});
    web.results[claim(3)] = resultsPage({agrees});
    web.pages[agrees] = "<p>The HARBOUR ferry sails early.</p>";
    web.pages[differs] = "<p>" + std::string(300, 'z') + "</p>";

    const auto rows = assess(true);
    EXPECT_THAT(web.searched, ElementsAre(claim(1), claim(2), claim(3)));
    EXPECT_THAT(web.fetched, ElementsAre(agrees, differs, agrees));
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0], (Assessed(FactCheckService::supported, agrees + " \u2014 The HARBOUR ferry sails early.")));
    EXPECT_EQ(rows[1], (Assessed(FactCheckService::unverified, differs + " \u2014 " + std::string(180, 'z'))));
    EXPECT_THAT(logged(), ElementsAre("Fact check search html.duckduckgo.com", "Fact check fetch agrees.example",
                                      "Fact check search html.duckduckgo.com", "Fact check fetch differs.example",
                                      "Fact check search html.duckduckgo.com", "Fact check fetch agrees.example"));

    // The same labels in private, and nothing in the log.
    log.clear();
    EXPECT_EQ(assess(true, true), rows);
    EXPECT_THAT(logged(), IsEmpty());

    // A search that fails, one without results, a result that fails and a result on the local network.
    web.results.erase(claim(1));
    web.results[claim(2)] = "<p>No results.</p>";
    web.results[claim(3)] = resultsPage({"https://gone.example/"});
    web.fetched.clear();
    EXPECT_THAT(assess(true), ElementsAre(Assessed("Unverified", FactCheckService::noSearchPage),
                                          Assessed("Unverified", FactCheckService::noIndependentPage),
                                          Assessed("Unverified", FactCheckService::noIndependentPage)));
    EXPECT_THAT(logged(), ElementsAre("Fact check search html.duckduckgo.com", "Fact check search html.duckduckgo.com",
                                      "Fact check search html.duckduckgo.com", "Fact check fetch gone.example"));
    web.results[claim(3)] = resultsPage({local});
    web.refused = {local};
    log.clear();
    web.fetched.clear();
    EXPECT_EQ(assess(true).back().second, FactCheckService::noIndependentPage);
    EXPECT_THAT(web.fetched, IsEmpty());
    EXPECT_THAT(logged(), testing::Not(testing::Contains(testing::HasSubstr("fetch"))));
}

} // namespace
} // namespace Harnwick
