#include "Features/FilterRules/FilterIndexReader.h"

#include <cstdlib>

/// Whatever a damaged file holds, the quick reader neither crashes nor reads an index that it would store otherwise.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Harnwick;
    const auto index = FilterIndexReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (index && FilterIndexReader::read(index->encode()) != index)
        std::abort();
    return 0;
}
