#include "Core/Security/PromptInjectionScanner.h"
#include "Core/Security/ScriptMessagePolicy.h"
#include "Require.h"

#include <nlohmann/json.hpp>

using namespace Harnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PromptInjectionScanner::scan(text);

    if (const auto message = ScriptMessagePolicy::parseJSONObject(text)) {
        require(message->is_object() && std::ranges::none_of(*message, &JSON::is_null));
        require(ScriptMessagePolicy::parseMessageBody(message->dump()) == message);
    }
    return 0;
}
