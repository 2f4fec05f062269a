#include "Core/Security/URLValidator.h"
#include "Platform/Base/OrEmpty.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Organisation/OrganisationViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

View CollectionDetailView(AppEnvironment& env, const Collection& collection) {
    auto& store = env.organisation.collections;
    const auto add = [&env, &store, collection] {
        // Without a selected tab there is nothing to add.
        if (const auto tab = env.tabs.selectedTab())
            orEmpty([&] {
                store.add(*tab, collection);
                return 0;
            });
    };
    const auto open = [&env](const CollectionItem& item) {
        if (const auto url = URLValidator::url(item.urlString.value_or("")))
            env.tabs.load(*url);
    };
    const auto rows =
        ForEach([&store, collection] { return orEmpty([&] { return store.items(collection); }); },
                [open](const CollectionItem& item) {
                    return Row(item.title, {.subtitle = item.kind, .lines = 1, .action = [open, item] { open(item); }});
                });
    const auto none =
        EmptyNotice(Symbol("folder"), "No Items", "Add current tab puts the tab you are on here.")
            .visible([&store, collection] { return orEmpty([&] { return store.itemCount(collection); }) == 0; });
    return Form(collection.name,
                {Section("", {ButtonRow("Add current tab", add, Symbol("plus"))}), none, Section("", {rows})});
}

} // namespace

View CollectionsView(AppEnvironment& env) {
    auto& store = env.organisation.collections;
    const auto collections = makeState<std::vector<Collection>>();
    const auto name = makeState<std::string>();
    const auto message = makeState<std::string>();
    const auto reload = [&store, collections] { collections.set(orEmpty([&] { return store.all(); })); };
    const auto create = [&store, reload, name, message] {
        try {
            store.create(name());
        } catch (const std::exception& error) {
            message.set(error.what());
            return;
        }
        name.set("");
        reload();
    };
    const auto rows = ForEach(collections, [&env, &store](const Collection& collection) {
        return Link(collection.name, [&env, collection] { return CollectionDetailView(env, collection); },
                    {.subtitle =
                         [&store, collection] {
                             return Text::counted(orEmpty([&] { return store.itemCount(collection); }), "item",
                                                  "items");
                         },
                     .lines = 1});
    });
    const auto none = EmptyNotice(Symbol("folder"), "No Collections",
                                  "Name a collection below to start one, then add tabs to it from its page.")
                          .visible([collections] { return collections().empty(); });
    return Form("Collections", {Section("", {FeatureStatusBanner("p2.collections")}), none, Section("", {rows}),
                                Section("New", {HStack(8, {TextField("Name", name, {.onSubmit = create}).expandWidth(),
                                                           Button("Create", create)})
                                                    .margin(8, 12),
                                                Footnote(message).margin(0, 12)})})
        .onAppear(reload);
}

} // namespace Harnwick
