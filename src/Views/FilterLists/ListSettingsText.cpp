#include "Views/FilterLists/ListSettingsText.h"

#include <ctime>

namespace Harnwick::ListSettingsText {

std::string dateTime(Date date) {
    const auto seconds = static_cast<std::time_t>(date.unixTime());
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[128];
    const auto length = std::strftime(text, sizeof text, "%c", &local);
    return std::string(text, length);
}

std::function<std::string()> lastUpdate(const UBlockFilterLists& lists) {
    return [&lists] {
        const auto date = lists.updatedAt();
        return date ? dateTime(*date) : std::string("Not downloaded yet");
    };
}

std::function<std::string()> updateTitle(const UBlockFilterLists& lists) {
    return [&lists] { return std::string(lists.updating() ? "Updating…" : "Update now"); };
}

} // namespace Harnwick::ListSettingsText
