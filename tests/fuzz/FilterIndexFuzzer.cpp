#include "Features/FilterRules/FilterIndexReader.h"

#include <cstdlib>

/// Whatever a damaged file holds, the quick reader neither crashes nor reads an index other than the general reader's.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Harnwick;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto index = FilterIndexReader::read(text);
    if (!index)
        return 0;
    const auto general = FilterIndex::decode(text);
    if (!general)
        std::abort();
    const CompactFilterIndex converted(*general);
    for (const auto* host : {"a.test", "www.a.test", "a.b"}) {
        if (index->bundle(host) != converted.bundle(host))
            std::abort();
    }
    if (index->removeParams() != general->removeParams)
        std::abort();
    return 0;
}
