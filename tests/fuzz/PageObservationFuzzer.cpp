// A page writes what its observation returns: a snapshot parses whole or not at all, and renders without failing.
#include "Features/Agent/PageObservation.h"
#include "Platform/Text/Text.h"
#include "Require.h"

using namespace Harnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    if (const auto snapshot = PageObservation::parse(json)) {
        const auto text = PageObservation::render(*snapshot);
        require(text.starts_with("PAGE: "));
        require(Text::contains(text, "\nVISIBLE TEXT:\n"));
    }
    if (const auto target = PageObservation::parseTarget(json))
        require(Text::contains(PageObservation::describeScript(1), "agentDescribe(1)"));
    return 0;
}
