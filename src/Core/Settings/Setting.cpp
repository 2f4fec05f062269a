#include "Core/Settings/Setting.h"

#include "Core/Settings/PrivacyProfile.h"
#include "Core/Settings/SettingChoices.h"
#include "Core/Utilities/Theme.h"
#include "Platform/Storage/UserDefaults.h"

namespace Harnwick {

constexpr auto jsonFields(const PrivacyProfile*) {
    using P = PrivacyProfile;
    return std::tuple(JSONField("id", &P::id), JSONField("name", &P::name), JSONField("controls", &P::controls),
                      JSONField("ephemeral", &P::ephemeral), JSONField("blockScripts", &P::blockScripts),
                      JSONField("denySitePermissions", &P::denySitePermissions),
                      JSONField("localAIOnly", &P::localAIOnly),
                      JSONField("fingerprintProtection", &P::fingerprintProtection));
}

namespace {

template <typename T>
JSON encode(const T& value) {
    return value;
}

template <typename T>
std::optional<T> decode(const JSON& stored) {
    return fromJSON<T>(stored);
}

template <>
JSON encode(const AgentPermissionLevel& level) {
    return static_cast<int>(level);
}

template <>
std::optional<AgentPermissionLevel> decode(const JSON& stored) {
    return fromRawValue<AgentPermissionLevel>(std::to_string(fromJSON<int>(stored).value_or(0)));
}

} // namespace

template <typename T>
Setting<T>::Setting(SettingsFile& file, std::string_view key, T whenAbsent)
    : file_(file), key_(key), value_(decode<T>(file.defaults.value(key)).value_or(std::move(whenAbsent))) {}

template <typename T>
void Setting<T>::set(T value) {
    file_.noteSaved(file_.defaults.set(key_, encode(value)));
    value_.set(std::move(value));
}

template class Setting<bool>;
template class Setting<int>;
template class Setting<double>;
template class Setting<std::string>;
template class Setting<std::optional<std::string>>;
template class Setting<std::vector<PrivacyProfile>>;
template class Setting<AccentChoice>;
template class Setting<AgentEgressScope>;
template class Setting<AgentPermissionLevel>;
template class Setting<AIExecutionMode>;
template class Setting<AIPerformanceMode>;
template class Setting<AppearanceMode>;
template class Setting<AppLockTimeout>;
template class Setting<BackgroundChoice>;
template class Setting<CloudAIPolicy>;
template class Setting<SpeechModelChoice>;

} // namespace Harnwick
