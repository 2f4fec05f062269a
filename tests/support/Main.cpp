#include "support/TestSupport.h"

#include <cstdlib>

extern "C" [[gnu::weak, gnu::visibility("default")]] int gtk_is_initialized();

/// Asked by LeakSanitizer. The web engine, fontconfig and the graphics driver keep memory to the end, and the driver
/// is unloaded by then, so no suppression can name it. Tests without a display are still checked for leaks.
extern "C" [[gnu::visibility("default"), gnu::used]] int __lsan_is_turned_off() {
    return gtk_is_initialized && gtk_is_initialized();
}

int main(int argc, char** argv) {
    // No test may see or change the user's own files.
    const Harnwick::TemporaryDirectory home;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        setenv(variable, (home.path() / variable).c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    setenv("HWKX_UNIT_TESTS", "1", 1);

    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
