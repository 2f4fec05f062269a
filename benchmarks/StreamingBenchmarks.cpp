// What a streamed answer costs the main thread: each token goes into the observable text, the Markdown view takes it
// and lays itself out again at the panel's width. As in the panel, the view scrolls, so the window keeps its size.
// Needs a display: run it through scripts/sandbox.

#include "Platform/Observation/Effect.h"
#include "Platform/UI/UI.h"
#include "Platform/UI/Widget.h"
#include "Views/Shared/MarkdownText.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>

namespace Harnwick {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t answerCharacters = 24'000;
constexpr std::size_t tokenCharacters = 4;
constexpr int panelWidth = 396;

std::string answer() {
    std::string text;
    for (int part = 0; text.size() < answerCharacters; ++part) {
        text += fmt::format("## Part {}\n\nThe ferry leaves pier {} whenever **the tide** and the weather allow it, "
                            "and the crossing costs 4.5 euros. [[{}]](veltrose-evidence://5D3F0A2E-{:04}) ",
                            part, part % 7, part % 4 + 1, part);
        text += "Tickets are sold on board, and bicycles travel free of charge.\n\n- First sailing at dawn\n- Last "
                "sailing at dusk\n\n";
    }
    text.resize(answerCharacters);
    return text;
}

/// Measures the view at the panel's width, as the next frame would, and returns its height.
int measure(GtkWidget* widget) {
    int minimum = 0, natural = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, panelWidth, &minimum, &natural, nullptr, nullptr);
    return natural;
}

void streamAnswerIntoTheMarkdownView(benchmark::State& state) {
    adw_init();
    const auto text = answer();
    for (auto _ : state) {
        Observable<std::string> streaming;
        const auto view = MarkdownText([&] { return *streaming; }, {});
        const auto scroll = UI::Scroll(view);
        auto* window = gtk_window_new();
        gtk_window_set_child(GTK_WINDOW(window), scroll.widget());
        gtk_window_set_default_size(GTK_WINDOW(window), panelWidth, 800);
        gtk_window_present(GTK_WINDOW(window));

        std::vector<double> costs, updates, measures;
        const auto since = [](Clock::time_point start) {
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        };
        for (std::size_t at = 0; at < text.size(); at += tokenCharacters) {
            const auto start = Clock::now();
            streaming.update([&](std::string& shown) { shown.append(text, at, tokenCharacters); });
            flushEffects();
            updates.push_back(since(start));
            const auto height = measure(view.widget());
            measures.push_back(since(start));
            gtk_widget_allocate(view.widget(), panelWidth, height, -1, nullptr);
            costs.push_back(since(start));
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        }
        const auto average = [&](std::size_t from, std::size_t to, const std::vector<double>& of = {}) {
            const auto& values = of.empty() ? costs : of;
            double sum = 0;
            for (auto index = from; index < to; ++index)
                sum += values[index];
            return sum / static_cast<double>(to - from);
        };
        const auto tenth = costs.size() / 10;
        state.counters["tokens"] = static_cast<double>(costs.size());
        state.counters["first_tenth_ms_per_token"] = average(0, tenth);
        state.counters["last_tenth_ms_per_token"] = average(costs.size() - tenth, costs.size());
        // Of which taking the text, before any layout, and that and measuring.
        state.counters["last_tenth_update_ms"] = average(costs.size() - tenth, costs.size(), updates);
        state.counters["first_tenth_measured_ms"] = average(0, tenth, measures);
        state.counters["last_tenth_measured_ms"] = average(costs.size() - tenth, costs.size(), measures);
        state.counters["worst_ms"] = *std::ranges::max_element(costs);
        gtk_window_destroy(GTK_WINDOW(window));
    }
}
BENCHMARK(streamAnswerIntoTheMarkdownView)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
