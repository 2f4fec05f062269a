#pragma once

#include "Features/Search/BraveSearchAPIClient.h"
#include "Features/Search/ResultRewriteStore.h"
#include "Features/Search/SearchLensStore.h"
#include "Features/SearchEngines/CachedSecret.h"

namespace Harnwick {

/// What the user has told the built-in search. The process has one, so no window can write back a stale copy.
struct SearchPreferences {
    explicit SearchPreferences(UserDefaults& defaults) : lenses(defaults), domains(defaults), rewrites(defaults) {}

    SearchLensStore lenses;
    DomainPreferenceStore domains;
    ResultRewriteStore rewrites;
    CachedSecret braveKey{BraveSearchAPIClient::keychainAccount};
};

} // namespace Harnwick
