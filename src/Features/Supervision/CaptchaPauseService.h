#pragma once

#include "Platform/Observation/Observable.h"

#include <string_view>

namespace Harnwick {

/// Pauses every agent tool on a page that asks whether a person is there. Only "I finished it" lifts the pause.
class CaptchaPauseService {
public:
    Observable<bool> isPaused;

    /// Pauses on a challenge page; never lifts the pause.
    void evaluate(std::string_view title, std::string_view readerText);

    /// Kept narrow, since the banner shows whether or not a task runs.
    static bool isChallengePage(std::string_view title, std::string_view readerText);
};

} // namespace Harnwick
