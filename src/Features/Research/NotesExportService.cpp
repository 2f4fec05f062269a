#include "Features/Research/NotesExportService.h"

#include "Platform/JSON/JSON.h"

namespace Harnwick {

std::string NotesExportService::markdown() const {
    return NoteStore::exportMarkdown(notes_.all());
}

std::string NotesExportService::json() const {
    auto array = JSON::array();
    for (const auto& note : notes_.all()) {
        // An object's keys are sorted as it is written.
        array.push_back({{"title", note.title},
                         {"markdown", note.markdown},
                         {"source", note.sourceURLString.value_or("")},
                         {"quote", note.quote.value_or("")}});
    }
    return prettyJSONText(array);
}

} // namespace Harnwick
