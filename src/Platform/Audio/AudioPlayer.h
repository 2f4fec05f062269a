#pragma once

#include <cstdint>
#include <vector>

namespace Harnwick::AudioPlayer {

/// Plays 16-bit mono sound on the desktop's default output, behind what is still playing, on a thread of its own.
/// Any thread.
void play(std::vector<std::int16_t> samples, int sampleRate);

} // namespace Harnwick::AudioPlayer
