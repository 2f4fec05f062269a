#include "Features/AI/Prompt/ReasoningOutputFilter.h"

#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

constexpr std::string_view opening = "<think>";
constexpr std::string_view closing = "</think>";

} // namespace

std::string ReasoningOutputFilter::stripped(std::string_view text) {
    ReasoningOutputFilter filter;
    auto visible = filter.consume(text);
    return visible + filter.finish();
}

std::string ReasoningOutputFilter::consume(std::string_view piece) {
    pending_ += piece;
    std::string output;
    while (true) {
        take(pending_.find('<'), output);
        const auto head = Text::lowercasedASCII(std::string_view(pending_).substr(0, closing.size()));
        if (head.starts_with(opening) || head == closing) {
            isReasoning_ = head != closing;
            pending_.erase(0, isReasoning_ ? opening.size() : closing.size());
        } else if (opening.starts_with(head) || closing.starts_with(head)) {
            return output;
        } else {
            take(1, output);
        }
    }
}

std::string ReasoningOutputFilter::finish() {
    std::string output;
    take(pending_.size(), output);
    return output;
}

void ReasoningOutputFilter::take(std::size_t length, std::string& output) {
    if (!isReasoning_) {
        const auto segment = std::string_view(pending_).substr(0, length);
        output += hasEmittedVisibleText_ ? segment : Text::trimStart(segment);
        hasEmittedVisibleText_ |= !output.empty();
    }
    pending_.erase(0, length);
}

} // namespace Harnwick
