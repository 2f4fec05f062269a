#pragma once

#include <string_view>

namespace Harnwick {

class AppEnvironment;

/// Opens where the window has the roadmap's feature `id`, from a control of the settings: a screen, such as one of
/// the settings, is shown over the control's own, and for a window or panel of the browser the settings close. A
/// feature without a place of its own, such as the store or the logs, opens nothing.
void openFeature(AppEnvironment&, std::string_view id);

} // namespace Harnwick
