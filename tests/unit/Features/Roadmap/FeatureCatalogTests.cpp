#include "Core/Utilities/HarnwickError.h"
#include "Features/Roadmap/FeatureCatalog.h"
#include "Platform/Base/Containers.h"

#include <set>

namespace Harnwick {
namespace {

TEST(FeatureCatalog, HoldsEveryFeatureOnceInItsTablesOrder) {
    const auto& all = FeatureCatalog::all();
    ASSERT_EQ(all.size(), 130U);
    EXPECT_EQ(all.front().id, "foundation.project");
    EXPECT_EQ(all.back().id, "p6.multiWindow");
    const auto ids = mapped(all, &ProductFeature::id);
    EXPECT_EQ(std::set(ids.begin(), ids.end()).size(), all.size());
    EXPECT_EQ(FeatureCatalog::shippedCount() + FeatureCatalog::partialCount() + FeatureCatalog::scaffoldedCount(), 130);
    for (const auto& feature : all) {
        EXPECT_FALSE(feature.title.empty() || feature.summary.empty() || feature.spec.empty()) << feature.id;
        EXPECT_TRUE(feature.spec.starts_with("§")) << feature.id;
    }
}

TEST(FeatureCatalog, SaysOfNoFeatureThatWorksThatItIsMissing) {
    for (const auto& feature : FeatureCatalog::all()) {
        if (feature.status != FeatureStatus::shipped)
            continue;
        for (const std::string_view missing : {"not in this build", "no way to", "not yet", "yet.", "scaffold"})
            EXPECT_EQ(feature.summary.find(missing), std::string::npos) << feature.id << ": " << missing;
    }
}

TEST(FeatureCatalog, ListsAFeatureOfALaterPhaseFirstInThatPhase) {
    const auto ids = [](ProductPhase phase) { return mapped(FeatureCatalog::features(phase), &ProductFeature::id); };
    const std::vector<std::pair<ProductPhase, std::size_t>> sizes{
        {ProductPhase::foundation, 15}, {ProductPhase::mvp, 33},         {ProductPhase::intelligence, 18},
        {ProductPhase::agent, 13},      {ProductPhase::dailyDriver, 19}, {ProductPhase::completeAI, 16},
        {ProductPhase::ship, 16}};
    for (const auto& [phase, size] : sizes)
        EXPECT_EQ(ids(phase).size(), size) << rawValue(phase);
    EXPECT_EQ(ids(ProductPhase::intelligence).front(), "ai.attachtabs");
    EXPECT_EQ(ids(ProductPhase::agent).front(), "agent.toolloop");
    EXPECT_EQ(std::ranges::count(ids(ProductPhase::mvp), "agent.toolloop"), 0);
    EXPECT_EQ(FeatureCatalog::feature("agent.toolloop")->nextWork.size(), 2U);
    EXPECT_EQ(FeatureCatalog::feature("p4.closedTabs")->spec, "§31–32");
}

TEST(FeatureGate, RunsWhatWorksAndNamesWhatDoesNot) {
    struct Case {
        std::string_view id;
        bool isRunnable;
        std::string_view sentence;
    };
    const Case cases[] = {
        {"p4.zoom", true, ""},
        {"p6.macos", true, ""},
        {"p2.mlx", false, "“Other model runtimes” is scaffolded for Phase 2 and is not enabled in this build."},
        {"P4.zoom", false, "“P4.zoom” is scaffolded for Phase 0 and is not enabled in this build."},
        {"no.such", false, "“no.such” is scaffolded for Phase 0 and is not enabled in this build."},
    };
    for (const auto& [id, isRunnable, sentence] : cases) {
        EXPECT_EQ(FeatureGate::runnable(id), isRunnable) << id;
        try {
            FeatureGate::require(id);
            EXPECT_TRUE(isRunnable) << id;
        } catch (const HarnwickError& error) {
            EXPECT_EQ(error.what(), sentence) << id;
        }
    }
}

TEST(FeatureStatus, ReadsOnlyItsOwnSpellings) {
    EXPECT_EQ(fromRawValue<FeatureStatus>("partial"), FeatureStatus::partial);
    EXPECT_EQ(fromRawValue<FeatureStatus>("Shipped"), std::nullopt);
    EXPECT_EQ(fromRawValue<ProductPhase>("7"), std::nullopt);
    EXPECT_EQ(shortTitleOf(ProductPhase::dailyDriver), "Phase 4");
}

} // namespace
} // namespace Harnwick
