#include "Features/ComputerLink/LinkMessages.h"

#include "Platform/JSON/JSON.h"

#include <fmt/format.h>

#include <stdexcept>

namespace Harnwick::LinkMessages {
namespace {

template <typename Read>
auto decoding(std::string_view body, Read read) -> std::optional<decltype(read(std::declval<const JSON&>()))> {
    const auto object = parseJSON(body);
    if (!object || !object->is_object())
        return std::nullopt;
    try {
        return read(*object);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template <typename T>
T required(const JSON& object, std::string_view key) {
    auto value = memberAs<T>(object, key);
    if (!value)
        throw std::runtime_error("missing");
    return std::move(*value);
}

constexpr std::pair<GenerationEvent::Kind, std::string_view> kinds[] = {
    {GenerationEvent::Kind::token, "token"},
    {GenerationEvent::Kind::snapshot, "snapshot"},
    {GenerationEvent::Kind::toolCall, "toolCall"},
    {GenerationEvent::Kind::finished, "finished"},
};

} // namespace

std::string encode(const Health& health) {
    return jsonText({{"v", version}, {"name", health.name}, {"id", health.id}});
}

std::optional<Health> decodeHealth(std::string_view body) {
    return decoding(body, [](const JSON& object) {
        return Health{required<std::string>(object, "name"), required<std::string>(object, "id")};
    });
}

std::string encode(const std::vector<ModelDescriptor>& models) {
    JSON list = JSON::array();
    for (const auto& model : models) {
        list.push_back({{"id", model.id},
                        {"displayName", model.displayName},
                        {"capabilities", model.capabilities},
                        {"contextLength", model.contextLength},
                        {"quantization", model.quantization},
                        {"estimatedRAMBytes", model.estimatedRAMBytes},
                        {"storageBytes", model.storageBytes},
                        {"parameters", model.parameters}});
    }
    return jsonText({{"v", version}, {"models", list}});
}

std::optional<std::vector<ModelDescriptor>> decodeModels(std::string_view body) {
    return decoding(body, [](const JSON& object) {
        std::vector<ModelDescriptor> models;
        for (const auto& each : required<std::vector<JSON>>(object, "models")) {
            models.push_back({
                .id = required<std::string>(each, "id"),
                .displayName = required<std::string>(each, "displayName"),
                .location = InferenceLocation::linkedMac,
                .capabilities = memberAs<ModelCapabilities>(each, "capabilities").value_or(ModelCapabilities()),
                .contextLength = required<std::int64_t>(each, "contextLength"),
                .quantization = memberAs<std::string>(each, "quantization").value_or(""),
                .estimatedRAMBytes = memberAs<std::int64_t>(each, "estimatedRAMBytes").value_or(0),
                .storageBytes = memberAs<std::int64_t>(each, "storageBytes").value_or(0),
                .parameters = memberAs<std::string>(each, "parameters").value_or(""),
            });
        }
        return models;
    });
}

std::string encode(const Generate& generate) {
    const auto& request = generate.request;
    JSON blocks = JSON::array();
    for (const auto& block : request.modelWebpageBlocks()) {
        blocks.push_back({{"sourceID", block.sourceID}, {"title", block.title}, {"text", block.text}});
        if (block.url)
            blocks.back()["url"] = block.url->string();
    }
    JSON turns = JSON::array();
    for (const auto& turn : request.conversation)
        turns.push_back({{"role", rawValue(turn.role)}, {"text", turn.text}});
    JSON body = {{"systemPrompt", request.systemPrompt},
                 {"userPrompt", request.userPrompt},
                 {"webpageBlocks", blocks},
                 {"conversation", turns},
                 {"maxTokens", request.maxTokens},
                 {"temperature", request.temperature},
                 {"task", rawValue(request.task)},
                 {"toolCallRequired", request.toolCallRequired}};
    if (request.toolGrammar)
        body["toolGrammar"] = *request.toolGrammar;
    return jsonText({{"v", version}, {"model", generate.modelID}, {"request", body}});
}

std::optional<Generate> decodeGenerate(std::string_view text) {
    return decoding(text, [](const JSON& object) {
        if (required<int>(object, "v") != version)
            throw std::runtime_error("version");
        const auto& body = memberOf(object, "request");
        GenerationRequest request{
            .systemPrompt = required<std::string>(body, "systemPrompt"),
            .userPrompt = required<std::string>(body, "userPrompt"),
            .maxTokens = required<std::int64_t>(body, "maxTokens"),
            .temperature = required<double>(body, "temperature"),
            .task = fromRawValue<AITaskKind>(required<std::string>(body, "task")).value_or(AITaskKind::chat),
            .toolGrammar = memberAs<std::string>(body, "toolGrammar"),
            .toolCallRequired = memberAs<bool>(body, "toolCallRequired").value_or(false),
        };
        for (const auto& block : required<std::vector<JSON>>(body, "webpageBlocks")) {
            const auto url = memberAs<std::string>(block, "url");
            request.webpageBlocks.push_back(
                {required<std::string>(block, "sourceID"), required<std::string>(block, "title"),
                 url ? URL::parse(*url) : std::nullopt, required<std::string>(block, "text")});
        }
        for (const auto& turn : required<std::vector<JSON>>(body, "conversation")) {
            const auto role = fromRawValue<ChatTurn::Role>(required<std::string>(turn, "role"));
            if (!role)
                throw std::runtime_error("role");
            request.conversation.push_back({*role, required<std::string>(turn, "text")});
        }
        auto model = required<std::string>(object, "model");
        if (model.empty() || request.maxTokens < 1)
            throw std::runtime_error("model");
        return Generate{std::move(model), std::move(request)};
    });
}

std::string event(const GenerationEvent& event) {
    const auto kind = std::ranges::find(kinds, event.kind, &std::pair<GenerationEvent::Kind, std::string_view>::first);
    JSON data = {{"text", event.text}};
    if (!event.json.empty())
        data["json"] = event.json;
    return fmt::format("event: {}\ndata: {}\n\n", kind->second, jsonText(data));
}

std::string errorEvent(std::string_view message) {
    return fmt::format("event: error\ndata: {}\n\n", jsonText({{"message", message}}));
}

std::string endEvent() {
    return "event: end\ndata: {}\n\n";
}

std::optional<GenerationEvent> decodeEvent(std::string_view name, std::string_view data) {
    const auto object = parseJSON(data);
    if (!object || !object->is_object())
        throw std::runtime_error("The other computer sent an answer that Harnwick cannot read.");
    if (name == "end")
        return std::nullopt;
    if (name == "error") {
        const auto message = memberAs<std::string>(*object, "message");
        throw std::runtime_error(message && !message->empty() ? *message : "Your computer could not answer.");
    }
    const auto kind = std::ranges::find(kinds, name, &std::pair<GenerationEvent::Kind, std::string_view>::second);
    const auto text = memberAs<std::string>(*object, "text");
    if (kind == std::end(kinds) || !text)
        throw std::runtime_error("The other computer sent an answer that Harnwick cannot read.");
    return GenerationEvent{kind->first, *text, memberAs<std::string>(*object, "json").value_or("")};
}

} // namespace Harnwick::LinkMessages
