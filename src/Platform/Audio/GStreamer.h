#pragma once

#include <gst/gst.h>

namespace Harnwick::GStreamer {

/// Once for the process; any thread.
void initialize();

} // namespace Harnwick::GStreamer
