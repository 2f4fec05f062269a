#include "Features/PDF/PDFIntelligenceService.h"
#include "Platform/Async/MainLoop.h"
#include "StallWatch.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

// Reading a real manual of 134 pages, as the PDF screen does, against poppler's own `pdftotext` on the same file in
// the same run, and the longest wait of the main loop meanwhile.

namespace Harnwick {
namespace {

const std::filesystem::path guide = "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf";
constexpr int rounds = 7;

/// How long the command takes to write the file's text, or none when it cannot be run.
std::optional<Duration> timePDFToText() {
    const auto start = Date::now();
    const pid_t child = fork();
    if (child == 0) {
        execlp("pdftotext", "pdftotext", guide.c_str(), "/dev/null", nullptr);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return Date::now() - start;
}

double median(std::vector<Duration> times) {
    std::ranges::sort(times);
    return times[times.size() / 2] / 1ms;
}

void readTheUserGuide(benchmark::State& state) {
    if (!std::filesystem::exists(guide)) {
        state.SkipWithError("The ReportLab user guide is not installed (python-reportlab-doc).");
        return;
    }
    const PDFIntelligenceService service;
    for (auto _ : state) {
        std::vector<Duration> ours;
        std::vector<Duration> reference;
        PDFDocumentSummary summary;
        double longestStall = 0;
        // Turn by turn, so that a change in the machine's load falls on both.
        for (int round = 0; round < rounds; ++round) {
            {
                // Only the reading is watched: the command below is waited for on this thread.
                const StallWatch watch;
                const auto start = Date::now();
                summary = wait(service.read(guide));
                ours.push_back(Date::now() - start);
                longestStall = std::max(longestStall, watch.longestMilliseconds());
            }
            const auto command = timePDFToText();
            if (!command) {
                state.SkipWithError("pdftotext is not installed (poppler-utils).");
                return;
            }
            reference.push_back(*command);
        }
        state.counters["pages"] = summary.pageCount;
        state.counters["read_ms"] = median(ours);
        state.counters["pdftotext_ms"] = median(reference);
        state.counters["ratio"] = median(ours) / median(reference);
        state.counters["longest_stall_ms"] = longestStall;
    }
}
BENCHMARK(readTheUserGuide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
