#pragma once

#include "Features/FilterLists/UBlockFilterLists.h"

/// Texts that the sections of the downloaded lists share.
namespace Harnwick::ListSettingsText {

/// In the user's own format of date and time.
std::string dateTime(Date);

/// "Last successful update".
std::function<std::string()> lastUpdate(const UBlockFilterLists&);
/// Of the button that updates the lists.
std::function<std::string()> updateTitle(const UBlockFilterLists&);

} // namespace Harnwick::ListSettingsText
