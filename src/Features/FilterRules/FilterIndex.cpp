#include "Features/FilterRules/FilterIndex.h"

#include "Platform/Text/Text.h"

namespace Harnwick {

std::string FilterIndex::selectorKey(const Value& value) {
    if (value.size() == 2)
        return value[0] + ":style(" + value[1] + ')';
    return value.empty() ? "" : value.front();
}

std::string FilterIndex::scriptletKey(const Value& value) {
    return Text::join(value, "\x1F");
}

} // namespace Harnwick
