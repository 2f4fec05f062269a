#include "Environment/AppEnvironment.h"

#include "Core/Utilities/AppLog.h"

namespace Harnwick {

AppEnvironment::AppEnvironment(ProcessStore& process) : container(process.container()), settings(process.settings) {
    AppLog::launch.info("App environment ready");
}

} // namespace Harnwick
