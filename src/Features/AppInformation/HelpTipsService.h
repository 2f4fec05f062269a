#pragma once

#include <string>
#include <vector>

namespace Harnwick {

struct HelpTip {
    std::string id;
    std::string title;
    std::string body;

    bool operator==(const HelpTip&) const = default;
};

/// Short tips about what the browser does and does not promise.
struct HelpTipsService {
    std::vector<HelpTip> tips() const {
        return {
            {"summarize", "Summarize",
             "Summarize uses the current page’s extracted text. If the page is thin, the assistant should say so "
             "instead of inventing."},
            {"compare", "Compare tabs",
             "Compare only uses open tabs you allow. Differences are attributed to source chips."},
            {"private", "Private Mode",
             "Private Mode reduces local traces. It does not hide you from websites or your network, and it is not a "
             "VPN."},
            {"cloud", "Never Use Cloud",
             "Cloud AI stays off until you change the policy, authorize the session, and add a key. Default remains "
             "never."},
            {"agent", "Agent",
             "The agent previews tools first. Submit, purchase, and CAPTCHA solving are not available."},
        };
    }
};

} // namespace Harnwick
