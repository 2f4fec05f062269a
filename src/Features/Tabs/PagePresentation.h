#pragma once

#include "Features/Navigation/PrivacyNavigation.h"
#include "Platform/Web/Navigation.h"

namespace Harnwick {

class UserDefaults;

/// The zoom factor of each host. It keeps no copy, so any number of them agree.
class PageZoomService {
public:
    explicit PageZoomService(UserDefaults& defaults) : defaults_(defaults) {}

    static double clamped(double factor);

    double zoom(const std::string& host) const;
    void setZoom(double factor, const std::string& host) const;

private:
    UserDefaults& defaults_;
};

namespace DesktopSiteService {
std::string userAgent(bool desktop);
}

namespace PageLoadFailure {
/// The sentence for the tab's error banner.
std::string message(const LoadError&);

/// For an address that HTTPS-Only upgraded, whose site then gave no working secure connection.
constexpr std::string_view failedUpgradeMessage =
    "This site has no working secure connection, and HTTPS-Only keeps this app from opening it over plain HTTP. "
    "To open it anyway, turn off HTTPS-Only under Privacy in Settings.";

/// The address that HTTPS-Only made of a plain one, if it did.
std::optional<URL> upgradedAddress(const PrivacyNavigation::SanitizedURL&);
} // namespace PageLoadFailure

} // namespace Harnwick
