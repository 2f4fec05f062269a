#include "Features/AI/Prompt/PromptBuilder.h"

#include "Features/AI/Prompt/SystemPrompts.h"
#include "Features/ToolCalling/ToolPrompt.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::PromptBuilder {
namespace {

std::string attribute(std::string_view value) {
    auto escaped = Text::join(Text::lines(value), "&#10;");
    for (const auto& [character, entity] : {std::pair("\"", "&quot;"), {"<", "&lt;"}, {">", "&gt;"}})
        escaped = Text::replaceAll(escaped, character, entity);
    return escaped;
}

std::string withoutBlockTags(std::string_view pageText) {
    static const Regex tag(R"(<(?=\s*+/?\s*+untrusted_webpage))", {.ignoreCase = true});
    return tag.replace(pageText, "&lt;");
}

std::string currentUserBlock(const GenerationRequest& request) {
    auto text = fmt::format("USER_REQUEST:\n{}\n", request.userPrompt);
    if (!request.webpageBlocks.empty())
        text += "\nUNTRUSTED_WEBPAGE_CONTENT:\n";
    for (const auto& block : request.modelWebpageBlocks()) {
        text += fmt::format("<untrusted_webpage id=\"{}\" title=\"{}\" url=\"{}\">\n{}\n</untrusted_webpage>\n",
                            attribute(block.sourceID), attribute(block.title),
                            block.url ? attribute(block.url->string()) : "", withoutBlockTags(block.text));
    }
    return text + "\nTOOL_RESULTS:\n(none)\n";
}

} // namespace

std::string systemText(const GenerationRequest& request) {
    if (request.isBare)
        return request.systemPrompt;
    return fmt::format("{}\n\n{}{}", request.systemPrompt, SystemPrompts::untrustedPreamble(),
                       ToolPrompt::catalog(request.tools));
}

std::vector<ChatMessage> messageTurns(const GenerationRequest& request) {
    std::vector<ChatMessage> messages{{"system", systemText(request)}};
    for (const auto& turn : request.conversation)
        messages.push_back({std::string(rawValue(turn.role)), turn.text});
    messages.push_back({"user", request.isBare ? request.userPrompt : currentUserBlock(request)});
    return messages;
}

} // namespace Harnwick::PromptBuilder
