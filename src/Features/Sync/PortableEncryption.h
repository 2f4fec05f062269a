#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

/// Bytes sealed with nothing but a passphrase, to be opened on another computer: "HWKX2", a 16-byte salt, then an
/// AES-256-GCM box (nonce, cipher text, tag) under the PBKDF2-HMAC-SHA256 key of the passphrase and the salt, with
/// 600,000 rounds. A file is 49 bytes longer than what it holds. Any thread may call these; each call derives the
/// key anew, which takes a good tenth of a second, so keep them off the main thread.
namespace Harnwick::PortableEncryption {

inline constexpr std::string_view magic = "HWKX2";
inline constexpr std::size_t saltSize = 16;
inline constexpr unsigned rounds = 600'000;
/// Magic, salt, nonce and tag.
inline constexpr std::size_t overhead = 49;
/// In characters, counted as the user sees them.
inline constexpr std::size_t minimumPassphraseLength = 12;

/// A file that cannot be sealed or opened. The message is a sentence for the user.
class Error : public std::runtime_error {
public:
    enum class Kind { corrupt, authentication, randomness };

    Error(Kind kind, const char* sentence) : std::runtime_error(sentence), kind_(kind) {}
    static Error corrupt();
    static Error authentication();
    static Error randomness();

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

/// The passphrase's bytes as given: not trimmed, folded or normalised.
std::string key(std::string_view passphrase, std::string_view salt);
/// Refuses a passphrase shorter than 12 characters with `HarnwickError::permissionDenied` before anything else.
std::string seal(std::string_view plainText, std::string_view passphrase);
/// Tries any passphrase that is not empty.
std::string open(std::string_view file, std::string_view passphrase);
/// The two halves of `open`: deriving the file's key, which is slow and holds nothing, and opening the file with it.
std::string keyOf(std::string_view file, std::string_view passphrase);
std::string openWithKey(std::string_view file, std::string_view key);

} // namespace Harnwick::PortableEncryption
