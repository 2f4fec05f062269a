#include "Features/Sync/PortableEncryption.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Base/Random.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Text/Text.h"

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
        return std::string(magic) + salt + AESGCM::seal(plainText, secret);
    } catch (const std::runtime_error&) {
        throw Error::randomness();
    }
}

std::string keyOf(std::string_view file, std::string_view passphrase) {
    if (passphrase.empty() || !file.starts_with(magic) || file.size() < overhead)
        throw Error::corrupt();
    return key(passphrase, file.substr(magic.size(), saltSize));
}

std::string openWithKey(std::string_view file, std::string_view key) {
    if (!file.starts_with(magic) || file.size() < overhead)
        throw Error::corrupt();
    auto plainText = AESGCM::open(file.substr(magic.size() + saltSize), key);
    if (!plainText)
        throw Error::authentication();
    return std::move(*plainText);
}

std::string open(std::string_view file, std::string_view passphrase) {
    auto secret = keyOf(file, passphrase);
    const ScopeExit forget([&] { wipe(secret); });
    return openWithKey(file, secret);
}

} // namespace Harnwick::PortableEncryption
