#include "Features/Retrieval/ResearchEngine.h"

#include "Platform/Text/Text.h"

namespace Harnwick {

constexpr std::size_t excerptLength = 500;

ResearchEngine::ResearchEngine(RecordStore& store)
    : store_(store), projects_(store.table<ResearchProject>()), sources_(store.table<ResearchSource>()) {}

ResearchProject ResearchEngine::createProject(std::string query) {
    return projects_.insert({.query = std::move(query)});
}

void ResearchEngine::attachSource(const ResearchProject& project, const PageContent& page) {
    sources_.insert({
        .urlString = page.url.string(),
        .title = page.title,
        .excerpt = std::string(Text::prefix(page.readerText, excerptLength)),
        .project = project.rowID,
    });
}

void ResearchEngine::update(const ResearchProject& project, const std::function<void(ResearchProject&)>& change) {
    projects_.update(project, change);
}

std::vector<ResearchProject> ResearchEngine::allProjects() const {
    return projects_.newestFirst(&ResearchProject::updatedAt).all();
}

std::vector<ResearchSource> ResearchEngine::sources(const ResearchProject& project) const {
    return sources_.where(&ResearchSource::project, project.rowID).all();
}

void ResearchEngine::clearAll() {
    store_.transaction([&] {
        sources_.removeAll();
        projects_.removeAll();
    });
}

} // namespace Harnwick
