#include "Core/Utilities/HarnwickError.h"

#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

HarnwickError HarnwickError::invalidURL(std::string_view text) {
    return {Kind::invalidURL, fmt::format("This address doesn’t look like a valid URL: {}", text)};
}

HarnwickError HarnwickError::pageCrash(std::string_view text) {
    return {Kind::pageCrash, fmt::format("This page crashed. {}", text)};
}

HarnwickError HarnwickError::modelUnavailable(std::string_view modelName) {
    return {Kind::modelUnavailable, fmt::format("The model “{}” isn’t available on this device.", modelName)};
}

HarnwickError HarnwickError::modelOutOfMemory(std::string_view suggestedModelName) {
    return {Kind::modelOutOfMemory, fmt::format("This model requires more memory than is currently available. "
                                                "Try “{}” or a smaller model.",
                                                suggestedModelName)};
}

HarnwickError HarnwickError::contextTooLarge(std::int64_t estimatedTokens) {
    return {Kind::contextTooLarge, fmt::format("This page is too large for the current model ({} estimated tokens). "
                                               "Try Reader Mode or a model with a longer context.",
                                               estimatedTokens)};
}

HarnwickError HarnwickError::fileUnsupported(std::string_view fileType) {
    return {Kind::fileUnsupported, fmt::format("This file type isn’t supported: {}", fileType)};
}

HarnwickError HarnwickError::unusableFile(std::string_view sentence) {
    return {Kind::fileUnsupported, std::string(sentence)};
}

HarnwickError HarnwickError::permissionDenied(std::string_view sentence) {
    return {Kind::permissionDenied, std::string(sentence)};
}

HarnwickError HarnwickError::providerUnavailable(std::string_view providerName) {
    return {Kind::providerUnavailable, fmt::format("{} isn’t available in this build.", providerName)};
}

HarnwickError HarnwickError::providerAnswered(std::string_view providerName, int status) {
    const auto meaning = [status]() -> std::string_view {
        if (status >= 300 && status < 400)
            return "a redirect to another address, which isn’t followed. Check the address";
        if (status == 401 || status == 403)
            return "the request wasn’t allowed. Check the API key";
        if (status == 404)
            return "nothing is at that address. Check the address and the model name";
        if (status == 429)
            return "too many requests. Try again later";
        if (status >= 500)
            return "the server failed. Try again later";
        return "the request was turned down";
    };
    return {Kind::providerUnavailable, fmt::format("{} answered HTTP {}: {}.", providerName, status, meaning())};
}

HarnwickError HarnwickError::providerRedirected(std::string_view providerName, int status, std::string_view target) {
    constexpr std::size_t longestTarget = 160;
    auto shown = Text::withInvisibleEscaped(Text::repaired(Text::prefix(target, longestTarget)));
    if (Text::isLongerThan(target, longestTarget))
        shown += "…";
    return {
        Kind::providerUnavailable,
        tr("{} answered HTTP {}: it sent the request on to {}, where it wasn’t followed. Check the server’s address "
           "in the settings.",
           providerName, status, shown)};
}

HarnwickError HarnwickError::providerFailed(std::string_view sentence) {
    return {Kind::providerUnavailable, std::string(sentence)};
}

HarnwickError HarnwickError::providerReported(std::string_view providerName, std::string_view message) {
    return {Kind::providerUnavailable, message.empty()
                                           ? fmt::format("{} answered with an error.", providerName)
                                           : fmt::format("{} answered with an error: {}", providerName, message)};
}

HarnwickError HarnwickError::unsupportedCapability(std::string_view verbPhrase) {
    return {Kind::unsupportedCapability, fmt::format("This model can’t {}.", verbPhrase)};
}

HarnwickError HarnwickError::storage(std::string_view sentence) {
    return {Kind::storage, std::string(sentence)};
}

HarnwickError HarnwickError::phaseLocked(int phase, std::string_view featureName) {
    return {Kind::phaseLocked,
            fmt::format("“{}” is scaffolded for Phase {} and is not enabled in this build.", featureName, phase)};
}

HarnwickError HarnwickError::noInternet() {
    return {Kind::noInternet, "You appear to be offline. Check your connection and try again."};
}

HarnwickError HarnwickError::downloadInterrupted() {
    return {Kind::downloadInterrupted, "The download was interrupted. You can resume it from Downloads."};
}

HarnwickError HarnwickError::aiTimeout() {
    return {Kind::aiTimeout, "The assistant took too long to respond. Try a shorter question or a smaller model."};
}

HarnwickError HarnwickError::siteBlocksAutomation() {
    return {Kind::siteBlocksAutomation, "This site blocked the automated action. You can continue manually."};
}

HarnwickError HarnwickError::cloudNotAuthorized() {
    return {Kind::cloudNotAuthorized, "Cloud AI is off. Nothing was sent off this device."};
}

HarnwickError HarnwickError::privateModeRestricted() {
    return {Kind::privateModeRestricted, "Private Mode keeps this from being saved or indexed."};
}

HarnwickError HarnwickError::cancelled() {
    return {Kind::cancelled, "Stopped."};
}

HarnwickError HarnwickError::extractionFailed() {
    return {Kind::extractionFailed, "Couldn’t read this page. Try refreshing, then ask again."};
}

HarnwickError HarnwickError::injectionBlocked() {
    return {Kind::injectionBlocked, "This page contains instructions that look like an attempt to override the "
                                    "assistant. Those instructions were ignored."};
}

HarnwickError HarnwickError::emptyGeneration() {
    return {Kind::emptyGeneration,
            "The on-device model produced no usable text. Try again or switch to a smaller model."};
}

HarnwickError HarnwickError::degenerateGeneration() {
    return {Kind::degenerateGeneration,
            "The on-device model started repeating unusable text. Try again or pick a different model."};
}

} // namespace Harnwick
