#include "Features/FilterRules/CompactFilterIndex.h"
#include "Features/FilterRules/FilterCompiler.h"
#include "Platform/JSON/JSON.h"

#include <cstdlib>

/// Whatever a list says, the engine is handed well-formed JSON.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Harnwick;
    const auto result = FilterCompiler::compile({{std::string_view(reinterpret_cast<const char*>(data), size)}});
    if (!parseJSON(EncodedRules(result.networkRules).json()))
        std::abort();
    CompactFilterIndex(result.index).bundle("www.a.test");
    return 0;
}
