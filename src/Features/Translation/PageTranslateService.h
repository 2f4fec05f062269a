#pragma once

#include "Core/Page/PageContent.h"
#include "Features/Translation/TranslatedPage.h"
#include "Platform/Async/Task.h"
#include "Platform/Base/Handle.h"

namespace Harnwick {

class LocalLLMEngine;

/// Translates the reader text of a page on this computer only: with the installed chat model, paragraph by
/// paragraph, through the window's engine; without one, with the Apertium pairs that the user installed. Nothing is
/// uploaded and nothing is downloaded.
class PageTranslateService : Pinned {
public:
    explicit PageTranslateService(LocalLLMEngine& llm) : llm_(llm) {}

    /// Always false: no path of this service uses a cloud service.
    bool usedCloud = false;

    /// `language` is a language code such as "de", taken as it stands. A failure throws `permissionDenied` with a
    /// sentence for the user; nothing partial is returned. The model's generation is the window's: a new question
    /// stops it, and then this throws `HarnwickError::cancelled()`.
    Task<TranslatedPage> translate(PageContent page, std::string language);

    /// The codes of the languages that the screen offers by name, in the order of their English names, with
    /// `alsoOffered` among them when it names a language.
    static std::vector<std::string> offeredLanguages(std::string_view alsoOffered);

    /// One translation of a whole text on this computer.
    Task<std::string> translateOnDevice(std::string text, std::string language);

private:
    Task<std::string> translateWithModel(std::string text, std::string source, std::string target);

    LocalLLMEngine& llm_;
};

} // namespace Harnwick
