#pragma once

#include "Features/Assistant/AssistantViewModel.h"
#include "Features/Translation/PageTranslateService.h"
#include "Platform/Async/TaskScope.h"

namespace Harnwick {

/// One window's translation of pages, for its screen and its assistant.
struct TranslationServices : Pinned {
    TranslationServices(LocalLLMEngine& llm, AssistantViewModel& assistant) : translate(llm), assistant_(assistant) {
        assistant_.translator = &translate;
    }
    ~TranslationServices() { assistant_.translator = nullptr; }

    PageTranslateService translate;
    /// Runs begun on the screen, which go on when it closes, until the window closes.
    TaskScope runs;

private:
    AssistantViewModel& assistant_;
};

} // namespace Harnwick
