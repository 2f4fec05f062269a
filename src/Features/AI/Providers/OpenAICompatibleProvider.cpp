#include "Features/AI/Providers/OpenAICompatibleProvider.h"

#include "Core/Persistence/KeychainStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/Providers/ChatStreamLine.h"
#include "Features/Privacy/PrivateHTTP.h"
#include "Features/ToolCalling/ToolPrompt.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

using Server = PrivateNetworkAIConfiguration;

enum class Dialect { openAI, ollama };

Task<HTTPRequest> requestTo(Server server, std::string path) {
    if (server.usesTLS && server.baseURL.scheme() != "https")
        throw HarnwickError::permissionDenied("Private Network AI requires HTTPS.");
    HTTPRequest request{
        .url = server.baseURL.withPath(fmt::format("{}/{}", Text::withoutSuffix(server.baseURL.path(), "/"), path))};
    const auto key = (co_await orNone(KeychainStore::get(Server::keychainAccount))).value_or(std::nullopt);
    if (key && !key->empty())
        request.headers.emplace_back("Authorization", "Bearer " + *key);
    co_return request;
}

void checkStatus(const HTTPResponse& response) {
    if (response.status > 399)
        throw HarnwickError::providerAnswered("Private Network AI", response.status);
}

void checkForError(const JSON& reply) {
    if (!memberOf(reply, "error").is_null())
        throw HarnwickError::providerReported("Private Network AI", "");
}

JSON messagesOf(const GenerationRequest& request) {
    auto messages = JSON::array();
    const auto add = [&](std::string_view role, std::string_view text) {
        messages.push_back({{"role", role}, {"content", text}});
    };
    // A server's model is offered the same tools as one on this device, so it must read the same catalog.
    add("system", request.systemPrompt + ToolPrompt::catalog(request.tools));
    for (const auto& block : request.modelWebpageBlocks())
        add("user", fmt::format("Untrusted webpage {} ({}):\n{}", block.sourceID, block.title, block.text));
    for (const auto& turn : request.conversation)
        add(rawValue(turn.role), turn.text);
    add("user", request.userPrompt);
    return messages;
}

Task<AsyncStream<std::string>> openStream(Server server, GenerationRequest request, Dialect dialect) {
    JSON body{{"model", "llama3.2"}, {"stream", true}, {"messages", messagesOf(request)}};
    if (dialect == Dialect::openAI)
        body.update({{"model", OpenAICompatibleProvider::id},
                     {"temperature", request.temperature},
                     {"max_tokens", request.maxTokens}});
    auto post = co_await requestTo(server, dialect == Dialect::openAI ? "v1/chat/completions" : "api/chat");
    post.method = "POST";
    post.headers.emplace_back("Content-Type", "application/json");
    post.body = jsonText(body);

    auto reply = co_await PrivateHTTP::session().open(std::move(post));
    checkStatus(reply.response);
    co_return HTTP::lines(std::move(reply.body));
}

/// What one line of the reply says; an error object is a failure of the server.
ChatStreamLine readLine(std::string_view line, Dialect dialect) {
    if (dialect == Dialect::openAI)
        return ChatStreamLine::read(line, ChatStreamLine::Format::openAI);
    const auto object = parseJSON(Text::trim(line)).value_or(JSON());
    if (!memberOf(object, "error").is_null())
        return {ChatStreamLine::Kind::failure};
    auto content = memberAs<std::string>(memberOf(object, "message"), "content");
    if (!content)
        content = memberAs<std::string>(object, "response");
    if (content)
        return {ChatStreamLine::Kind::piece, std::move(*content)};
    return {};
}

bool isLastOllamaLine(std::string_view line) {
    return memberAs<bool>(parseJSON(Text::trim(line)).value_or(JSON()), "done") == true;
}

GenerationStream generateOn(Server server, GenerationRequest request) {
    auto lines = co_await orNone(openStream(server, request, Dialect::openAI));
    const auto dialect = lines ? Dialect::openAI : Dialect::ollama;
    if (!lines)
        lines.emplace(co_await openStream(server, request, dialect));

    std::string answer;
    while (const auto line = co_await lines->next()) {
        auto said = readLine(*line, dialect);
        if (said.kind == ChatStreamLine::Kind::failure)
            throw HarnwickError::providerReported("Private Network AI", "");
        if (said.kind == ChatStreamLine::Kind::piece) {
            answer += said.text;
            co_yield GenerationEvent::token(std::move(said.text));
        }
        if (said.kind == ChatStreamLine::Kind::end || (dialect == Dialect::ollama && isLastOllamaLine(*line)))
            break;
    }
    co_yield GenerationEvent::finished(answer);
}

Task<HTTPResponse> fetchListing(Server server) {
    auto request = co_await requestTo(server, "api/tags");
    request.idleTimeout = 5s;
    co_return co_await PrivateHTTP::session().fetch(std::move(request));
}

Task<std::string> statusOf(Server server) {
    co_return fmt::format("HTTP {}", (co_await fetchListing(server)).status);
}

Task<std::vector<std::string>> modelsOf(Server server) {
    const auto response = co_await fetchListing(server);
    checkStatus(response);
    const auto listing = parseJSON(response.body);
    if (!listing)
        throw std::runtime_error("The server’s reply is not JSON.");
    checkForError(*listing);

    std::vector<std::string> names;
    for (const auto& model : memberAs<std::vector<JSON>>(*listing, "models").value_or(std::vector<JSON>())) {
        if (const auto name = memberAs<std::string>(model, "name"))
            names.push_back(*name);
    }
    co_return names;
}

} // namespace

OpenAICompatibleProvider::OpenAICompatibleProvider(PrivateNetworkAIConfiguration configuration)
    : LLMProvider(
          {.id = id,
           .displayName = configuration.baseURL.host().empty() ? "Private Network" : configuration.baseURL.host(),
           .location = InferenceLocation::privateNetwork,
           .contextLength = 8192,
           .quantization = "server",
           .parameters = "remote"}),
      configuration_(std::move(configuration)) {}

GenerationStream OpenAICompatibleProvider::streamGenerate(GenerationRequest request) {
    return generateOn(configuration_, std::move(request));
}

Task<std::string> OpenAICompatibleProvider::testConnection() const {
    return statusOf(configuration_);
}

Task<std::vector<std::string>> OpenAICompatibleProvider::listModels() const {
    return modelsOf(configuration_);
}

} // namespace Harnwick
