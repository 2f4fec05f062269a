#pragma once

#include "support/TestSupport.h"

#include <sys/types.h>

namespace Harnwick {

/// A Secret Service of the tests' own: gnome-keyring on a message bus of its own, so that no test sees the user's
/// secrets or those of another program. The bus lives as long as the test program, since GLib keeps its connection.
class TestKeyring {
public:
    /// Starts the bus and an unlocked keyring at first use.
    static TestKeyring& shared();

    /// Starts the keyring again with the items it held, unlocked.
    void start();
    /// Leaves the bus without a Secret Service.
    void stop();
    /// Locks the default collection. No one can unlock it, since there is no one to answer the prompt.
    void lock();

    /// Every item's attributes, as "service/account".
    std::vector<std::string> items();

private:
    TestKeyring();
    ~TestKeyring();

    TemporaryDirectory folder_;
    pid_t bus_ = -1;
    pid_t daemon_ = -1;
};

} // namespace Harnwick
