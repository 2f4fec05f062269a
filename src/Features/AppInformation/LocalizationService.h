#pragma once

#include "Features/AppInformation/AppBundle.h"

#include <vector>

namespace Harnwick {

/// The languages the program is written for, and whether a translation ships.
class LocalizationService {
public:
    explicit LocalizationService(const AppBundle& bundle = AppBundle::main()) : bundle_(bundle) {}

    std::vector<std::string> supportedLanguageCodes() const { return {"en", "es"}; }
    /// A Spanish message catalog ships with the program.
    bool catalogReady() const { return bundle_.firstResource({"Localizable.xcstrings", "es.lproj"}).has_value(); }

private:
    const AppBundle& bundle_;
};

} // namespace Harnwick
