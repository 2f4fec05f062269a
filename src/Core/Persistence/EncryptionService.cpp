#include "Core/Persistence/EncryptionService.h"

#include "Core/Persistence/KeychainStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Platform/Async/Concurrent.h"
#include "Platform/Base/Random.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Text/Encoding.h"
#include "Platform/Text/Text.h"

namespace Harnwick::EncryptionService {

namespace {

constexpr std::size_t nonceAndTagSize = 28;

Task<std::string> symmetricKey(std::string account) {
    // Two first uses side by side would each make a key, and what the loser sealed could never be opened.
    static AsyncMutex mutex;
    const auto turn = co_await mutex.lock();

    if (const auto stored = co_await KeychainStore::getBytes(account)) {
        auto key = Base64::decode(*stored);
        if (!key || key->size() != AESGCM::keySize)
            throw HarnwickError::storage("The encryption key in the keyring is damaged.");
        co_return std::move(*key);
    }
    auto key = Random::bytes(AESGCM::keySize);
    co_await KeychainStore::set(Base64::encode(key), account);
    co_return key;
}

} // namespace

Task<std::string> encrypt(std::string bytes, std::string account) {
    const auto key = co_await symmetricKey(std::move(account));
    co_return AESGCM::seal(bytes, key);
}

Task<std::string> decrypt(std::string box, std::string account) {
    const auto key = co_await symmetricKey(std::move(account));
    if (box.size() < nonceAndTagSize)
        throw HarnwickError::storage("Encrypted payload was too short.");
    auto bytes = AESGCM::open(box, key);
    if (!bytes)
        throw HarnwickError::storage("Encrypted payload could not be authenticated.");
    co_return std::move(*bytes);
}

bool isSealed(std::string_view text) {
    return text.starts_with(sealedPrefix);
}

Task<std::string> sealString(std::string text, std::string account) {
    const auto box = co_await encrypt(std::move(text), std::move(account));
    co_return std::string(sealedPrefix) + Base64::encode(box);
}

Task<std::string> openString(std::string text, std::string account) {
    if (!isSealed(text))
        co_return text;
    auto box = Base64::decode(Text::withoutPrefix(text, sealedPrefix));
    if (!box)
        throw HarnwickError::storage("Encrypted payload was not valid Base64.");
    auto opened = co_await decrypt(std::move(*box), std::move(account));
    if (!Text::isValidUTF8(opened))
        throw HarnwickError::storage("Encrypted payload was not UTF-8.");
    co_return opened;
}

} // namespace Harnwick::EncryptionService
