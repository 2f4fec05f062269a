// A model's reply is hostile: whatever it writes, at most one call comes out, and it keeps the format's promises.
#include "Features/ToolCalling/ToolCallParser.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"
#include "Require.h"

using namespace Harnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const auto parsed = ToolCallParser::parse(reply);
    require(parsed.text.size() <= reply.size());
    if (!parsed.call) {
        require(parsed.text == Text::trim(reply));
        return 0;
    }
    const auto& call = *parsed.call;
    require(!call.name.empty() && !Text::isLongerThan(call.name, ToolCallParser::longestName));
    const auto arguments = parseJSON(call.argumentsJSON);
    require(arguments && arguments->is_object());
    // What the parser found, it finds again on its own.
    require(ToolCallParser::call(R"({"name":)" + jsonText(call.name) + R"(,"arguments":)" + call.argumentsJSON + "}")
                .has_value());
    return 0;
}
