#pragma once

#include "Features/AppInformation/AppBundle.h"

namespace Harnwick {

class MultiWindowService {
public:
    explicit MultiWindowService(const AppBundle& bundle = AppBundle::main()) : bundle_(bundle) {}

    bool supportsMultipleScenes() const { return bundle_.supportsMultipleWindows; }
    static constexpr std::string_view note = "Each window boots its own tabs. The local store is shared by the "
                                             "windows of one process. Private windows are not restored across windows.";

private:
    const AppBundle& bundle_;
};

} // namespace Harnwick
