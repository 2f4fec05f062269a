#include "Features/ComputerLink/ComputerLinkClient.h"

#include "Core/Utilities/HarnwickError.h"
#include "Features/ComputerLink/LinkEventReader.h"
#include "Platform/Base/ScopeExit.h"

#include <fmt/format.h>

namespace Harnwick::ComputerLinkClient {
namespace {

constexpr std::size_t readSize = 64 * 1024;

std::string requestText(std::string_view method, std::string_view path, std::string_view body = {}) {
    return fmt::format("{} {} HTTP/1.1\r\nHost: harnwick-link\r\nContent-Type: application/json\r\n"
                       "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
                       method, path, body.size(), body);
}

std::string sentenceFor(int status) {
    switch (status) {
    case 409: return "Your computer is answering another request. Try again when it has finished.";
    case 404: return "Your computer no longer has this model. Choose another under Computer Link in Settings.";
    case 413: return "This request is too large to send to your computer.";
    default: return fmt::format("Your computer refused the request (HTTP {}).", status);
    }
}

/// The whole body of a short exchange.
std::string exchange(const Endpoint& endpoint, std::string_view path, Duration timeout, const std::stop_token& stop) {
    // These run on pooled threads, which may still be alive when the process ends.
    const ScopeExit released(TLS::releaseThreadState);
    auto connection = TLS::connect(endpoint.address, endpoint.port, endpoint.key, timeout, stop);
    const std::stop_callback onStop(stop, [&connection] { connection.interrupt(); });
    connection.write(requestText("GET", path));
    LinkEventReader reader;
    while (!reader.isComplete()) {
        const auto bytes = connection.read(readSize, timeout);
        if (bytes.empty())
            throw TLS::Error(TLS::Error::Kind::connectionLost, "The connection was lost.");
        reader.feed(bytes);
    }
    if (reader.status() != 200)
        throw std::runtime_error(sentenceFor(*reader.status()));
    return reader.body();
}

} // namespace

LinkMessages::Health health(const Endpoint& endpoint, Duration timeout, const std::stop_token& stop) {
    auto health = LinkMessages::decodeHealth(exchange(endpoint, "/health", timeout, stop));
    if (!health)
        throw std::runtime_error("The other computer sent an answer that Harnwick cannot read.");
    return std::move(*health);
}

std::vector<ModelDescriptor> models(const Endpoint& endpoint, Duration timeout, const std::stop_token& stop) {
    auto models = LinkMessages::decodeModels(exchange(endpoint, "/v1/models", timeout, stop));
    if (!models)
        throw std::runtime_error("The other computer sent an answer that Harnwick cannot read.");
    return std::move(*models);
}

void generate(const Endpoint& endpoint, const LinkMessages::Generate& generation,
              const Channel<GenerationEvent>& events, Duration idleTimeout) {
    const auto stop = events.stopToken();
    try {
        auto connection = TLS::connect(endpoint.address, endpoint.port, endpoint.key, 3s, stop);
        const std::stop_callback onStop(stop, [&connection] { connection.interrupt(); });
        connection.write(requestText("POST", "/veltrose/v1/generate", LinkMessages::encode(generation)));
        LinkEventReader reader;
        while (true) {
            const auto bytes = connection.read(readSize, idleTimeout);
            if (stop.stop_requested())
                return events.finish(std::make_exception_ptr(HarnwickError::cancelled()));
            if (bytes.empty())
                break;
            for (const auto& event : reader.feed(bytes)) {
                auto decoded = LinkMessages::decodeEvent(event.name, event.data);
                if (!decoded)
                    return events.finish();
                events.send(std::move(*decoded));
            }
            if (reader.status() && *reader.status() != 200)
                throw std::runtime_error(sentenceFor(*reader.status()));
        }
        throw TLS::Error(TLS::Error::Kind::connectionLost, "The connection was lost.");
    } catch (const TLS::Error& error) {
        if (stop.stop_requested())
            return events.finish(std::make_exception_ptr(HarnwickError::cancelled()));
        const auto* sentence = error.kind() == TLS::Error::Kind::handshakeFailed
                                   ? "Your computer has a new pairing code. Pair again under Computer Link in Settings."
                               : error.kind() == TLS::Error::Kind::timedOut
                                   ? "Your computer did not answer in time."
                                   : "Your computer stopped answering before the answer was complete.";
        events.finish(std::make_exception_ptr(HarnwickError::permissionDenied(sentence)));
    } catch (const std::exception& error) {
        events.finish(std::make_exception_ptr(HarnwickError::permissionDenied(error.what())));
    }
}

} // namespace Harnwick::ComputerLinkClient
