#include "Views/Shell/FindBar.h"

#include "Platform/Text/Localization.h"
#include "Platform/UI/UI.h"

namespace Harnwick {

using namespace UI;

View FindBar(AppEnvironment& env) {
    auto& tabs = env.tabs;
    const auto tasks = makeTasks();
    const auto find = [&tabs, tasks](bool backwards) {
        tasks->spawn([&tabs, backwards]() -> Task<> { co_await tabs.findOnPage(*tabs.findQuery, backwards); });
    };
    const auto close = [&env] { env.showFindBar.set(false); };
    const auto field = SearchField(tr("Find on page"), tabs.findQuery, {.onSubmit = [find] { find(false); }});
    const auto noMatches = [&tabs] { return !*tabs.findHadMatch && !tabs.findQuery->empty() ? tr("No matches") : ""; };
    const auto bar = HStack(6,
                            {
                                field.expandWidth().maximumWidth(420).align(Align::start),
                                Linked({IconButton(tr("Previous"), Symbol("chevron.up"), [find] { find(true); }),
                                        IconButton(tr("Next"), Symbol("chevron.down"), [find] { find(false); })}),
                                Footnote(noMatches).expandWidth(),
                                IconButton(tr("Close find"), Symbol("xmark"), close).style("circular"),
                            })
                         .margin(6, 12)
                         .style("find-bar")
                         .keep(tasks)
                         .shortcut("Escape", close)
                         .shortcut("<Shift>Return", [find] { find(true); })
                         .shortcut("<Control>g", [find] { find(false); })
                         .shortcut("<Control><Shift>g", [find] { find(true); });
    return VStack(0, {bar, Divider()}).onAppear([field] { selectAll(field); });
}

} // namespace Harnwick
