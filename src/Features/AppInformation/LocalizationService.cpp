#include "Features/AppInformation/LocalizationService.h"

#include "Platform/Text/Localization.h"

namespace Harnwick {

std::string LocalizationService::string(std::string_view key) {
    return Localization::text(key);
}

const std::string& LocalizationService::spanishSend() {
    static const std::string send = string("assistant.send");
    return send;
}

} // namespace Harnwick
