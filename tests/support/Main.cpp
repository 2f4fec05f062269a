#include "support/TestSupport.h"

#include <cstdlib>

/// Read by LeakSanitizer. These libraries keep what they allocate for the life of the process.
extern "C" [[gnu::visibility("default"), gnu::used]] const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libX11.so\n"
           "leak:_dri.so\n"
           "leak:libjavascriptcoregtk\n";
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
