#include "Platform/Async/TaskScope.h"

#include "Platform/Async/TaskRoot.h"

#include <algorithm>

namespace Harnwick {

TaskScope::~TaskScope() {
    // A cancelled task's clean-up may spawn another.
    while (!roots_.empty())
        cancel();
}

void TaskScope::spawn(Task<> task) {
    std::erase_if(roots_, [](const auto& root) { return !root->isActive(); });
    roots_.emplace_back(std::make_shared<TaskRoot>(std::move(task)))->start();
}

void TaskScope::cancel() {
    for (const auto& root : std::exchange(roots_, {}))
        root->cancel();
}

bool TaskScope::isBusy() const {
    return std::ranges::any_of(roots_, &TaskRoot::isActive);
}

} // namespace Harnwick
