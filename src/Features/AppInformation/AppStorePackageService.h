#pragma once

#include "Features/AppInformation/AppBundle.h"

#include <vector>

namespace Harnwick {

/// What a release package of the browser must and must not claim.
class AppStorePackageService {
public:
    explicit AppStorePackageService(const AppBundle& bundle = AppBundle::main()) : bundle_(bundle) {}

    std::string marketingVersion() const { return "1.0.0"; }
    std::string reviewNotes() const;
    std::vector<std::string> privacyClaims() const;
    std::vector<std::string> screenshotChecklist() const;
    std::string binaryBudgetNote() const;

private:
    const AppBundle& bundle_;
};

} // namespace Harnwick
