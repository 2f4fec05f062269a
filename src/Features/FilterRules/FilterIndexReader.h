#pragma once

#include "Features/FilterRules/CompactFilterIndex.h"

/// The quick way of `CompactFilterIndex::decode`, for the files that `FilterIndex::encode` writes.
namespace Harnwick::FilterIndexReader {

/// None for anything but an index of the present format, and also for what the general JSON reader would have to
/// decide.
std::optional<CompactFilterIndex> read(std::string_view json);

} // namespace Harnwick::FilterIndexReader
