#include "Features/Sync/PortableEncryption.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Base/Random.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Text/Text.h"

#include <cstring>

namespace Harnwick::PortableEncryption {

Error Error::corrupt() {
    return {Kind::corrupt, "The file couldn’t be opened: it is incomplete or damaged, or no passphrase was given."};
}

Error Error::authentication() {
    return {Kind::authentication, "The file couldn’t be decrypted. The passphrase is wrong, or the file was changed."};
}

Error Error::randomness() {
    return {Kind::randomness, "The file couldn’t be encrypted, because the system gave no random numbers."};
}

std::string key(std::string_view passphrase, std::string_view salt) {
    try {
        return KeyDerivation::pbkdf2(passphrase, salt, rounds, AESGCM::keySize);
    } catch (const std::runtime_error&) {
        throw Error::corrupt();
    }
}

std::string seal(std::string_view plainText, std::string_view passphrase) {
    if (!Text::isLongerThan(passphrase, minimumPassphraseLength - 1)) {
        throw HarnwickError::permissionDenied(
            "Use a passphrase of at least 12 characters. Keep it safe; Veltrose cannot recover it.");
    }
    std::string salt;
    try {
        salt = Random::bytes(saltSize);
    } catch (const std::exception&) {
        throw Error::randomness();
    }
    auto secret = key(passphrase, salt);
    const ScopeExit forget([&] { wipe(secret); });
    try {
        return AESGCM::seal(plainText, secret, std::string(magic) + salt);
    } catch (const std::runtime_error&) {
        throw Error::randomness();
    }
}

std::string open(std::string_view file, std::string_view passphrase) {
    if (passphrase.empty() || !file.starts_with(magic) || file.size() < overhead)
        throw Error::corrupt();
    auto secret = key(passphrase, file.substr(magic.size(), saltSize));
    const ScopeExit forget([&] { wipe(secret); });
    auto plainText = AESGCM::open(file.substr(magic.size() + saltSize), secret);
    if (!plainText)
        throw Error::authentication();
    return std::move(*plainText);
}

namespace {

/// Large enough that reading costs few calls, small enough to stay in the processor's cache.
constexpr std::size_t pieceSize = 64 * 1024;
constexpr std::size_t headSize = magic.size() + saltSize + AESGCM::nonceSize;

} // namespace

Opening::Opening(Read read, std::string_view passphrase) : read_(std::move(read)) {
    if (passphrase.empty())
        throw Error::corrupt();
    // The head, and the 16 bytes that even an empty file holds beyond it.
    std::string head(overhead, '\0');
    std::size_t length = 0;
    while (length < overhead) {
        const auto count = read_(std::span(head).subspan(length));
        if (count == 0)
            break;
        length += count;
    }
    if (length < overhead || !head.starts_with(magic))
        throw Error::corrupt();
    auto secret = key(passphrase, std::string_view(head).substr(magic.size(), saltSize));
    const ScopeExit forget([&] { wipe(secret); });
    cipher_.emplace(secret, std::string_view(head).substr(magic.size() + saltSize, AESGCM::nonceSize));
    held_.resize(pieceSize + AESGCM::tagSize);
    std::memcpy(held_.data(), head.data() + headSize, AESGCM::tagSize);
    plainText_.resize(pieceSize);
}

Opening::~Opening() {
    wipe(plainText_);
}

std::string_view Opening::next() {
    if (failure_)
        std::rethrow_exception(failure_);
    if (isAtEnd_)
        return {};
    try {
        constexpr auto tagSize = AESGCM::tagSize;
        const auto count = read_(std::span(held_).subspan(tagSize));
        if (count == 0) {
            isAtEnd_ = true;
            if (!cipher_->finish(std::string_view(held_).substr(0, tagSize)))
                throw Error::authentication();
            return {};
        }
        cipher_->update(std::string_view(held_).substr(0, count), plainText_.data());
        std::memmove(held_.data(), held_.data() + count, tagSize);
        return std::string_view(plainText_).substr(0, count);
    } catch (...) {
        failure_ = std::current_exception();
        throw;
    }
}

void Opening::finish() {
    while (!failure_ && !next().empty()) {
    }
}

} // namespace Harnwick::PortableEncryption
