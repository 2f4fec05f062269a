#include "Features/Search/SearchLensStore.h"

#include "Platform/Storage/UserDefaults.h"

#include <algorithm>

namespace Harnwick {

constexpr auto jsonFields(const SearchLensRule*) {
    return std::tuple(JSONField("action", &SearchLensRule::action), JSONField("pattern", &SearchLensRule::pattern));
}

constexpr auto jsonFields(const SearchLens*) {
    return std::tuple(JSONField("id", &SearchLens::id), JSONField("name", &SearchLens::name),
                      JSONField("summary", &SearchLens::summary), JSONField("rules", &SearchLens::rules),
                      JSONField("prefersRecent", &SearchLens::prefersRecent),
                      JSONField("isBuiltIn", &SearchLens::isBuiltIn),
                      JSONField("prefersSmallWeb", &SearchLens::prefersSmallWeb));
}

namespace {

constexpr auto lensesKey = "hwkx.search.lenses";
constexpr auto selectionKey = "hwkx.search.selectedLens";

} // namespace

SearchLensStore::SearchLensStore(UserDefaults& defaults)
    : defaults_(defaults),
      custom_(defaults.get<std::vector<SearchLens>>(lensesKey).value_or(std::vector<SearchLens>())),
      selectedID_(defaults.get<std::string>(selectionKey).value_or("none")) {
    if (selected().id != *selectedID_)
        select("none");
}

std::vector<SearchLens> SearchLensStore::all() const {
    auto lenses = SearchLens::builtIn();
    lenses.insert(lenses.end(), custom_->begin(), custom_->end());
    return lenses;
}

SearchLens SearchLensStore::selected() const {
    const auto lenses = all();
    const auto found = std::ranges::find(lenses, *selectedID_, &SearchLens::id);
    return found == lenses.end() ? lenses.front() : *found;
}

void SearchLensStore::select(std::string id) {
    if (defaults_.change(selectionKey, id))
        selectedID_.set(std::move(id));
}

void SearchLensStore::save(SearchLens lens) {
    auto lenses = *custom_;
    if (const auto found = std::ranges::find(lenses, lens.id, &SearchLens::id); found != lenses.end())
        *found = std::move(lens);
    else
        lenses.push_back(std::move(lens));
    if (defaults_.change(lensesKey, lenses))
        custom_.set(std::move(lenses));
}

void SearchLensStore::remove(std::string id) {
    auto lenses = *custom_;
    std::erase_if(lenses, [&](const auto& lens) { return lens.id == id; });
    const bool wasSelected = *selectedID_ == id;
    // Both or neither, so that the choice never names a lens that has gone.
    const bool isKept = defaults_.changeAll([&] {
        defaults_.change(lensesKey, lenses);
        if (wasSelected)
            defaults_.change(selectionKey, "none");
    });
    if (!isKept)
        return;
    custom_.set(std::move(lenses));
    if (wasSelected)
        selectedID_.set("none");
}

} // namespace Harnwick
