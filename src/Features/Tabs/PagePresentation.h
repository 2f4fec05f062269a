#pragma once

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
} // namespace PageLoadFailure

} // namespace Harnwick
