#include "Views/Shell/LaunchGateView.h"

#include "Platform/Text/Localization.h"
#include "Platform/UI/UI.h"

namespace Harnwick {

using namespace UI;

namespace {

View FailureNotice(LaunchGate& gate) {
    const auto askBeforeReset = [&] {
        auto question = confirmation(tr("Reset the local database?"),
                                     tr("Harnwick starts with an empty database. Bookmarks, history and other records "
                                        "are not carried over. The damaged database stays in its folder, named with "
                                        "today’s date, for a repair tool."),
                                     tr("Reset"), [&] { gate.resetStore(); });
        question.buttons.front().title = tr("Cancel");
        showAlert(std::move(question));
    };
    const auto actions =
        VStack(12, {
                       Button(tr("Try again"), [&] { gate.boot(); }).style("pill suggested-action").autofocus(),
                       Button(tr("Reset local database"), askBeforeReset).style("pill destructive-action").visible([&] {
                           return !gate.didResetStore() && gate.canResetStore();
                       }),
                   });
    return EmptyState(
        Symbol("exclamationmark.triangle"), tr("Couldn’t start"), [&] { return gate.launchError().value_or(""); },
        actions);
}

View StartingNotice() {
    return VStack(12, {Spinner(), Label(tr("Starting"), {.isCentered = true})}).centered().expand();
}

} // namespace

View LaunchGateView(LaunchGate& gate, std::function<View(AppEnvironment&)> browser) {
    const auto content = [&gate, browser = std::move(browser)](AppEnvironment* environment) {
        if (environment)
            return browser(*environment).expand();
        return VStack(0, {
                             HeaderBar({}).style("flat"),
                             When([&] { return gate.launchError().has_value(); }, [&] { return FailureNotice(gate); },
                                  StartingNotice),
                         });
    };
    return VStack(0, {Switch([&] { return gate.environment(); }, content)});
}

} // namespace Harnwick
