#include "Features/LibraryIndex/ResultJudge.h"
#include "Features/Voice/LocalVoiceCapture.h"
#include "Platform/Async/FreedMemory.h"
#include "Platform/Base/Containers.h"
#include "Platform/Inference/SentenceEmbedder.h"
#include "Programs/Harnwick/HarnwickApp.h"

#include <fmt/format.h>

namespace {

constexpr std::string_view usage = R"(Usage: Harnwick [ADDRESS...]

Starts the browser, or hands the addresses to the one that is running. Each
opens in a tab: a web page, or a page of this computer given by its path or
its file: address.

  --help       Show this text
  --version    Show the version
)";

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (Harnwick::contains(arguments, "--help") || Harnwick::contains(arguments, "-h")) {
        fmt::print(usage);
        return 0;
    }
    if (Harnwick::contains(arguments, "--version")) {
        fmt::print("Harnwick {}\n", HARNWICK_VERSION);
        return 0;
    }
    Harnwick::FreedMemory::returnLargeBlocksPromptly();
    Harnwick::HarnwickApp app;
    const int status = app.run(argc, argv);
    Harnwick::LocalVoiceCapture::stopAll();
    Harnwick::SentenceEmbedder::stopShared();
    Harnwick::ResultJudge::stopShared();
    return status;
}
