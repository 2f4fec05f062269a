#include "Platform/Inference/ControlMarkers.h"

#include <algorithm>

namespace Harnwick {
namespace {

constexpr std::string_view zeroWidthSpace = "\u200B";

bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

ControlMarkers::ControlMarkers(std::vector<std::string> spellings) : spellings_(std::move(spellings)) {
    std::erase(spellings_, "");
    for (const auto& spelling : spellings_)
        firstBytes_.set(static_cast<unsigned char>(spelling.front()));
}

std::string ControlMarkers::defuse(std::string_view text) const {
    std::string defused;
    defused.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        bool isMarker = startsWithMarker(text.substr(position));
        do
            defused += text[position++];
        while (position < text.size() && continuesCharacter(text[position]));
        if (isMarker)
            defused += zeroWidthSpace;
    }
    return defused;
}

bool ControlMarkers::startsWithMarker(std::string_view text) const {
    return firstBytes_[static_cast<unsigned char>(text.front())] &&
           std::ranges::any_of(spellings_, [&](const auto& spelling) { return text.starts_with(spelling); });
}

} // namespace Harnwick
