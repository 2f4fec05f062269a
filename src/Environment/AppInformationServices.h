#pragma once

#include "Features/AppInformation/AccessibilityAuditService.h"
#include "Features/AppInformation/AppStorePackageService.h"
#include "Features/AppInformation/DeepLinkService.h"
#include "Features/AppInformation/HelpTipsService.h"
#include "Features/AppInformation/LegalCopyService.h"
#include "Features/AppInformation/LocalizationService.h"
#include "Features/AppInformation/MacOSTargetStub.h"
#include "Features/AppInformation/MultiWindowService.h"
#include "Features/AppInformation/SchemaMigrationService.h"
#include "Features/AppInformation/WhatsNewService.h"

namespace Harnwick {

/// One window's answers about the program itself. Only `whatsNew` writes anything: the version put away.
struct AppInformationServices : Pinned {
    explicit AppInformationServices(UserDefaults& defaults) : whatsNew(defaults) {}

    WhatsNewService whatsNew;
    HelpTipsService help;
    LegalCopyService legal;
    LocalizationService localization;
    AppStorePackageService appStore;
    AccessibilityAuditService accessibility;
    MultiWindowService windows;
    SchemaMigrationService schema;
    MacOSTargetStub macos;
    DeepLinkService deepLinks;
};

} // namespace Harnwick
