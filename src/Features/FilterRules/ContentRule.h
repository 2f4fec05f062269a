#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// One rule in the web engine's content-blocking format. The engine applies rules in their order.
struct ContentRule {
    /// An empty condition holds for every request.
    struct Trigger {
        /// In the engine's dialect of regular expressions, which has no "|" and no "{n}".
        std::string urlFilter = ".*";
        std::optional<bool> caseSensitive;
        std::vector<std::string_view> resourceType;
        std::vector<std::string_view> loadType;
        std::vector<std::string_view> loadContext;
        /// The engine refuses a trigger that has both.
        std::vector<std::string> ifDomain;
        std::vector<std::string> unlessDomain;

        bool operator==(const Trigger&) const = default;
    };

    enum class Action { block, ignorePreviousRules, hide };

    Trigger trigger;
    Action action = Action::block;
    /// What `hide` hides.
    std::string selector;

    bool operator==(const ContentRule&) const = default;
};

/// Rules as the JSON text that the engine compiles. Equal rules always give equal text, so its digest can name them.
class EncodedRules {
public:
    EncodedRules() = default;
    explicit EncodedRules(const std::vector<ContentRule>&);

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }

    std::string json() const { return json(0, size()); }
    /// The array of the rules from `begin` up to `end`.
    std::string json(std::size_t begin, std::size_t end) const;

    EncodedRules without(const std::vector<std::size_t>& positions) const;

private:
    std::string_view slice(std::size_t begin, std::size_t end) const;

    /// Each rule with a comma after it.
    std::string text_;
    std::vector<std::size_t> ends_;
};

} // namespace Harnwick
