#include "Features/Translation/ApertiumTranslator.h"

#include "Platform/Async/Concurrent.h"
#include "Platform/Device/Subprocess.h"
#include "Platform/Language/Language.h"
#include "Platform/Text/Text.h"

#include <stdexcept>

namespace Harnwick {
namespace {

constexpr Duration listingLimit = 10s;
/// It translates some 20,000 characters a second; a whole page is at most 100,000.
constexpr Duration translationLimit = 60s;

ProcessResult succeeded(ProcessResult result) {
    if (result.exitStatus != 0)
        throw std::runtime_error("Apertium failed.");
    return result;
}

} // namespace

std::optional<std::string> ApertiumTranslator::pairFor(std::string_view listing, std::string_view source,
                                                       std::string_view target) {
    const auto from = Language::threeLetterCode(source);
    const auto to = Language::threeLetterCode(target);
    if (!from || !to)
        return std::nullopt;
    std::optional<std::string> withVariant;
    for (const auto line : Text::lines(listing)) {
        const auto pair = Text::trim(line);
        const auto sides = Text::splitOnce(pair, "-");
        if (!sides)
            continue;
        const auto [first, rest] = *sides;
        const auto second = rest.substr(0, rest.find_first_of("_-"));
        if (Language::threeLetterCode(first) != from || Language::threeLetterCode(second) != to)
            continue;
        if (second.size() == rest.size())
            return std::string(pair);
        if (!withVariant)
            withVariant = std::string(pair);
    }
    return withVariant;
}

Task<std::string> ApertiumTranslator::translate(std::string text, std::string source, std::string target) {
    const auto program = findProgram("apertium");
    if (!program)
        throw std::runtime_error("Apertium is not installed.");
    const auto listing = succeeded(co_await withTimeout(listingLimit, runProcess(*program, {"-l"})));
    const auto pair = pairFor(listing.output, source, target);
    if (!pair)
        throw std::runtime_error("No Apertium pair is installed for these languages.");
    // Unknown words are kept as they are, without the marks that flag them.
    co_return succeeded(
        co_await withTimeout(translationLimit, runProcess(*program, {"-u", "-f", "txt", *pair}, std::move(text))))
        .output;
}

} // namespace Harnwick
