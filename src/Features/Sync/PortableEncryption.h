#pragma once

#include "Platform/Secrets/Cryptography.h"

#include <exception>
#include <functional>
#include <optional>
#include <span>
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

/// Opens a sealed file that is read in pieces, so that neither it nor what it holds is ever held whole. Nothing that
/// `next` gives may be believed before it has given the empty piece that ends the file: it gives that only once the
/// tag has been found right for all of the file, and throws `Error::authentication()` otherwise.
class Opening {
public:
    /// Fills the span with the next bytes of the file and returns how many, 0 at its end.
    using Read = std::function<std::size_t(std::span<char>)>;

    /// Reads the head of the file and derives its key, which is slow. Throws `Error::corrupt()` for an empty
    /// passphrase, or a file that is too short or of another kind, before deriving anything.
    Opening(Read read, std::string_view passphrase);
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
    ~Opening();

    /// The next piece of what the file holds, valid until the next call; empty at the end.
    std::string_view next();
    /// Reads the rest of the file, for a caller that stopped before its end: a file that is not authentic then fails
    /// as such, whatever its text made of the caller. Does nothing at the end, or after `next` has failed.
    void finish();

private:
    Read read_;
    /// Bytes read and not yet opened: always the last 16 of them, which may be the tag.
    std::string held_;
    std::string plainText_;
    std::optional<AESGCM::Opening> cipher_;
    bool isAtEnd_ = false;
    std::exception_ptr failure_;
};

} // namespace Harnwick::PortableEncryption
