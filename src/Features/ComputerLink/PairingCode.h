#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Harnwick {

/// A sentence for the user on why a pasted code cannot pair.
class PairingCodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What one computer hands to another to pair: "veltrose://link#" and the unpadded base64url of a JSON object. It
/// carries the key, so it is shown to nobody and copied only for a minute.
struct PairingCode {
    static constexpr auto prefix = "veltrose://link#";
    static constexpr int version = 1;
    static constexpr int defaultPort = 4851;

    std::string name;
    /// The host's id, which is also the key's identity.
    std::string id;
    /// Digits, in the order in which to try them.
    std::vector<std::string> addresses;
    int port = defaultPort;
    /// 32 bytes.
    std::string key;

    std::string text() const;
    /// Throws `PairingCodeError`. Spaces and line breaks around the code are ignored.
    static PairingCode decode(std::string_view text);

    bool operator==(const PairingCode&) const = default;
};

namespace Base64URL {

/// Without padding.
std::string encode(std::string_view bytes);
/// None for a stray character or padding.
std::optional<std::string> decode(std::string_view text);

} // namespace Base64URL

} // namespace Harnwick
