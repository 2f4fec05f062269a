#pragma once

#include "Core/Persistence/RecordStore.h"

namespace Harnwick {

/// Prompts that the user has written for reuse. Failures throw a sentence for the user.
class SavedPromptService {
public:
    explicit SavedPromptService(RecordStore& store) : prompts_(store.table<SavedPrompt>()) {}

    /// Newest first. Observable.
    std::vector<SavedPrompt> all() const;
    /// Refuses a blank body. A blank title is replaced by the start of the body.
    SavedPrompt save(std::string_view title, std::string_view body);
    void remove(const SavedPrompt&);

private:
    Table<SavedPrompt> prompts_;
};

} // namespace Harnwick
