#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// The spellings that steer a model, such as "<|im_start|>". Outside text must never be read as one of them.
class ControlMarkers {
public:
    explicit ControlMarkers(std::vector<std::string> spellings);

    /// `text` with a zero-width space after the first character of every marker in it. It still reads the same.
    std::string defuse(std::string_view text) const;

private:
    bool startsWithMarker(std::string_view text) const;

    std::vector<std::string> spellings_;
    std::bitset<256> firstBytes_;
};

} // namespace Harnwick
