#include "Features/AI/GenerationRequest.h"

namespace Harnwick {

std::vector<UntrustedContent> GenerationRequest::modelWebpageBlocks() const {
    auto blocks = webpageBlocks;
    for (std::size_t number = 1; auto& block : blocks) {
        block.url = block.url && block.url->isWeb() ? URL::parse(block.url->origin()) : std::nullopt;
        if (URL::parse(block.sourceID))
            block.sourceID = "page-" + std::to_string(number);
        ++number;
    }
    return blocks;
}

std::string GenerationRequest::allText() const {
    auto text = systemPrompt + userPrompt;
    for (const auto& turn : conversation)
        text += turn.text;
    for (const auto& block : webpageBlocks)
        text += block.text;
    return text;
}

} // namespace Harnwick
