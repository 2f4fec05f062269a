#include "Features/AI/Providers/OpenAICompatibleProvider.h"

#include "Core/Persistence/KeychainStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/Providers/ChatStreamLine.h"
#include "Features/Privacy/PrivateHTTP.h"
#include "Features/ToolCalling/ToolPrompt.h"
#include "Platform/Text/Localization.h"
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

constexpr auto serverName = "Private Network AI";

/// A redirect is no answer either: what was sent stays where the person sent it.
void checkStatus(const HTTPResponse& response) {
    if (response.status >= 300 && response.status <= 399) {
        const auto target = response.redirectTarget();
        if (!target)
            throw HarnwickError::providerAnswered(serverName, response.status);
        throw HarnwickError::providerRedirected(serverName, response.status, target->string());
    }
    if (response.status > 399)
        throw HarnwickError::providerAnswered(serverName, response.status);
}

/// What the person can do about a request that got no answer.
HarnwickError unreachable(const HTTPError& error, const URL& server) {
    using enum HTTPError::Kind;
    switch (error.kind()) {
    case insecure:
        return HarnwickError::providerFailed(
            tr("A secure connection to Private Network AI couldn’t be made: its certificate isn’t valid for {} or "
               "isn’t trusted. Check the server’s address in the settings, or its certificate.",
               server.host()));
    case offline:
    case hostNotFound:
    case cannotConnect:
        return HarnwickError::providerFailed(
            tr("Private Network AI couldn’t be reached at {}. Check that the server is running and that its address "
               "in the settings is right.",
               server.host()));
    case timedOut:
        return HarnwickError::providerFailed(
            tr("Private Network AI didn’t answer in time. Check that the server is running and has its model "
               "loaded."));
    case connectionLost:
        return HarnwickError::providerFailed(
            tr("Private Network AI closed the connection before it answered. Try again, or check the server."));
    case badRequest:
    case addressRefused:
    case tooLarge:
    case tooManyRedirects: break;
    }
    return HarnwickError::providerFailed(tr("Private Network AI couldn’t be asked: {}", error.what()));
}

void checkForError(const JSON& reply) {
    if (!memberOf(reply, "error").is_null())
        throw HarnwickError::providerReported(serverName, "");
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

Task<HTTP::StreamedResponse> openStream(Server server, GenerationRequest request, Dialect dialect) {
    JSON body{{"model", "llama3.2"}, {"stream", true}, {"messages", messagesOf(request)}};
    if (dialect == Dialect::openAI)
        body.update({{"model", OpenAICompatibleProvider::id},
                     {"temperature", request.temperature},
                     {"max_tokens", request.maxTokens}});
    auto post = co_await requestTo(server, dialect == Dialect::openAI ? "v1/chat/completions" : "api/chat");
    post.method = "POST";
    post.headers.emplace_back("Content-Type", "application/json");
    post.body = jsonText(body);

    co_return co_await PrivateHTTP::session().open(std::move(post));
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

/// The reply's lines: of OpenAI's form when the server takes it, else of Ollama's. When both fail, the person hears
/// of a redirect of the first before any failure of the second, since that one says where the server is wrong.
Task<std::pair<AsyncStream<std::string>, Dialect>> openEither(Server server, GenerationRequest request) {
    auto first = co_await orNone(openStream(server, request, Dialect::openAI));
    if (first && first->response.isSuccess())
        co_return std::pair(HTTP::lines(std::move(first->body)), Dialect::openAI);
    try {
        auto second = co_await openStream(server, request, Dialect::ollama);
        checkStatus(second.response);
        co_return std::pair(HTTP::lines(std::move(second.body)), Dialect::ollama);
    } catch (const std::exception&) {
        if (first && first->response.redirectTarget())
            checkStatus(first->response);
        throw;
    }
}

GenerationStream generateOn(Server server, GenerationRequest request) {
    std::optional<std::pair<AsyncStream<std::string>, Dialect>> opened;
    try {
        opened.emplace(co_await openEither(server, request));
    } catch (const HTTPError& error) {
        throw unreachable(error, server.baseURL);
    }
    auto& [lines, dialect] = *opened;

    std::string answer;
    std::size_t unreadLines = 0;
    bool hasPiece = false;
    try {
        while (const auto line = co_await lines.next()) {
            auto said = readLine(*line, dialect);
            if (said.kind == ChatStreamLine::Kind::failure)
                throw HarnwickError::providerReported(serverName, "");
            const bool isLast =
                said.kind == ChatStreamLine::Kind::end || (dialect == Dialect::ollama && isLastOllamaLine(*line));
            if (said.kind == ChatStreamLine::Kind::piece) {
                hasPiece = true;
                answer += said.text;
                co_yield GenerationEvent::token(std::move(said.text));
            } else if (!isLast) {
                ++unreadLines;
            }
            if (isLast)
                break;
        }
    } catch (const HTTPError& error) {
        throw unreachable(error, server.baseURL);
    }
    // A reply of which nothing could be read is no empty answer, but one in another form.
    if (!hasPiece && unreadLines > 0) {
        throw HarnwickError::providerFailed(
            tr("Private Network AI’s reply couldn’t be read. Check that the server answers in OpenAI’s or Ollama’s "
               "chat format."));
    }
    co_yield GenerationEvent::finished(answer);
}

Task<HTTPResponse> fetchListing(Server server) {
    auto request = co_await requestTo(server, "api/tags");
    request.idleTimeout = 5s;
    try {
        co_return co_await PrivateHTTP::session().fetch(std::move(request));
    } catch (const HTTPError& error) {
        throw unreachable(error, server.baseURL);
    }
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
