#pragma once

#include "Platform/Database/Database.h"

#include <fmt/format.h>

namespace Harnwick {

/// Makes the store in `file` refuse every change of one kind to `table` that meets `condition`, as a broken disk
/// would refuse it, through a connection of its own. Dropped with this object.
class RefusedChanges {
public:
    RefusedChanges(const std::filesystem::path& file, std::string_view table, std::string_view change,
                   std::string_view condition = "1")
        : database_(file), name_(fmt::format("refuse {} {}", change, table)) {
        database_.execute(fmt::format("CREATE TRIGGER [{}] BEFORE {} ON {} WHEN {} BEGIN SELECT RAISE(ABORT, "
                                      "'refused'); END",
                                      name_, change, table, condition));
    }
    ~RefusedChanges() { database_.execute(fmt::format("DROP TRIGGER [{}]", name_)); }

private:
    Database database_;
    std::string name_;
};

} // namespace Harnwick
