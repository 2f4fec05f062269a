#pragma once

#include "Core/Page/PageContent.h"
#include "Platform/Base/UUID.h"
#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// The "AI overview" card of the results page: an answer to the query from the results themselves, with its sources.
/// It answers by itself only on this device; anything else waits for "Generate answer". Build a fresh one for each
/// query, view and set of results.
UI::View SearchAIOverview(AppEnvironment&, PageContent page, std::string query, UUID tabID, bool isPrivate);

} // namespace Harnwick
