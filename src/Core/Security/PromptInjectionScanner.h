#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

struct InjectionScanResult {
    /// The phrases found, each once, in the order of `PromptInjectionScanner::patterns()`.
    std::vector<std::string> matches;

    bool isSuspicious() const { return !matches.empty(); }
    bool operator==(const InjectionScanResult&) const = default;
};

/// Looks in page text for phrases that address the model, not the reader. Callable from any thread.
namespace PromptInjectionScanner {

std::span<const std::string_view> patterns();

InjectionScanResult scan(std::string_view text);

/// Scans the `text` of every block. A phrase that is split between two blocks does not count.
template <typename Block>
InjectionScanResult scan(const std::vector<Block>& blocks) {
    std::string joined;
    for (const Block& block : blocks)
        joined.append(block.text).push_back('\n');
    return scan(joined);
}

} // namespace PromptInjectionScanner

} // namespace Harnwick
