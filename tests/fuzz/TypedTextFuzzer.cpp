#include "Core/Security/URLValidator.h"
#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Features/AddressBar/VoiceQueryRouter.h"
#include "Require.h"

using namespace Harnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto typed = AddressBarIntentClassifier::classify(text);
    if (const auto* navigate = std::get_if<Intent::Navigate>(&typed))
        require(URLValidator::isWebAddress(navigate->url));
    if (const auto* search = std::get_if<Intent::Search>(&typed))
        require(!AddressBarIntentClassifier::unsafeForSearch(search->query));

    require(!std::holds_alternative<Intent::Navigate>(VoiceQueryRouter::route(text)));
    return 0;
}
