#pragma once

#include "Core/Page/PageContent.h"
#include "Core/Persistence/RecordStore.h"

namespace Harnwick {

/// The saved traces of research: each goal with the pages read for it. Failures throw the store's error.
class ResearchEngine {
public:
    explicit ResearchEngine(RecordStore& store);

    ResearchProject createProject(std::string query);
    /// Keeps the page's address, its title and the start of its text.
    void attachSource(const ResearchProject&, const PageContent&);
    /// Saves a change to the project's notes, report or dates.
    void update(const ResearchProject&, const std::function<void(ResearchProject&)>& change);

    /// The most recently updated first.
    std::vector<ResearchProject> allProjects() const;
    std::vector<ResearchSource> sources(const ResearchProject&) const;

    void clearAll();

private:
    RecordStore& store_;
    Table<ResearchProject> projects_;
    Table<ResearchSource> sources_;
};

} // namespace Harnwick
