#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Features/AddressBar/VoiceQueryRouter.h"
#include "Platform/Base/Containers.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using Row = std::pair<std::string, std::string>;

std::string described(const AddressBarIntent& intent) {
    return std::visit(Overloaded{
                          [](const Intent::Navigate& navigate) { return "open " + navigate.url.string(); },
                          [](const Intent::Search& search) { return "search " + search.query; },
                          [](const Intent::AIQuery& query) { return "ask " + query.question; },
                          [](Intent::BlockedSensitiveInput) { return std::string("blocked"); },
                      },
                      intent);
}

TEST(AddressBarIntentClassifier, TellsAddressesQuestionsAndSearchesApart) {
    const Row rows[] = {
        {" \n", "search "},
        {" example.org\u00A0", "open https://example.org"},
        {"explain.example/?n=4111111111111111", "open https://explain.example/?n=4111111111111111"},
        {" What is a black hole ", "ask What is a black hole"},
        {"how doesnt this work", "ask how doesnt this work"},
        {"Please EXPLAIN monads", "ask Please EXPLAIN monads"},
        {"deli5 menu", "ask deli5 menu"},
        {"whatever", "search whatever"},
        {"so what now", "search so what now"},
        {"name@example.org", "search name@example.org"},
        {"see a.example/x:y@z", "search see a.example/x:y@z"},
        {"javascript:alert(1)", "search javascript:alert(1)"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(described(AddressBarIntentClassifier::classify(text)), expected);
}

TEST(AddressBarIntentClassifier, BlocksSensitiveText) {
    for (const std::string& text : std::vector<std::string>{
             "https://user@example.org", "ftp://user@example.org/a", "user:secret@example.org", "meet at 10:30 @ home",
             "HTTP://example.org/a b", "https:", "4111 1111 1111 1111", "explain 4111-1111-1111-1111 please",
             "4222222222222", "1234567890123, 378282246310005", std::string(16'385, 'a')})
        EXPECT_EQ(described(AddressBarIntentClassifier::classify(text)), "blocked") << text.substr(0, 40);

    for (const std::string& text :
         std::vector<std::string>{"", "4111 1111 1111 1112", "4111 1111 1111 1111 123", "4111  1111 1111 1111",
                                  std::string(12, '0'), std::string(20, '0'), " " + std::string(16'384, 'a')})
        EXPECT_FALSE(AddressBarIntentClassifier::unsafeForSearch(text)) << text.substr(0, 40);
}

TEST(VoiceQueryRouter, AsksOnlyAfterAWakePhrase) {
    const Row rows[] = {
        {"Hey Veltrose, what is a quasar?", "ask what is a quasar"},
        {"ASK AI: ¿Qué es İzmir?", "ask Qué es İzmir"},
        {"AS\u212A A.I. — why…", "ask why"},
        {"ask ai!", "search ask ai!"},
        {"ask aim high", "search ask aim high"},
        {"ask ai2 help", "search ask ai2 help"},
        {"ask aié x", "search ask aié x"},
        {"explain monads", "search explain monads"},
        {" example.org ", "search example.org"},
        {"ask ai 4111 1111 1111 1111", "blocked"},
    };
    for (const auto& [transcript, expected] : rows)
        EXPECT_EQ(described(VoiceQueryRouter::route(transcript)), expected);
}

} // namespace
} // namespace Harnwick
