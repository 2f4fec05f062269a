#pragma once

#include "Features/AI/LLMProvider.h"

#include <optional>
#include <string>
#include <vector>

/// The bodies of the link's exchanges. Both ends are ours; each body is one JSON object.
namespace Harnwick::LinkMessages {

inline constexpr int version = 1;

struct Health {
    std::string name;
    std::string id;
};
std::string encode(const Health&);
std::optional<Health> decodeHealth(std::string_view body);

std::string encode(const std::vector<ModelDescriptor>& models);
/// Each at the location `linkedMac`.
std::optional<std::vector<ModelDescriptor>> decodeModels(std::string_view body);

struct Generate {
    std::string modelID;
    /// Without a tool executor: what a model needs to answer.
    GenerationRequest request;
};
std::string encode(const Generate&);
/// None for a body that is not a generation of this version.
std::optional<Generate> decodeGenerate(std::string_view body);

/// One server-sent event, whole: "event: " and its kind, its data, a blank line.
std::string event(const GenerationEvent&);
std::string errorEvent(std::string_view message);
/// A `GenerationEvent` from an event; throws `std::runtime_error` with the host's sentence for an error event, and for
/// what is no event of ours. None for the event that ends the stream.
std::optional<GenerationEvent> decodeEvent(std::string_view name, std::string_view data);
/// The event that ends a stream that went well.
std::string endEvent();

} // namespace Harnwick::LinkMessages
