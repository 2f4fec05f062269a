#pragma once

#include "Platform/Base/UUID.h"
#include "Platform/URL/URL.h"

namespace Harnwick {

/// A page that an answer draws on.
struct AnswerSource {
    std::string id;
    std::string title;
    std::optional<URL> url;
    std::optional<UUID> tabID;
    std::string excerpt;
    std::optional<bool> isPrivate;

    /// The JSON array that is stored with a message.
    static std::string encode(const std::vector<AnswerSource>& sources);
    /// Text that is not such an array holds no sources.
    static std::vector<AnswerSource> decode(std::string_view json);

    bool operator==(const AnswerSource&) const = default;
};

} // namespace Harnwick
