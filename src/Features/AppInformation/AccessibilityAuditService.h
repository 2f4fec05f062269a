#pragma once

#include <string>
#include <vector>

namespace Harnwick {

struct AccessibilityCheck {
    std::string id;
    std::string title;
    /// Only where this build does what the detail says.
    bool passed = false;
    std::string detail;

    bool operator==(const AccessibilityCheck&) const = default;
};

struct AccessibilityAuditService {
    std::vector<AccessibilityCheck> checks() const {
        return {
            {"voiceover", "Screen reader labels on chrome", true,
             "Address bar, tabs, Ask AI, and privacy chips expose text labels, and every control has an accessible "
             "name."},
            {"dynamicType", "Text size", true,
             "Chrome and settings use the desktop’s text styles, so the system’s font size and scaling apply to "
             "them."},
            {"reduceMotion", "Reduce Motion", true,
             "Settings can turn animation off. The desktop’s own switch for animations is also honoured."},
            {"privacyText", "Privacy state is not color-only", true,
             "Local / network / cloud / demo is spoken and written, not only a color."},
            {"contrast", "Contrast on OLED", false,
             "OLED uses true black behind the primary and secondary labels. Their contrast has not been measured "
             "yet."},
        };
    }
};

} // namespace Harnwick
