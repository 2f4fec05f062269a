#pragma once

#include "Features/AI/LLMProvider.h"

namespace Harnwick {

/// Collects a model's reply up to a number of characters. A token costs as little at the end as at the start.
class BoundedReply {
public:
    explicit BoundedReply(std::size_t limit) : limit_(limit) {}

    void apply(const GenerationEvent&);

    const std::string& text() const { return text_; }
    /// The model said more than the limit.
    bool isCut() const { return isCut_; }

private:
    std::size_t limit_;
    std::string text_;
    /// Too high when a character arrived in two tokens, so it is corrected before anything is cut.
    std::size_t length_ = 0;
    bool isCut_ = false;
};

} // namespace Harnwick
