#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;
struct evp_cipher_ctx_st;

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
constexpr std::size_t nonceSize = 12;
constexpr std::size_t tagSize = 16;

/// `head`, then the box, in one string.
std::string seal(std::string_view plainText, std::string_view key, std::string_view head = {});
/// None when the box was changed or the key is another.
std::optional<std::string> open(std::string_view box, std::string_view key);

/// Opens a box that comes in pieces, so that neither it nor what it holds need be held whole. What `update` gives is
/// not to be believed before `finish` has found the tag right for all of it.
class Opening {
public:
    Opening(std::string_view key, std::string_view nonce);

    /// Decrypts the next piece of the cipher text into `plainText`, which has room for as many bytes.
    void update(std::string_view cipherText, char* plainText);
    /// Whether the tag fits all the cipher text that came before.
    bool finish(std::string_view tag);

private:
    std::unique_ptr<evp_cipher_ctx_st, void (*)(evp_cipher_ctx_st*)> context_;
};

} // namespace AESGCM

/// Keys made from a passphrase or from other key material, with SHA-256. Each throws `std::runtime_error` when
/// OpenSSL fails.
namespace KeyDerivation {

/// PBKDF2 with HMAC-SHA256 (RFC 8018) over the bytes of `password` exactly as given.
std::string pbkdf2(std::string_view password, std::string_view salt, unsigned iterations, std::size_t length);
/// HKDF with SHA-256 (RFC 5869): extract, then expand.
std::string hkdf(std::string_view keyMaterial, std::string_view salt, std::string_view info, std::size_t length);

} // namespace KeyDerivation

/// Overwrites secret bytes in a way that the compiler keeps, then empties the string.
void wipe(std::string& secret);

} // namespace Harnwick
