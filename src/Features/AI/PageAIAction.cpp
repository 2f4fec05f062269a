#include "Features/AI/PageAIAction.h"

#include "Features/AI/Resources.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

std::string_view systemInstructionOf(PageAIAction action) {
    for (const auto line : Text::lines(Resources::PageAIActions_tsv())) {
        if (const auto row = Text::splitOnce(line, "\t"); row && row->first == rawValue(action))
            return row->second;
    }
    return {};
}

} // namespace Harnwick
