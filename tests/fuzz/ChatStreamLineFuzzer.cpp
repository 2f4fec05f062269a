// A vendor's streamed reply is outside input: whatever its lines hold, each one is read to at most one piece of
// text or one failure, and what is taken from it is text.
#include "Features/AI/Providers/ChatStreamLine.h"
#include "Platform/Text/Text.h"
#include "Require.h"

using namespace Harnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    for (const auto line : Text::split(reply, "\n")) {
        for (const auto format :
             {ChatStreamLine::Format::openAI, ChatStreamLine::Format::anthropic, ChatStreamLine::Format::gemini}) {
            const auto said = ChatStreamLine::read(line, format);
            require(Text::isValidUTF8(said.text));
            // Only a JSON object says anything but the end.
            if (said.kind == ChatStreamLine::Kind::piece || said.kind == ChatStreamLine::Kind::failure)
                require(Text::contains(line, "{") && Text::contains(line, "}"));
            if (said.kind == ChatStreamLine::Kind::end)
                require(format == ChatStreamLine::Format::openAI && Text::contains(line, "[DONE]"));
            if (said.kind != ChatStreamLine::Kind::piece && said.kind != ChatStreamLine::Kind::failure)
                require(said.text.empty());
        }
    }
    return 0;
}
