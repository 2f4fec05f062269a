#include "Core/Persistence/MemoryStore.h"
#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

namespace {

/// A fact with its value opened, which takes the keyring and so comes later.
View MemoryRow(MemoryStore& memory, const MemoryItem& item, Binding<std::string> error) {
    const auto value = makeState<std::string>();
    const auto remove = [&memory, item, error] {
        try {
            memory.remove(item);
        } catch (const std::exception& failure) {
            error.set(failure.what());
        }
    };
    return Row(item.key, {.subtitle = value, .trailing = {IconButton("Delete", Symbol("trash"), remove)}, .lines = 2})
        .task([value, item]() -> Task<> { value.set(co_await MemoryStore::displayedValue(item)); });
}

} // namespace

View MemoryView(AppEnvironment& env) {
    const auto memory = std::make_shared<MemoryStore>(*env.container, env.settings);
    auto& settings = env.settings;
    const auto key = makeState<std::string>();
    const auto value = makeState<std::string>();
    const auto error = makeState<std::string>();
    const auto tasks = makeTasks();
    // A save that fails, such as with a locked keyring, keeps what was typed.
    const auto save = [=] {
        tasks->spawn([](std::shared_ptr<MemoryStore> memory, Binding<std::string> key, Binding<std::string> value,
                        Binding<std::string> error) -> Task<> {
            try {
                co_await memory->save({.key = key.get(), .value = value.get()});
                key.set("");
                value.set("");
                error.set("");
            } catch (const std::exception& failure) {
                error.set(failure.what());
            }
        }(memory, key, value, error));
    };
    const auto clearAll = [memory, error] {
        try {
            memory->clearAll();
        } catch (const std::exception& failure) {
            error.set(failure.what());
        }
    };
    const auto facts = ForEach([memory] { return memory->all(); },
                               [memory, error](const MemoryItem& item) { return MemoryRow(*memory, item, error); });
    return Form("AI Memory",
                {Section("", {Toggle("Allow AI memory", settings.allowMemory)},
                         [&settings] { return *settings.allowMemory ? "" : "Memory is off. Nothing is stored."; }),
                 Section("Remembered", {facts}),
                 Section("Add", {FieldRow("Key", key), FieldRow("Value", value), ButtonRow("Save", save)}, error)
                     .visible([&settings] { return *settings.allowMemory; })})
        .toolbar({}, {Button("Clear all", clearAll).style("destructive-action")})
        .keep(memory)
        .keep(tasks);
}

} // namespace Harnwick
