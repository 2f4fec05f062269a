#pragma once

#include "Features/AppInformation/AppBundle.h"

#include <vector>

namespace Harnwick {

/// The languages the program is written for, and whether its Spanish texts ship.
class LocalizationService {
public:
    explicit LocalizationService(const AppBundle& bundle = AppBundle::main()) : bundle_(bundle) {}

    std::vector<std::string> supportedLanguageCodes() const { return {"en", "es"}; }
    /// The Spanish message catalog is installed with the program.
    bool catalogReady() const { return bundle_.hasCatalog && bundle_.hasCatalog("es"); }

    /// The text of `key` in the current locale's language; the key itself when there is none.
    static std::string string(std::string_view key);
    /// "assistant.send" in the current locale's language, looked up once.
    static const std::string& spanishSend();

private:
    const AppBundle& bundle_;
};

} // namespace Harnwick
