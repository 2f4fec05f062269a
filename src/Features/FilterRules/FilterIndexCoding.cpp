#include "Features/FilterRules/FilterIndex.h"
#include "Platform/JSON/JSON.h"

namespace Harnwick {

constexpr auto jsonFields(const RemoveParamRule*) {
    using Rule = RemoveParamRule;
    return std::tuple(JSONField("param", &Rule::param), JSONField("host", &Rule::host),
                      JSONField("includes", &Rule::includes), JSONField("excludes", &Rule::excludes));
}

static void to_json(JSON& out, const FilterIndex::Entry& entry) {
    out["value"] = entry.value;
    if (!entry.excludes.empty())
        out["excludes"] = entry.excludes;
}

static void from_json(const JSON& in, FilterIndex::Entry& entry) {
    in.at("value").get_to(entry.value);
    if (const auto& excludes = memberOf(in, "excludes"); !excludes.is_null())
        excludes.get_to(entry.excludes);
}

constexpr auto jsonFields(const FilterIndex*) {
    using Index = FilterIndex;
    return std::tuple(
        JSONField("genericHide", &Index::genericHide), JSONField("hide", &Index::hide),
        JSONField("styles", &Index::styles), JSONField("procedural", &Index::procedural),
        JSONField("hideExceptions", &Index::hideExceptions), JSONField("scriptlets", &Index::scriptlets),
        JSONField("scriptletExceptions", &Index::scriptletExceptions), JSONField("removeParams", &Index::removeParams),
        JSONField("noGenericHide", &Index::noGenericHide), JSONField("noSpecificHide", &Index::noSpecificHide),
        JSONField("allowlisted", &Index::allowlisted));
}

std::string FilterIndex::encode() const {
    JSON object = *this;
    object["version"] = formatVersion;
    return jsonText(object);
}

std::optional<FilterIndex> FilterIndex::decode(std::string_view json) {
    const auto object = parseJSON(json);
    if (!object || memberAs<int>(*object, "version") != formatVersion)
        return std::nullopt;
    return fromJSON<FilterIndex>(*object);
}

} // namespace Harnwick
