#include "Features/AI/Providers/CloudHTTPSProvider.h"

#include "Core/Persistence/KeychainStore.h"
#include "Core/Utilities/AppLaunch.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/Providers/ChatStreamLine.h"
#include "Features/Privacy/PrivateHTTP.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

using Format = ChatStreamLine::Format;

constexpr std::size_t longestVendorMessage = 300;

Format formatOf(CloudAIVendor vendor) {
    switch (vendor) {
    case CloudAIVendor::anthropic: return Format::anthropic;
    case CloudAIVendor::gemini: return Format::gemini;
    case CloudAIVendor::openai:
    case CloudAIVendor::custom: break;
    }
    return Format::openAI;
}

URL appending(const URL& base, std::string_view path) {
    return base.withPath(fmt::format("{}/{}", Text::withoutSuffix(base.path(), "/"), path));
}

std::string_view roleOf(const ChatTurn& turn, CloudAIVendor vendor) {
    if (turn.role == ChatTurn::Role::user)
        return "user";
    return vendor == CloudAIVendor::gemini ? "model" : "assistant";
}

/// The pages, the conversation and the question, in that order, as the vendor's messages.
JSON messagesOf(const GenerationRequest& request, CloudAIVendor vendor) {
    auto messages = JSON::array();
    const auto add = [&](std::string_view role, std::string_view text) {
        if (vendor == CloudAIVendor::gemini)
            messages.push_back({{"role", role}, {"parts", JSON::array({{{"text", text}}})}});
        else
            messages.push_back({{"role", role}, {"content", text}});
    };
    if (formatOf(vendor) == Format::openAI)
        add("system", request.systemPrompt);
    for (const auto& block : request.modelWebpageBlocks())
        add("user", fmt::format("Untrusted webpage {}:\n{}", block.title, block.text));
    for (const auto& turn : request.conversation)
        add(roleOf(turn, vendor), turn.text);
    add("user", request.userPrompt);
    return messages;
}

HTTPRequest requestFor(CloudAIVendor vendor, const URL& baseURL, const std::string& model,
                       const GenerationRequest& request, std::string_view apiKey) {
    HTTPRequest http{.method = "POST", .headers = {{"Content-Type", "application/json"}}};
    JSON body;
    switch (vendor) {
    case CloudAIVendor::anthropic:
        http.url = appending(baseURL, "v1/messages");
        http.headers.emplace_back("x-api-key", apiKey);
        http.headers.emplace_back("anthropic-version", "2023-06-01");
        body = {{"model", model},
                {"max_tokens", request.maxTokens},
                {"stream", true},
                {"system", request.systemPrompt},
                {"messages", messagesOf(request, vendor)}};
        break;
    case CloudAIVendor::gemini:
        // Without "alt=sse" the reply is one JSON array spread over many lines, of which no line is whole.
        http.url = appending(baseURL, fmt::format("v1beta/models/{}:streamGenerateContent", Percent::encode(model)))
                       .withQuery(fmt::format("alt=sse&key={}", Percent::encode(apiKey)));
        body = {{"contents", messagesOf(request, vendor)},
                {"system_instruction", {{"parts", JSON::array({{{"text", request.systemPrompt}}})}}}};
        break;
    case CloudAIVendor::openai:
    case CloudAIVendor::custom:
        http.url = appending(baseURL, "v1/chat/completions");
        if (!apiKey.empty())
            http.headers.emplace_back("Authorization", fmt::format("Bearer {}", apiKey));
        body = {{"model", model},
                {"stream", true},
                {"temperature", request.temperature},
                {"max_tokens", request.maxTokens},
                {"messages", messagesOf(request, vendor)}};
        break;
    }
    http.body = jsonText(body);
    return http;
}

GenerationStream streamFrom(CloudAIVendor vendor, URL baseURL, std::string model, GenerationRequest request) {
    if (AppLaunch::isRunningUnitTests())
        throw HarnwickError::permissionDenied(
            "Cloud requests are not sent during tests. Configure a key on device after changing Never Use Cloud.");
    if (baseURL.scheme() != "https")
        throw HarnwickError::permissionDenied("Cloud AI requires an HTTPS endpoint.");
    // A keyring that cannot be read holds no key.
    const auto key = (co_await orNone(KeychainStore::get(keychainAccountOf(vendor)))).value_or(std::nullopt);
    if (vendor != CloudAIVendor::custom && key.value_or("").empty())
        throw HarnwickError::permissionDenied("Add an API key in Keychain before sending a cloud request.");

    auto reply = co_await PrivateHTTP::fixedEndpointSession().open(
        requestFor(vendor, baseURL, model, request, key.value_or("")));
    if (const auto target = reply.response.redirectTarget())
        throw HarnwickError::providerRedirected("Cloud AI", reply.response.status, target->string());
    if (!reply.response.isSuccess())
        throw HarnwickError::providerAnswered("Cloud AI", reply.response.status);

    auto lines = HTTP::lines(std::move(reply.body));
    std::string answer;
    while (const auto line = co_await lines.next()) {
        auto said = ChatStreamLine::read(*line, formatOf(vendor));
        if (said.kind == ChatStreamLine::Kind::end)
            break;
        if (said.kind == ChatStreamLine::Kind::failure) {
            const auto message = Text::repaired(Text::prefix(said.text, longestVendorMessage));
            throw HarnwickError::providerReported("Cloud AI", message);
        }
        if (said.kind == ChatStreamLine::Kind::piece) {
            answer += said.text;
            co_yield GenerationEvent::token(std::move(said.text));
        }
    }
    co_yield GenerationEvent::finished(answer);
}

} // namespace

CloudHTTPSProvider::CloudHTTPSProvider(CloudAIVendor vendor, URL baseURL, std::string model)
    : LLMProvider({.id = model,
                   .displayName = fmt::format("{} {}", titleOf(vendor), model),
                   .location = InferenceLocation::cloud,
                   .contextLength = 8192,
                   .quantization = "cloud",
                   .parameters = "remote"}),
      vendor_(vendor),
      baseURL_(std::move(baseURL)) {}

GenerationStream CloudHTTPSProvider::streamGenerate(GenerationRequest request) {
    return streamFrom(vendor_, baseURL_, descriptor().id, std::move(request));
}

HTTPRequest CloudHTTPSProvider::httpRequest(const GenerationRequest& request, std::string_view apiKey) const {
    return requestFor(vendor_, baseURL_, descriptor().id, request, apiKey);
}

} // namespace Harnwick
