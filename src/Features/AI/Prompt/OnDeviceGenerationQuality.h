#pragma once

#include <cstdint>
#include <string>

namespace Harnwick::OnDeviceGenerationQuality {

/// About 3.7 characters to a token, and at least 1.
std::int64_t estimatedTokens(std::string_view text);

/// Whether a model's text is garbage: many replacement characters, or one or two characters over and over.
bool isBroken(std::string_view text);

/// `isBroken` for a text that grows, at the cost of each new piece alone.
class Monitor {
public:
    void append(std::string_view piece);
    bool isBroken() const;

private:
    std::size_t replacementCharacters_ = 0;
    /// The text so far, until its variety is beyond doubt.
    std::string monotonousText_;
    bool isVaried_ = false;
    bool isRepetition_ = false;
};

} // namespace Harnwick::OnDeviceGenerationQuality
