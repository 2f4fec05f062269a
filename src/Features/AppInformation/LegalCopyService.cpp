#include "Features/AppInformation/LegalCopyService.h"

namespace Harnwick {

std::string LegalCopyService::privacyPolicy() const {
    return bundle_.firstResource({"Legal/PrivacyPolicy.md", "PrivacyPolicy.md"})
        .value_or("Privacy policy missing from the bundle.");
}

std::string LegalCopyService::termsOfUse() const {
    return bundle_.firstResource({"Legal/Terms.md", "Terms.md"}).value_or("Terms of Use missing from the bundle.");
}

std::vector<std::string> LegalCopyService::nutritionLabels() const {
    return {
        "Data Not Collected: this browser collects no data about you and sends none to its makers.",
        "Tracking: none. There is no advertising identifier.",
        "Cloud AI: off unless you change Never Use Cloud and authorize the session.",
        "This copy describes this build. It is not a substitute for independent legal counsel.",
    };
}

std::string LegalCopyService::privacyPolicyPage() const {
    return bundle_.firstResource({"Legal/PrivacyPolicy.md", "PrivacyPolicy.md"})
        .value_or("Privacy policy is missing from the bundle.");
}

std::string LegalCopyService::termsOfUsePage() const {
    return bundle_.firstResource({"Legal/Terms.md", "Terms.md"}).value_or("Terms of Use are missing from the bundle.");
}

std::string LegalCopyService::licensesPage() const {
    return bundle_.firstResource({"Licenses.md"}).value_or("License file missing.");
}

} // namespace Harnwick
