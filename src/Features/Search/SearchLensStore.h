#pragma once

#include "Features/Search/SearchLens.h"

namespace Harnwick {

/// The user's own lenses and the choice of lens, both observable. The process has one, which all windows share.
class SearchLensStore {
public:
    explicit SearchLensStore(UserDefaults&);

    /// The built-in lenses, then the user's.
    std::vector<SearchLens> all() const;
    SearchLens selected() const;

    void select(std::string id);
    /// Adds the lens, or replaces the user's lens of the same id.
    void save(SearchLens);
    void remove(std::string id);

private:
    UserDefaults& defaults_;
    Observable<std::vector<SearchLens>> custom_;
    Observable<std::string> selectedID_;
};

} // namespace Harnwick
