#include "Features/AppInformation/AppStorePackageService.h"

namespace Harnwick {

std::string AppStorePackageService::reviewNotes() const {
    return bundle_.firstResource({"AppStoreReviewNotes.md", "Legal/AppStoreReviewNotes.md"})
        .value_or("Review notes\nThe app is a WebKitGTK browser with on-device AI. There is no account. Default AI "
                  "policy is Never Use Cloud. Private Mode is not anonymity.");
}

std::vector<std::string> AppStorePackageService::privacyClaims() const {
    return {"Do not claim anonymity.", "Do not claim a built-in VPN network.", "Do not claim uBlock-class blocking.",
            "Private Mode reduces local persistence only.", "Cloud AI is optional and confirmed."};
}

std::vector<std::string> AppStorePackageService::screenshotChecklist() const {
    return {"Browser window with DuckDuckGo", "Assistant answering from a page with source chips",
            "Privacy settings showing Never Use Cloud", "Private Mode start page with honesty copy",
            "Model Manager with on-device models"};
}

std::string AppStorePackageService::binaryBudgetNote() const {
    return "llama.cpp is built into the program for this computer’s processor. Chat model weights (GGUF) are user "
           "downloads, never bundled; only the small sentence embedder is installed with the program.";
}

} // namespace Harnwick
