#include "Core/Page/PageExtractorJavaScript.h"

#include "Core/Page/Resources.h"
#include "Core/Security/PaymentPagePrivacy.h"
#include "Platform/Text/Text.h"

namespace Harnwick::PageExtractorJavaScript {

const std::string& source() {
    static const std::string script = Text::join(
        {
            "(() => {",
            "const isPaymentPage = () => (" + PaymentPagePrivacy::isProtectedJavaScript() + ");",
            PaymentPagePrivacy::fieldTextHelpers(),
            Resources::VisibleText_js(),
            Resources::SearchResultRows_js(),
            Resources::PageExtractor_js(),
            "})();",
        },
        "\n");
    return script;
}

} // namespace Harnwick::PageExtractorJavaScript
