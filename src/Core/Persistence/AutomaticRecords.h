#pragma once

namespace Harnwick {

class RecordStore;

/// Cuts what the browser recorded unasked down to what may be kept: sites in place of pages, and nothing of
/// private browsing. A store that is clean is not written to.
void minimizeAutomaticRecords(RecordStore& store);

} // namespace Harnwick
