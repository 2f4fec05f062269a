#include "Features/Roadmap/FeatureCatalog.h"

#include "Core/Utilities/HarnwickError.h"
#include "Features/Roadmap/Resources.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

std::string shortTitleOf(ProductPhase phase) {
    return fmt::format("Phase {}", rawValue(phase));
}

std::string_view summaryOf(ProductPhase phase) {
    switch (phase) {
    case ProductPhase::foundation:
        return "Local-only project skeleton: services per window, one SQLite store, file permissions, keyring "
               "secrets, logging, theme, and launch recovery.";
    case ProductPhase::mvp:
        return "A real WebKitGTK browser with private mode, page extraction, streaming on-device AI, model manager, "
               "and privacy controls.";
    case ProductPhase::intelligence:
        return "Grounded multi-tab research: embeddings, semantic history, PDF AI, collections, spaces, DuckDuckGo, "
               "HTTPS-Only, and source-true citations. There is no VPN or network tunnel in this product.";
    case ProductPhase::agent:
        return "User-authorized browser tools, form assistance, opportunistic monitors, voice, and multimodal page "
               "analysis — never silent control.";
    case ProductPhase::dailyDriver:
        return "The everyday chrome: recently closed tabs, link menus, desktop site, zoom, error pages, tracker "
               "shield, password filling, and a useful new-tab page. This is what makes the browser livable every "
               "day.";
    case ProductPhase::completeAI:
        return "The remaining intelligence depth: context budgeting, in-page semantic find, library-wide RAG, chat "
               "library, source jump, optional confirmed cloud, live voice, and agent “allow for this task.”";
    case ProductPhase::ship:
        return "Long-term product quality: legal copy for this build (not counsel-reviewed), localization, schema "
               "migrations, encrypted local backup, sharing, crash recovery, and other desktops later.";
    }
    return {};
}

namespace FeatureCatalog {
namespace {

/// One feature a line: id, title, phase, status, spec, summary, then each next step; separated by tabs.
std::vector<ProductFeature> load() {
    std::vector<ProductFeature> features;
    for (const auto line : Text::lines(Resources::Features_tsv())) {
        if (line.empty() || line.starts_with('#'))
            continue;
        const auto cells = Text::split(line, "\t");
        if (cells.size() < 6)
            throw std::logic_error(fmt::format("A feature needs six columns: {}", line));
        auto& feature = features.emplace_back(ProductFeature{
            .id = std::string(cells[0]),
            .title = std::string(cells[1]),
            .phase = fromRawValue<ProductPhase>(cells[2]).value(),
            .status = fromRawValue<FeatureStatus>(cells[3]).value(),
            .spec = std::string(cells[4]),
            .summary = std::string(cells[5]),
        });
        for (auto step = cells.begin() + 6; step != cells.end(); ++step)
            feature.nextWork.emplace_back(*step);
    }
    return features;
}

int count(FeatureStatus status) {
    return static_cast<int>(std::ranges::count(all(), status, &ProductFeature::status));
}

} // namespace

const std::vector<ProductFeature>& all() {
    static const auto features = load();
    return features;
}

std::vector<ProductFeature> features(ProductPhase phase) {
    std::vector<ProductFeature> inPhase;
    std::ranges::copy_if(all(), std::back_inserter(inPhase),
                         [phase](const ProductFeature& feature) { return feature.phase == phase; });
    return inPhase;
}

const ProductFeature* feature(std::string_view id) {
    const auto found = std::ranges::find(all(), id, &ProductFeature::id);
    return found == all().end() ? nullptr : &*found;
}

int shippedCount() {
    return count(FeatureStatus::shipped);
}

int partialCount() {
    return count(FeatureStatus::partial);
}

int scaffoldedCount() {
    return count(FeatureStatus::scaffolded);
}

} // namespace FeatureCatalog

namespace FeatureGate {

bool runnable(std::string_view id) {
    const auto* feature = FeatureCatalog::feature(id);
    return feature && feature->status != FeatureStatus::scaffolded;
}

void require(std::string_view id) {
    const auto* feature = FeatureCatalog::feature(id);
    if (!feature)
        throw HarnwickError::phaseLocked(0, id);
    if (feature->status == FeatureStatus::scaffolded)
        throw HarnwickError::phaseLocked(static_cast<int>(feature->phase), feature->title);
}

} // namespace FeatureGate

} // namespace Harnwick
