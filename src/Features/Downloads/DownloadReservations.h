#pragma once

#include "Platform/Base/Handle.h"
#include "Platform/Storage/File.h"

#include <set>

namespace Harnwick {

/// The files that downloads of every window are about to write, so that no two windows hand out one name.
/// One for the process; main thread only.
class DownloadReservations : Pinned {
public:
    bool isReserved(const Path& path) const { return paths_.contains(path); }
    /// False when the path is taken already.
    bool reserve(const Path& path) { return paths_.insert(path).second; }
    void release(const Path& path) { paths_.erase(path); }

    /// True for the first caller only: downloads that a record still calls running were cut off by the end
    /// of an earlier process, and only the first window may settle them.
    bool claimInterrupted() { return !std::exchange(interruptedClaimed_, true); }

private:
    std::set<Path> paths_;
    bool interruptedClaimed_ = false;
};

} // namespace Harnwick
