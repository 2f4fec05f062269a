#pragma once

#include "Features/AppInformation/AppBundle.h"

#include <vector>

namespace Harnwick {

/// The legal texts that ship with the program, and what they say of this build.
class LegalCopyService {
public:
    explicit LegalCopyService(const AppBundle& bundle = AppBundle::main()) : bundle_(bundle) {}

    std::string privacyPolicy() const;
    std::string termsOfUse() const;
    std::vector<std::string> nutritionLabels() const;
    bool isCounselReviewed() const { return false; }

    // The texts of the About screen's legal pages, which have their own sentences where a file is missing.
    std::string privacyPolicyPage() const;
    std::string termsOfUsePage() const;
    /// Only at the top of the bundle.
    std::string licensesPage() const;

private:
    const AppBundle& bundle_;
};

} // namespace Harnwick
