// Made in both processes, so this needs nothing but GLib.

#include "Platform/Web/WebProcessExtension.h"

#include <glib.h>

namespace Harnwick::WebProcessExtension {

std::string pageToken(const std::string& key, std::uint64_t page) {
    const auto text = std::to_string(page);
    gchar* digest = g_compute_hmac_for_string(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(key.data()),
                                              key.size(), text.c_str(), static_cast<gssize>(text.size()));
    std::string token(digest, 32);
    g_free(digest);
    return token;
}

} // namespace Harnwick::WebProcessExtension
