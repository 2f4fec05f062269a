#include "Core/Shared/ImportedData.h"

#include <algorithm>

namespace Harnwick {

FolderPath::FolderPath(std::initializer_list<std::string> names) {
    for (const auto& name : names)
        *this = appending(name);
}

FolderPath::FolderPath(const std::vector<std::string>& names) {
    for (const auto& name : names)
        *this = appending(name);
}

FolderPath::~FolderPath() {
    // Each level that only this path holds is taken apart before its parent, so no destructor calls another.
    auto level = std::move(innermost_);
    while (level && level.use_count() == 1)
        level = std::exchange(level->parent, nullptr);
}

FolderPath FolderPath::appending(std::string name) const {
    auto level = std::make_shared<Level>(Level{.name = std::move(name), .parent = innermost_});
    if (innermost_) {
        level->depth = innermost_->depth + 1;
        level->outermost = innermost_->outermost;
    } else {
        level->outermost = level.get();
    }
    FolderPath path;
    path.innermost_ = std::move(level);
    return path;
}

std::vector<std::string> FolderPath::names() const {
    std::vector<std::string> result;
    result.reserve(size());
    for (const Level* level = innermost_.get(); level; level = level->parent.get())
        result.push_back(level->name);
    std::ranges::reverse(result);
    return result;
}

bool FolderPath::operator==(const FolderPath& other) const {
    if (size() != other.size())
        return false;
    for (const Level *mine = innermost_.get(), *theirs = other.innermost_.get(); mine && mine != theirs;
         mine = mine->parent.get(), theirs = theirs->parent.get()) {
        if (mine->name != theirs->name)
            return false;
    }
    return true;
}

} // namespace Harnwick
