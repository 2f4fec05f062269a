#pragma once

#include "Platform/Base/Containers.h"
#include "Platform/Text/Regex.h"
#include "Platform/URL/URL.h"

namespace Harnwick {

/// A query parameter that only serves tracking. Its hosts are entries as in a `DomainList`.
struct RemoveParamRule {
    /// A name, or "/pattern/flags" to be sought in "name=value".
    std::string param;
    std::optional<std::string> host;
    std::vector<std::string> includes;
    std::vector<std::string> excludes;

    bool appliesToHost(std::string_view) const;

    auto operator<=>(const RemoveParamRule&) const = default;
};

/// Rules made ready for every navigation: names are hashed and patterns compiled once.
class RemoveParamMatcher {
public:
    /// A rule whose pattern does not compile is dropped.
    explicit RemoveParamMatcher(const std::vector<RemoveParamRule>& = {});

    /// None when there is nothing to remove. What stays keeps its bytes.
    std::optional<URL> cleaned(const URL&) const;

private:
    StringMap<std::vector<RemoveParamRule>> exact_;
    std::vector<std::pair<Regex, RemoveParamRule>> patterns_;
};

} // namespace Harnwick
