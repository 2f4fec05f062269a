#include "Platform/Async/MainLoop.h"
#include "Platform/ImageText/ImageTextRecognizer.h"
#include "Platform/Storage/Files.h"
#include "Platform/Web/OfflineWebView.h"
#include "StallWatch.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

// Reading the text of a 1280 x 800 capture of a real page, against the recogniser's own command on the same picture in
// the same run; what recognition leaves in memory; and the longest wait of the main loop meanwhile.

namespace Harnwick {
namespace {

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

/// What the browser captures of the page at 1280 x 800: the visible area, at its own pixel size, as PNG.
std::optional<Bytes> captureOf(const std::filesystem::path& page) {
    if (!gtk_init_check())
        return std::nullopt;
    std::ifstream file(page);
    const std::string html{std::istreambuf_iterator<char>(file), {}};
    OfflineWebView view;
    auto* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_decorated(window, false);
    gtk_window_set_default_size(window, 1280, 800);
    gtk_window_set_child(window, view.view().widget());
    gtk_window_present(window);
    wait(view.load(html, URL("https://en.wikipedia.example/wiki/Mozilla")), 60s);
    runUntil([&] { return wait(view.view().evaluate("innerWidth * 10000 + innerHeight")) == 1280 * 10000 + 800; });
    auto picture = wait(view.view().snapshotPNG());
    gtk_window_destroy(window);
    return picture;
}

void recognizeACaptureOfASharedPage(benchmark::State& state) {
    const auto page = testData("pages/wikipedia.html");
    if (!page)
        return state.SkipWithError("Needs HARNWICK_TEST_DATA.");
    if (!ImageTextRecognizer::isAvailable())
        return state.SkipWithError("The English data of text recognition is not installed.");
    const auto picture = captureOf(*page);
    if (!picture)
        return state.SkipWithError("Needs a display.");
    const auto path = std::filesystem::temp_directory_path() / fmt::format("capture-{}.png", getpid());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(picture->data()), picture->size());
    const auto command = fmt::format("tesseract '{}' - >/dev/null 2>&1", path.string());

    ImageTextRecognizer recognizer;
    const double before = residentMegabytes();
    std::vector<double> ours;
    std::vector<double> theirs;
    double longestStall = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        // Taking turns, so that the load of the machine weighs on both alike.
        auto start = Date::now();
        if (std::system(command.c_str()) != 0)
            return state.SkipWithError("The tesseract command failed.");
        theirs.push_back((Date::now() - start) / 1s);
        start = Date::now();
        const StallWatch watch;
        const auto text = wait(recognizer.recognize(*picture), 120s);
        ours.push_back((Date::now() - start) / 1s);
        longestStall = std::max(longestStall, watch.longestMilliseconds());
        lines = std::ranges::count(text, '\n') + 1;
        if (ours.size() == 1)
            state.counters["firstGrowthMB"] = residentMegabytes() - before;
    }
    std::filesystem::remove(path);
    state.counters["seconds"] = median(ours);
    state.counters["commandSeconds"] = median(theirs);
    state.counters["ratio"] = median(ours) / median(theirs);
    state.counters["lines"] = double(lines);
    state.counters["memoryGrowthMB"] = residentMegabytes() - before;
    state.counters["longestStallMs"] = longestStall;
}

BENCHMARK(recognizeACaptureOfASharedPage)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
