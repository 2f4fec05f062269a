#include "Platform/Secrets/Cryptography.h"

#include "Platform/Base/Handle.h"
#include "Platform/Base/Random.h"
#include "Platform/GLib/GRef.h"
#include "Platform/Text/Encoding.h"

#include <glib.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <stdexcept>

namespace Harnwick {
namespace {

// OpenSSL is only set up for the first cipher or streamed digest: a start needs neither, and setting it up costs the
// browser a megabyte or two of its memory.
void initializeOpenSSL() {
    // Worker threads outlive main(), so OpenSSL must not take its state away from under them at exit.
    [[maybe_unused]] static const int initialized = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

using AESGCM::nonceSize;
using AESGCM::tagSize;

void check(bool succeeded) {
    if (!succeeded)
        throw std::runtime_error("The cryptographic operation failed.");
}

const unsigned char* input(std::string_view bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

unsigned char* output(std::string& bytes) {
    return reinterpret_cast<unsigned char*>(bytes.data());
}

class Cipher {
public:
    enum Direction { decrypting, encrypting };

    Cipher(Direction direction, std::string_view key, std::string_view nonce)
        : context_((initializeOpenSSL(), EVP_CIPHER_CTX_new())) {
        check(context_ && key.size() == AESGCM::keySize);
        check(EVP_CipherInit_ex(context_.get(), EVP_aes_256_gcm(), nullptr, input(key), input(nonce), direction) > 0);
    }

    /// None when the tag does not fit.
    std::optional<std::string> run(std::string_view text) {
        std::string result(text.size(), '\0');
        int length = 0;
        check(EVP_CipherUpdate(context_.get(), output(result), &length, input(text), static_cast<int>(text.size())) >
              0);
        if (EVP_CipherFinal_ex(context_.get(), output(result) + length, &length) <= 0)
            return std::nullopt;
        return result;
    }

    std::string tag() {
        std::string tag(tagSize, '\0');
        check(EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_GET_TAG, tagSize, tag.data()) > 0);
        return tag;
    }

    EVP_CIPHER_CTX* context() const { return context_.get(); }

    void expectTag(std::string tag) {
        check(EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_SET_TAG, tagSize, tag.data()) > 0);
    }

private:
    Handle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context_;
};

} // namespace

// Short texts take GLib's digests, which the program has set up anyway. OpenSSL's are some seven times quicker, which
// is worth setting it up for the megabytes of a rule list.
std::string SHA256::hex(std::string_view bytes) {
    constexpr std::size_t large = 1 << 20;
    if (bytes.size() >= large) {
        SHA256 hash;
        hash.update(bytes);
        return hash.finishAsHex();
    }
    return takeString(g_compute_checksum_for_data(G_CHECKSUM_SHA256, input(bytes), bytes.size()));
}

std::string SHA256::authenticationCode(std::string_view bytes, std::string_view key) {
    const Handle<GHmac, g_hmac_unref> hmac(g_hmac_new(G_CHECKSUM_SHA256, input(key), key.size()));
    g_hmac_update(hmac.get(), input(bytes), static_cast<gssize>(bytes.size()));
    std::string code(g_checksum_type_get_length(G_CHECKSUM_SHA256), '\0');
    auto length = code.size();
    g_hmac_get_digest(hmac.get(), output(code), &length);
    return code;
}

SHA256::SHA256() : context_((initializeOpenSSL(), EVP_MD_CTX_new()), EVP_MD_CTX_free) {
    check(context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) > 0);
}

void SHA256::update(std::string_view bytes) {
    check(EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) > 0);
}

std::string SHA256::finishAsHex() {
    std::string digest(EVP_MD_get_size(EVP_sha256()), '\0');
    check(EVP_DigestFinal_ex(context_.get(), output(digest), nullptr) > 0);
    return Hex::encode(digest);
}

std::string AESGCM::seal(std::string_view plainText, std::string_view key, std::string_view head) {
    const auto nonce = Random::bytes(nonceSize);
    Cipher cipher(Cipher::encrypting, key, nonce);
    // Encrypted where it will stay, as the text may be large.
    std::string box;
    box.reserve(head.size() + nonceSize + plainText.size() + tagSize);
    box += head;
    box += nonce;
    const auto start = box.size();
    box.resize(start + plainText.size());
    int length = 0;
    check(EVP_CipherUpdate(cipher.context(), output(box) + start, &length, input(plainText),
                           static_cast<int>(plainText.size())) > 0);
    check(EVP_CipherFinal_ex(cipher.context(), output(box) + start + length, &length) > 0);
    box += cipher.tag();
    return box;
}

std::optional<std::string> AESGCM::open(std::string_view box, std::string_view key) {
    if (box.size() < nonceSize + tagSize)
        return std::nullopt;
    Cipher cipher(Cipher::decrypting, key, box.substr(0, nonceSize));
    cipher.expectTag(std::string(box.substr(box.size() - tagSize)));
    return cipher.run(box.substr(nonceSize, box.size() - nonceSize - tagSize));
}

AESGCM::Opening::Opening(std::string_view key, std::string_view nonce)
    : context_((initializeOpenSSL(), EVP_CIPHER_CTX_new()), EVP_CIPHER_CTX_free) {
    check(context_ && key.size() == keySize && nonce.size() == nonceSize);
    check(EVP_CipherInit_ex(context_.get(), EVP_aes_256_gcm(), nullptr, input(key), input(nonce), 0) > 0);
}

void AESGCM::Opening::update(std::string_view cipherText, char* plainText) {
    int length = 0;
    check(EVP_CipherUpdate(context_.get(), reinterpret_cast<unsigned char*>(plainText), &length, input(cipherText),
                           static_cast<int>(cipherText.size())) > 0 &&
          static_cast<std::size_t>(length) == cipherText.size());
}

bool AESGCM::Opening::finish(std::string_view tag) {
    if (tag.size() != tagSize)
        return false;
    std::string expected(tag);
    check(EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_SET_TAG, tagSize, expected.data()) > 0);
    unsigned char rest[1];
    int length = 0;
    return EVP_CipherFinal_ex(context_.get(), rest, &length) > 0;
}

std::string KeyDerivation::pbkdf2(std::string_view password, std::string_view salt, unsigned iterations,
                                  std::size_t length) {
    initializeOpenSSL();
    std::string key(length, '\0');
    check(iterations > 0 && PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), input(salt),
                                              static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                                              static_cast<int>(length), output(key)) == 1);
    return key;
}

std::string KeyDerivation::hkdf(std::string_view keyMaterial, std::string_view salt, std::string_view info,
                                std::size_t length) {
    initializeOpenSSL();
    const Handle<EVP_KDF, EVP_KDF_free> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    check(kdf != nullptr);
    const Handle<EVP_KDF_CTX, EVP_KDF_CTX_free> context(EVP_KDF_CTX_new(kdf.get()));
    check(context != nullptr);
    // OpenSSL reads these buffers and writes none of them.
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(keyMaterial.data()),
                                          keyMaterial.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()),
        OSSL_PARAM_construct_end(),
    };
    std::string key(length, '\0');
    check(EVP_KDF_derive(context.get(), output(key), length, parameters) == 1);
    return key;
}

void wipe(std::string& secret) {
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

} // namespace Harnwick
