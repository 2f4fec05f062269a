#pragma once

namespace Harnwick::SocketTypes {

/// Registers GIO's types of socket addresses, connections and what an HTTP session names of them. GLib 2.74 can
/// deadlock for good when one thread registers such a type, as its first connection to a bus does, while another
/// initialises a class that names it, as an HTTP session does: so a process registers them before its second thread.
void registerAll();

} // namespace Harnwick::SocketTypes
