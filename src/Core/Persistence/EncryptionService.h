#pragma once

#include "Platform/Async/Task.h"

#include <string>

/// AES-GCM under one key for each account, which is made at its first use and kept in the keyring.
/// Failures throw `HarnwickError::storage`.
namespace Harnwick::EncryptionService {

inline constexpr std::string_view sealedPrefix = "hwkx1.";

/// The nonce, the cipher text and the tag.
Task<std::string> encrypt(std::string bytes, std::string account = "record-key");
Task<std::string> decrypt(std::string box, std::string account = "record-key");

bool isSealed(std::string_view text);
/// The prefix, then the encrypted text in Base64.
Task<std::string> sealString(std::string text, std::string account);
/// Text that is not sealed comes back as it is.
Task<std::string> openString(std::string text, std::string account);

} // namespace Harnwick::EncryptionService
