// Compiles one list of content-blocking rules for the browser, which starts at most one of these at a time.
//
//     RuleCompiler <store folder> <identifier> < rules.json

#include "Features/FilterLists/RuleListStore.h"
#include "Platform/Device/Subprocess.h"
#include "Platform/Storage/Files.h"

#include <sys/resource.h>

#include <cstdlib>
#include <iostream>

namespace Harnwick {
namespace {

using Status = RuleListStore::CompilerStatus;

constexpr int backgroundNiceness = 10;

std::string readInput() {
    std::string input;
    for (char piece[65536]; std::cin.read(piece, sizeof piece).gcount() > 0;)
        input.append(piece, std::cin.gcount());
    return input;
}

/// The engine writes a temporary file and then moves it. Inside the store that move is one step, and what a run
/// that was killed has left behind can be found again.
void useScratchFolder(const Path& folder) {
    Files::remove(folder);
    Files::createDirectory(folder);
    setenv("TMPDIR", folder.c_str(), 1);
}

Task<> compile(Path folder, std::string identifier, std::optional<Status>& status) {
    try {
        useScratchFolder(folder / "scratch");
        co_await ContentRuleListStore(folder).compile(std::move(identifier), readInput());
        status = Status::compiled;
    } catch (const RulesRejected&) {
        status = Status::rejected;
    } catch (const std::exception& error) {
        std::cerr << "RuleCompiler: " << error.what() << '\n';
        status = Status::failed;
    }
}

} // namespace
} // namespace Harnwick

int main(int argc, char** argv) {
    using namespace Harnwick;
    endWithParentProcess();
    if (argc != 3) {
        std::cerr << "Usage: RuleCompiler <store folder> <identifier> < rules.json\n";
        return static_cast<int>(Status::failed);
    }
    setpriority(PRIO_PROCESS, 0, backgroundNiceness);

    std::optional<Status> status;
    TaskScope tasks;
    tasks.spawn(compile(argv[1], argv[2], status));
    while (!status)
        MainLoop::runOnce();
    return static_cast<int>(*status);
}
