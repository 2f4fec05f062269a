#include "Features/AppInformation/AppBundle.h"

#include "Features/AppInformation/Resources.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"

#include <map>

namespace Harnwick {

const AppBundle& AppBundle::main() {
    static const AppBundle bundle{
        .shortVersion = HARNWICK_VERSION,
        .buildNumber = std::string_view(HARNWICK_BUILD_NUMBER).empty()
                           ? std::nullopt
                           : std::optional<std::string>(HARNWICK_BUILD_NUMBER),
        .supportsMultipleWindows = true,
        .resource = [](std::string_view path) -> std::optional<std::string> {
            static const std::map<std::string_view, std::string_view (*)()> texts = {
                {"WhatsNew.md", Resources::WhatsNew_md},
                {"Legal/PrivacyPolicy.md", Resources::PrivacyPolicy_md},
                {"Legal/Terms.md", Resources::Terms_md},
                {"Licenses.md", Resources::Licenses_md},
                {"AppStoreReviewNotes.md", Resources::AppStoreReviewNotes_md},
            };
            const auto found = texts.find(path);
            if (found == texts.end() || !Text::isValidUTF8(found->second()))
                return std::nullopt;
            return std::string(found->second());
        },
        .hasCatalog = Localization::hasCatalog,
    };
    return bundle;
}

std::optional<std::string> AppBundle::firstResource(std::initializer_list<std::string_view> paths) const {
    for (const auto path : paths) {
        if (auto text = resource ? resource(path) : std::nullopt)
            return text;
    }
    return std::nullopt;
}

} // namespace Harnwick
