#include "Features/AI/Prompt/OnDeviceGenerationQuality.h"

#include "Core/Page/TokenEstimate.h"

namespace Harnwick::OnDeviceGenerationQuality {

std::int64_t estimatedTokens(std::string_view text) {
    return TokenEstimate::of(text);
}

bool isBroken(std::string_view text) {
    Monitor monitor;
    monitor.append(text);
    return monitor.isBroken();
}

void Monitor::append(std::string_view piece) {
    replacementCharacters_ += Text::split(piece, "\uFFFD").size() - 1;
    if (isVaried_)
        return;
    monotonousText_ += Text::join(Text::words(piece), "");

    const auto characters = Text::characters(monotonousText_);
    const std::set<std::string_view> distinct(characters.begin(), characters.end());
    const auto drawsRules = [](std::string_view character) {
        return character == "•" || (character.size() == 1 && Text::contains("-=_*#|.", character));
    };
    // The last character may still grow into one that was seen before.
    isVaried_ = distinct.size() > 3;
    isRepetition_ = characters.size() >= 16 && distinct.size() <= 2 && !std::ranges::all_of(distinct, drawsRules);
}

bool Monitor::isBroken() const {
    return replacementCharacters_ >= 8 || isRepetition_;
}

} // namespace Harnwick::OnDeviceGenerationQuality
