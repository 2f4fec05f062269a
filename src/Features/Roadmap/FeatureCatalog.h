#pragma once

#include "Platform/Base/Enumeration.h"

#include <string>
#include <vector>

namespace Harnwick {

/// The delivery phases of the roadmap, in order.
enum class ProductPhase { foundation, mvp, intelligence, agent, dailyDriver, completeAI, ship };

constexpr auto casesOf(ProductPhase) {
    using enum ProductPhase;
    return std::to_array<Case<ProductPhase>>({
        {foundation, "0", "Phase 0 — Foundation"},
        {mvp, "1", "Phase 1 — Browser + Local AI"},
        {intelligence, "2", "Phase 2 — Cross-tab Intelligence"},
        {agent, "3", "Phase 3 — Agent & Automation"},
        {dailyDriver, "4", "Phase 4 — Daily-driver browser"},
        {completeAI, "5", "Phase 5 — Complete local intelligence"},
        {ship, "6", "Phase 6 — Ship-quality product"},
    });
}

/// "Phase 4".
std::string shortTitleOf(ProductPhase);
std::string_view summaryOf(ProductPhase);

/// `shipped` works in this build, `partial` works with the limits that its summary names, and `scaffolded` does
/// not work in this build.
enum class FeatureStatus { shipped, partial, scaffolded };

constexpr auto casesOf(FeatureStatus) {
    using enum FeatureStatus;
    return std::to_array<Case<FeatureStatus>>({
        {shipped, "shipped", "Shipped"},
        {partial, "partial", "Partial"},
        {scaffolded, "scaffolded", "Scaffolded"},
    });
}

struct ProductFeature {
    /// Such as "p4.closedTabs"; unique in the catalog.
    std::string id;
    std::string title;
    ProductPhase phase = ProductPhase::foundation;
    FeatureStatus status = FeatureStatus::shipped;
    /// Sections of the product description, such as "§31–32" or "§90, §95".
    std::string spec;
    std::string summary;
    std::vector<std::string> nextWork;

    bool operator==(const ProductFeature&) const = default;
};

/// Every feature of the browser, with its status in this build. Built once from a table; never changes.
namespace FeatureCatalog {

const std::vector<ProductFeature>& all();
std::vector<ProductFeature> features(ProductPhase);
/// Exact, case-sensitive.
const ProductFeature* feature(std::string_view id);

int shippedCount();
int partialCount();
int scaffoldedCount();

} // namespace FeatureCatalog

namespace FeatureGate {

/// Whether the feature is in the catalog and not scaffolded.
bool runnable(std::string_view id);
/// Throws `HarnwickError::phaseLocked` unless `runnable(id)`: with the feature's phase and title, or with phase 0
/// and `id` when no feature has it.
void require(std::string_view id);

} // namespace FeatureGate

} // namespace Harnwick
