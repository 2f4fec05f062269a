#pragma once

#include "Core/Page/PageContent.h"
#include "Core/Settings/SettingsStore.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// A page's text as a quiet article, in the reader's text size and type, which every reader shares.
UI::View ReaderModeView(const PageContent& page, SettingsStore& settings);

} // namespace Harnwick
