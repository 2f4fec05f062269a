// A model writes a call's arguments: the helpers never fail, an identifier they accept is safe in a script, and a
// quoted text stays one string literal.
#include "Core/Utilities/HarnwickError.h"
#include "Features/Agent/ToolRegistry.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"
#include "Require.h"

using namespace Harnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ToolRegistry registry;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (const auto key : {"ref", "text", "submit", "url"})
        (void)ToolRegistry::argument(text, key);
    (void)ToolRegistry::significantArgumentText(text);

    if (ToolRegistry::isSafeIdentifier(text)) {
        const auto trimmed = Text::trim(text);
        for (const char forbidden : std::string_view("'\"`\\<>(){};= \n"))
            require(!Text::contains(trimmed, std::string_view(&forbidden, 1)));
    }

    const auto quoted = ToolRegistry::jsString(text);
    const auto back = parseJSON(quoted);
    require(back && back->is_string());

    for (const auto* name : {"click", "scroll", "observePage"}) {
        try {
            const auto preview = registry.validate({name, std::string(text)}, AgentPermissionLevel::assisted);
            require(preview.action == name && preview.dataInvolved == text);
        } catch (const HarnwickError& error) {
            require(error.kind() == HarnwickError::Kind::permissionDenied);
        }
    }
    return 0;
}
