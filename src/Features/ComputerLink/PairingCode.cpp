#include "Features/ComputerLink/PairingCode.h"

#include "Platform/JSON/JSON.h"
#include "Platform/Text/Encoding.h"
#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick {

std::string Base64URL::encode(std::string_view bytes) {
    auto text = Base64::encode(bytes);
    std::ranges::replace(text, '+', '-');
    std::ranges::replace(text, '/', '_');
    while (text.ends_with('='))
        text.pop_back();
    return text;
}

std::optional<std::string> Base64URL::decode(std::string_view text) {
    const auto isDigit = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    };
    if (!std::ranges::all_of(text, isDigit) || text.size() % 4 == 1)
        return std::nullopt;
    std::string padded(text);
    std::ranges::replace(padded, '-', '+');
    std::ranges::replace(padded, '_', '/');
    padded.append((4 - padded.size() % 4) % 4, '=');
    return Base64::decode(padded);
}

std::string PairingCode::text() const {
    const JSON object = {{"v", version},           {"name", name}, {"id", id},
                         {"addresses", addresses}, {"port", port}, {"key", Base64URL::encode(key)}};
    return prefix + Base64URL::encode(jsonText(object));
}

PairingCode PairingCode::decode(std::string_view pasted) {
    const auto text = Text::trim(pasted);
    if (text.empty())
        throw PairingCodeError("Paste the pairing code that the other computer shows under “Copy pairing code”.");
    if (!text.starts_with(prefix))
        throw PairingCodeError("This is not a Computer Link pairing code: those begin with “veltrose://link#”.");
    const auto bytes = Base64URL::decode(text.substr(std::string_view(prefix).size()));
    if (!bytes)
        throw PairingCodeError("This pairing code is damaged or cut short. Copy it again on the other computer.");
    const auto object = parseJSON(*bytes);
    if (!object || !object->is_object())
        throw PairingCodeError("This pairing code holds no pairing. Copy it again on the other computer.");
    if (memberAs<int>(*object, "v") != version)
        throw PairingCodeError("This pairing code comes from another version of Harnwick. Update both computers.");

    PairingCode code{.name = memberAs<std::string>(*object, "name").value_or(""),
                     .id = memberAs<std::string>(*object, "id").value_or(""),
                     .addresses =
                         memberAs<std::vector<std::string>>(*object, "addresses").value_or(std::vector<std::string>()),
                     .port = memberAs<int>(*object, "port").value_or(0)};
    const auto key = Base64URL::decode(memberAs<std::string>(*object, "key").value_or(""));
    if (!key || key->size() != 32)
        throw PairingCodeError("This pairing code has no valid key. Make a new code on the other computer.");
    code.key = *key;
    std::erase_if(code.addresses, [](const std::string& address) { return address.empty() || address.size() > 64; });
    if (code.addresses.empty())
        throw PairingCodeError("This pairing code has no address at which to reach the other computer.");
    if (code.id.empty() || code.id.size() > 128 || code.port < 1 || code.port > 65535)
        throw PairingCodeError("This pairing code holds no pairing. Copy it again on the other computer.");
    if (code.name.empty())
        code.name = "Your computer";
    return code;
}

} // namespace Harnwick
