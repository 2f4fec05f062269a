#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Research/ResearchViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"
#include "Views/Shared/MarkdownText.h"

namespace Harnwick {

using namespace UI;

namespace {

struct ProductState {
    Binding<std::string> message = makeState<std::string>();
    Binding<std::string> table = makeState<std::string>();
};

Task<> run(AppEnvironment& env, ProductState state) {
    const auto pages = co_await env.research.publicPages();
    const auto& products = env.research.products;
    const auto records = products.extract(pages);
    state.table.set(products.differences(records));
    std::vector<std::string> lines;
    for (const auto& record : records)
        lines.push_back(record.name + " " + record.price.value_or(""));
    state.message.set(records.empty() ? "No product-like titles or prices were visible." : Text::join(lines, "\n"));
}

} // namespace

View ProductCompareView(AppEnvironment& env) {
    const ProductState state;
    return Form("Product Tables",
                {Section("", {FeatureStatusBanner("p2.products")}),
                 Section("", {ButtonRow("Extract products from open tabs",
                                        [&env, state] { env.research.tasks.spawn(run(env, state)); })}),
                 Label(state.message, {.isSelectable = true}).margin(0, 12).visible([state] {
                     return !state.message.get().empty();
                 }),
                 MarkdownText(state.table).margin(0, 12)});
}

} // namespace Harnwick
