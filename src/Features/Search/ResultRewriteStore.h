#pragma once

#include "Platform/Base/Containers.h"
#include "Platform/Observation/Observable.h"
#include "Platform/Text/Regex.h"
#include "Platform/URL/URL.h"

#include <set>

namespace Harnwick {

class UserDefaults;

/// Sends the user to another front end of a site.
struct ResultRewriteRule {
    std::string id;
    std::string name;
    /// A regular expression over the whole address, in either letter case.
    std::string pattern;
    std::string replacement;
    std::optional<std::string> note{};

    static const std::vector<ResultRewriteRule>& presets();
    /// Reads "pattern|replacement", split at the last bar.
    static std::optional<ResultRewriteRule> parse(std::string_view line);
    std::string line() const { return pattern + "|" + replacement; }

    bool operator==(const ResultRewriteRule&) const = default;
};

/// The enabled presets and the user's own rules, both observable. The process has one, which all windows share.
class ResultRewriteStore {
public:
    explicit ResultRewriteStore(UserDefaults&);

    bool isEnabled(const ResultRewriteRule& preset) const { return enabledPresets_->contains(preset.id); }
    const std::vector<ResultRewriteRule>& custom() const { return custom_.get(); }

    void setPreset(const std::string& id, bool isEnabled);
    /// False for a line that is no rule. A change that the settings file refuses leaves the rules as they were.
    bool addCustom(std::string_view line);
    void removeCustom(std::string id);

    /// By the first rule that makes another web address of it, presets first.
    std::optional<URL> rewrite(const URL&) const;

private:
    std::optional<URL> apply(const ResultRewriteRule&, const URL&) const;
    void saveCustom(std::vector<ResultRewriteRule> rules);

    UserDefaults& defaults_;
    Observable<std::set<std::string>> enabledPresets_;
    Observable<std::vector<ResultRewriteRule>> custom_;
    mutable StringMap<std::optional<Regex>> compiledPatterns_;
};

} // namespace Harnwick
