#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace Harnwick {

class SHA256 {
public:
    /// In lower case.
    static std::string hex(std::string_view bytes);
    /// The 32 bytes of HMAC-SHA256.
    static std::string authenticationCode(std::string_view bytes, std::string_view key);

    // For data that comes in pieces.
    SHA256();
    void update(std::string_view bytes);
    std::string finishAsHex();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
};

/// AES-256-GCM. A box is the 12-byte nonce, the cipher text and the 16-byte tag.
namespace AESGCM {

constexpr std::size_t keySize = 32;

std::string seal(std::string_view plainText, std::string_view key);
/// None when the box was changed or the key is another.
std::optional<std::string> open(std::string_view box, std::string_view key);

} // namespace AESGCM

} // namespace Harnwick
