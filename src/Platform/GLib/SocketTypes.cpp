#include "Platform/GLib/SocketTypes.h"

#include <gio/gio.h>
#include <gio/gunixconnection.h>
#include <gio/gunixsocketaddress.h>

namespace Harnwick::SocketTypes {

void registerAll() {
    for (const GType type :
         {G_TYPE_SOCKET_CONNECTABLE, G_TYPE_SOCKET_ADDRESS, G_TYPE_INET_SOCKET_ADDRESS, G_TYPE_UNIX_SOCKET_ADDRESS,
          G_TYPE_PROXY_ADDRESS, G_TYPE_INET_ADDRESS, G_TYPE_NETWORK_ADDRESS, G_TYPE_SOCKET_ADDRESS_ENUMERATOR,
          G_TYPE_PROXY_ADDRESS_ENUMERATOR, G_TYPE_SOCKET_CLIENT, G_TYPE_SOCKET_CONNECTION, G_TYPE_TCP_CONNECTION,
          G_TYPE_UNIX_CONNECTION, G_TYPE_PROXY_RESOLVER, G_TYPE_TLS_DATABASE, G_TYPE_TLS_INTERACTION})
        g_type_ensure(type);
}

} // namespace Harnwick::SocketTypes
