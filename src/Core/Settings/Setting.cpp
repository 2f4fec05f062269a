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
    : file_(file), key_(key), value_(decode<T>(file.defaults.value(key)).value_or(whenAbsent)) {
    file_.rereads.emplace_back([this, whenAbsent = std::move(whenAbsent)] {
        value_.set(decode<T>(file_.defaults.value(key_)).value_or(whenAbsent));
    });
}

template <typename T>
bool Setting<T>::set(T value) {
    const bool isKept = file_.defaults.change(key_, encode(value));
    file_.isSaved.set(isKept);
    if (isKept)
        value_.set(std::move(value));
    return isKept;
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
