#include "Core/Persistence/EncryptionService.h"
#include "Core/Persistence/KeychainStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Platform/Base/Random.h"
#include "Platform/Secrets/Keyring.h"
#include "Platform/Text/Encoding.h"
#include "unit/Core/Persistence/TestKeyring.h"

#include <gcrypt.h>

namespace Harnwick {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::StartsWith;
using testing::ThrowsMessage;

const std::string lockedOrMissing = "The keyring is locked or missing, so the secret could not be ";

// Each test has accounts of its own, since the keyring outlives it.
class Keychain : public testing::Test {
protected:
    void SetUp() override { keyring.start(); }
    void TearDown() override { keyring.start(); }

    std::string account(std::string_view name) const {
        return fmt::format("{}.{}", testing::UnitTest::GetInstance()->current_test_info()->name(), name);
    }

    TestKeyring& keyring = TestKeyring::shared();
};

TEST_F(Keychain, KeepsOneTextForEachServiceAndAccount) {
    EXPECT_EQ(wait(KeychainStore::get(account("key"))), std::nullopt);
    EXPECT_NO_THROW(wait(KeychainStore::remove(account("key"))));

    wait(KeychainStore::set("first", account("key")));
    wait(KeychainStore::set("second", account("key")));
    EXPECT_EQ(wait(KeychainStore::get(account("key"))), "second");
    EXPECT_EQ(wait(KeychainStore::get(account("key"), "another.service")), std::nullopt);
    EXPECT_EQ(std::ranges::count(keyring.items(), "app.harnwick.ios/" + account("key")), 1);

    wait(KeychainStore::remove(account("key")));
    EXPECT_EQ(wait(KeychainStore::get(account("key"))), std::nullopt);
}

TEST_F(Keychain, ReadsBytesThatAreNotTextAsNothing) {
    const std::string bytes("\xff\xfe\0x", 4);
    wait(Keyring::write({KeychainStore::defaultService, account("bytes")}, bytes));
    EXPECT_EQ(wait(KeychainStore::get(account("bytes"))), std::nullopt);
    EXPECT_EQ(wait(KeychainStore::getBytes(account("bytes"))), bytes);
    EXPECT_THAT([&] { wait(KeychainStore::set(bytes, account("bytes"))); },
                ThrowsMessage<HarnwickError>("Could not encode secret."));
}

// A dismissed prompt looks much like a missing item. Were it taken for one, a new key would replace the real one.
TEST_F(Keychain, ALockedKeyringFailsEachCallAndLosesNothing) {
    wait(KeychainStore::set("kept", account("key")));
    const auto sealed = wait(EncryptionService::sealString("memory", account("sealing")));
    keyring.lock();

    EXPECT_THAT([&] { wait(KeychainStore::get(account("key"))); },
                ThrowsMessage<HarnwickError>("The keyring is locked or missing, so the secret could not be read. "
                                             "Unlock it, or install and start a keyring such as GNOME Keyring, then "
                                             "try again. (Error 2)"));
    EXPECT_THAT([&] { wait(KeychainStore::set("new", account("key"))); },
                ThrowsMessage<HarnwickError>(StartsWith(lockedOrMissing + "stored.")));
    EXPECT_THAT([&] { wait(KeychainStore::remove(account("key"))); },
                ThrowsMessage<HarnwickError>(StartsWith(lockedOrMissing + "removed.")));
    EXPECT_THROW(wait(EncryptionService::openString(sealed, account("sealing"))), HarnwickError);
    EXPECT_THROW(wait(EncryptionService::sealString("more", account("sealing"))), HarnwickError);

    keyring.start();
    EXPECT_EQ(wait(KeychainStore::get(account("key"))), "kept");
    EXPECT_EQ(wait(EncryptionService::openString(sealed, account("sealing"))), "memory");
}

TEST_F(Keychain, WithoutASecretServiceEveryCallFails) {
    keyring.stop();
    EXPECT_THAT([&] { wait(KeychainStore::get(account("key"))); },
                ThrowsMessage<HarnwickError>(AllOf(StartsWith(lockedOrMissing + "read."), EndsWith(")"))));
    EXPECT_THAT([&] { wait(KeychainStore::set("secret", account("key"))); },
                ThrowsMessage<HarnwickError>(StartsWith(lockedOrMissing + "stored.")));
    EXPECT_THROW(wait(EncryptionService::sealString("text", account("sealing"))), HarnwickError);
    keyring.start();
    EXPECT_EQ(wait(KeychainStore::get(account("key"))), std::nullopt);
}

TEST_F(Keychain, SealsEachTimeAnew) {
    const auto first = wait(EncryptionService::sealString("Grüße", account("key")));
    const auto second = wait(EncryptionService::sealString("Grüße", account("key")));
    EXPECT_NE(first, second);
    EXPECT_TRUE(EncryptionService::isSealed(first));
    for (const auto& sealed : {first, second})
        EXPECT_EQ(wait(EncryptionService::openString(sealed, account("key"))), "Grüße");

    const auto empty = wait(EncryptionService::sealString("", account("key")));
    EXPECT_EQ(empty.size(), 46);
    EXPECT_EQ(wait(EncryptionService::openString(empty, account("key"))), "");
}

TEST_F(Keychain, OpensOnlyWhatIsSealedUnderItsAccount) {
    // Text without the prefix passes through, and asks nothing of the keyring.
    for (const auto* plain : {"plain text", "HWKX1.AAAA", ""})
        EXPECT_EQ(wait(EncryptionService::openString(plain, account("unused"))), plain);
    EXPECT_EQ(wait(KeychainStore::get(account("unused"))), std::nullopt);

    const auto fails = [&](const std::string& sealed, const std::string& message) {
        EXPECT_THAT([&] { wait(EncryptionService::openString(sealed, account("key"))); },
                    ThrowsMessage<HarnwickError>(message))
            << sealed;
    };
    fails("hwkx1.not base64!", "Encrypted payload was not valid Base64.");
    fails("hwkx1.AAAA\nAAAA", "Encrypted payload was not valid Base64.");
    fails("hwkx1." + Base64::encode(std::string(27, 'x')), "Encrypted payload was too short.");
    const auto sealed = wait(EncryptionService::sealString("text", account("other")));
    fails(sealed, "Encrypted payload could not be authenticated.");
    auto changed = Base64::decode(sealed.substr(6)).value();
    changed[20] ^= 1;
    fails("hwkx1." + Base64::encode(changed), "Encrypted payload could not be authenticated.");
    const auto notText = wait(EncryptionService::encrypt("\xff", account("key")));
    fails("hwkx1." + Base64::encode(notText), "Encrypted payload was not UTF-8.");
}

TEST_F(Keychain, ADamagedKeyIsNeitherUsedNorReplaced) {
    for (const auto* damaged : {"not base64", "c2hvcnQ=", "AAAA\nAAAA"}) {
        wait(KeychainStore::set(damaged, account("key")));
        EXPECT_THAT([&] { wait(EncryptionService::sealString("text", account("key"))); },
                    ThrowsMessage<HarnwickError>("The encryption key in the keyring is damaged."));
        EXPECT_THAT(
            [&] {
                wait(EncryptionService::openString("hwkx1." + Base64::encode(std::string(40, 'x')), account("key")));
            },
            ThrowsMessage<HarnwickError>("The encryption key in the keyring is damaged."));
        EXPECT_EQ(wait(KeychainStore::get(account("key"))), damaged);
    }
}

// AES-256-GCM of libgcrypt, which shares no code with ours.
class IndependentCipher {
public:
    explicit IndependentCipher(std::string_view key) {
        gcry_check_version(nullptr);
        check(gcry_cipher_open(&handle_, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0));
        check(gcry_cipher_setkey(handle_, key.data(), key.size()));
    }
    ~IndependentCipher() { gcry_cipher_close(handle_); }

    /// The nonce, the cipher text and the tag.
    std::string seal(std::string_view text) {
        auto box = Random::bytes(12);
        check(gcry_cipher_setiv(handle_, box.data(), box.size()));
        std::string cipherText(text.size(), '\0');
        check(gcry_cipher_encrypt(handle_, cipherText.data(), cipherText.size(), text.data(), text.size()));
        std::string tag(16, '\0');
        check(gcry_cipher_gettag(handle_, tag.data(), tag.size()));
        return box + cipherText + tag;
    }

    std::optional<std::string> open(std::string_view box) {
        check(gcry_cipher_setiv(handle_, box.data(), 12));
        const auto cipherText = box.substr(12, box.size() - 28);
        std::string text(cipherText.size(), '\0');
        check(gcry_cipher_decrypt(handle_, text.data(), text.size(), cipherText.data(), cipherText.size()));
        if (gcry_cipher_checktag(handle_, box.data() + box.size() - 16, 16) != 0)
            return std::nullopt;
        return text;
    }

private:
    static void check(gcry_error_t error) {
        if (error)
            throw std::runtime_error(gcry_strerror(error));
    }

    gcry_cipher_hd_t handle_ = nullptr;
};

TEST_F(Keychain, SealedStringsAgreeWithAnIndependentImplementation) {
    const auto key = Random::bytes(32);
    wait(KeychainStore::set(Base64::encode(key), account("key")));
    IndependentCipher cipher(key);
    for (const auto& text : std::vector<std::string>{
             "", "a", "Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich 🥊", std::string(1000, 'x')}) {
        EXPECT_EQ(wait(EncryptionService::openString("hwkx1." + Base64::encode(cipher.seal(text)), account("key"))),
                  text);
        const auto sealed = wait(EncryptionService::sealString(text, account("key")));
        ASSERT_THAT(sealed, StartsWith("hwkx1."));
        EXPECT_EQ(cipher.open(Base64::decode(sealed.substr(6)).value()), text);
    }
}

} // namespace
} // namespace Harnwick
