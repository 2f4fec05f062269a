#include "Core/Shared/AnswerSource.h"

#include "Platform/JSON/JSON.h"

namespace Harnwick {

constexpr auto jsonFields(const AnswerSource*) {
    return std::tuple(JSONField("id", &AnswerSource::id), JSONField("title", &AnswerSource::title),
                      JSONField("url", &AnswerSource::url), JSONField("tabID", &AnswerSource::tabID),
                      JSONField("excerpt", &AnswerSource::excerpt), JSONField("isPrivate", &AnswerSource::isPrivate));
}

std::string AnswerSource::encode(const std::vector<AnswerSource>& sources) {
    return jsonText(sources);
}

std::vector<AnswerSource> AnswerSource::decode(std::string_view json) {
    return decodeJSON<std::vector<AnswerSource>>(json).value_or(std::vector<AnswerSource>());
}

} // namespace Harnwick
