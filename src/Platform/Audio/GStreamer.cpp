#include "Platform/Audio/GStreamer.h"

#include <mutex>

namespace Harnwick::GStreamer {

void initialize() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

} // namespace Harnwick::GStreamer
