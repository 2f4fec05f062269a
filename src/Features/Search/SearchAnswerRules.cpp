#include "Features/Search/SearchAnswerRules.h"

#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick::SearchAnswerRules {

namespace {

constexpr std::string_view evidencePrefix = "veltrose-evidence:";

/// Characters, not bytes: a page of Greek counts as long as a page of English.
std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char byte) { return (byte & 0xC0) != 0x80; }));
}

} // namespace

std::int64_t tokenEstimate(std::string_view text) {
    const auto scaled = static_cast<std::int64_t>(characterCount(text)) * 10;
    return scaled < 37 ? 1 : scaled / 37;
}

std::optional<AnswerSource> evidenceFor(std::string_view link, std::span<const AnswerSource> sources) {
    // The scheme is compared as written: only the links that answers are given are ours.
    if (!link.starts_with(evidencePrefix))
        return std::nullopt;
    auto rest = link.substr(evidencePrefix.size());
    std::string_view host;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        host = rest.substr(0, rest.find_first_of("/?#"));
    }
    const auto match = std::ranges::find_if(
        sources, [&](const AnswerSource& source) { return Text::equalsIgnoringASCIICase(source.id, host); });
    return match == sources.end() ? std::nullopt : std::optional(*match);
}

std::string collapsed(std::string_view answer, std::size_t lines, std::size_t lineLength) {
    std::size_t used = 0;
    std::size_t position = 0;
    while (position < answer.size()) {
        const auto end = std::min(answer.find('\n', position), answer.size());
        const auto length = characterCount(answer.substr(position, end - position));
        const auto rows = std::max<std::size_t>(1, (length + lineLength - 1) / lineLength);
        if (used + rows > lines) {
            // Cut inside this paragraph, at the last space before the room runs out.
            const auto room = (lines - used) * lineLength;
            std::size_t cut = position;
            for (std::size_t index = position, count = 0; index < end && count < room; ++index)
                if ((answer[index] & 0xC0) != 0x80 && ++count && answer[index] == ' ')
                    cut = index;
            auto kept = std::string(answer.substr(0, cut));
            while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\n'))
                kept.pop_back();
            return kept + "…";
        }
        used += rows;
        position = end + 1;
    }
    return std::string(answer);
}

std::string_view locationLabel(InferenceLocation location) {
    using enum InferenceLocation;
    switch (location) {
    case onDevice: return "LOCAL";
    case privateNetwork: return "PRIVATE NETWORK";
    case cloud: return "CLOUD";
    case linkedMac: return "YOUR COMPUTER";
    case demo: break;
    }
    return "DEMO";
}

std::string_view destinationOf(InferenceLocation location) {
    using enum InferenceLocation;
    switch (location) {
    case linkedMac: return "your linked computer";
    case privateNetwork: return "your network AI server";
    case cloud: return "your selected cloud provider";
    case onDevice:
    case demo: break;
    }
    return {};
}

} // namespace Harnwick::SearchAnswerRules
