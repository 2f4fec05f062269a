#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace Harnwick {

/// A failure that the user is told about: `what()` is the sentence to show, and never goes into a log.
class HarnwickError : public std::runtime_error {
public:
    enum class Kind {
        invalidURL,
        pageCrash,
        modelUnavailable,
        modelOutOfMemory,
        contextTooLarge,
        fileUnsupported,
        permissionDenied,
        providerUnavailable,
        unsupportedCapability,
        storage,
        phaseLocked,
        noInternet,
        downloadInterrupted,
        aiTimeout,
        siteBlocksAutomation,
        cloudNotAuthorized,
        privateModeRestricted,
        cancelled,
        extractionFailed,
        injectionBlocked,
        emptyGeneration,
        degenerateGeneration,
    };

    static HarnwickError invalidURL(std::string_view text);
    static HarnwickError pageCrash(std::string_view text);
    static HarnwickError modelUnavailable(std::string_view modelName);
    static HarnwickError modelOutOfMemory(std::string_view suggestedModelName);
    static HarnwickError contextTooLarge(std::int64_t estimatedTokens);
    /// `fileType` names the type or the file: it follows "This file type isn’t supported: ".
    static HarnwickError fileUnsupported(std::string_view fileType);
    /// A file of a type that is read, which still cannot be used, as one that is damaged or of another program:
    /// `sentence` says what is wrong with it. The kind is `fileUnsupported`.
    static HarnwickError unusableFile(std::string_view sentence);
    static HarnwickError permissionDenied(std::string_view sentence);
    static HarnwickError providerUnavailable(std::string_view providerName);
    /// A model server that answered with a status other than success. The sentence says what that status means
    /// to the user; the kind is still `providerUnavailable`, since nothing was generated.
    static HarnwickError providerAnswered(std::string_view providerName, int status);
    /// A model server that sent the request to `target` (an address as the server gave it), which is not followed.
    /// The kind is `providerUnavailable`.
    static HarnwickError providerRedirected(std::string_view providerName, int status, std::string_view target);
    /// A model server that could not be asked, or whose answer could not be read: `sentence` says what failed and
    /// what to do. The kind is `providerUnavailable`.
    static HarnwickError providerFailed(std::string_view sentence);
    /// A model server that sent an error in place of a reply; `message` is its own words, already made safe to show.
    static HarnwickError providerReported(std::string_view providerName, std::string_view message);
    /// `verbPhrase` completes "This model can’t ".
    static HarnwickError unsupportedCapability(std::string_view verbPhrase);
    static HarnwickError storage(std::string_view sentence);
    static HarnwickError phaseLocked(int phase, std::string_view featureName);
    static HarnwickError noInternet();
    static HarnwickError downloadInterrupted();
    static HarnwickError aiTimeout();
    static HarnwickError siteBlocksAutomation();
    static HarnwickError cloudNotAuthorized();
    static HarnwickError privateModeRestricted();
    static HarnwickError cancelled();
    static HarnwickError extractionFailed();
    static HarnwickError injectionBlocked();
    static HarnwickError emptyGeneration();
    static HarnwickError degenerateGeneration();

    Kind kind() const { return kind_; }
    std::string errorDescription() const { return what(); }

    bool operator==(const HarnwickError& other) const {
        return kind_ == other.kind_ && errorDescription() == other.errorDescription();
    }

private:
    HarnwickError(Kind kind, const std::string& sentence) : std::runtime_error(sentence), kind_(kind) {}

    Kind kind_;
};

} // namespace Harnwick
