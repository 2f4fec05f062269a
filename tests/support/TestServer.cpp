#include "support/TestServer.h"

#include "Platform/Text/Text.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Harnwick {
namespace {

bool receiveMore(int socket, std::string& buffer) {
    std::array<char, 16384> chunk;
    const auto count = recv(socket, chunk.data(), chunk.size(), 0);
    if (count > 0)
        buffer.append(chunk.data(), count);
    return count > 0;
}

std::size_t contentLength(std::string_view head) {
    for (const auto line : Text::lines(head)) {
        const auto field = Text::splitOnce(line, ":");
        if (field && Text::equalsIgnoringASCIICase(field->first, "content-length"))
            return Text::toInteger(Text::trim(field->second)).value_or(0);
    }
    return 0;
}

} // namespace

void TestServer::Connection::respond(int status, std::string_view body, std::string_view headers) {
    write(fmt::format("HTTP/1.1 {} Status\r\nContent-Length: {}\r\nConnection: close\r\n{}\r\n{}", status, body.size(),
                      headers, body));
}

bool TestServer::Connection::write(std::string_view bytes) {
    return send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == std::ssize(bytes);
}

void TestServer::Connection::stall() {
    for (std::string ignored; receiveMore(socket_, ignored);) {
    }
}

TestServer::TestServer(Handler handler)
    : handler_(std::move(handler)), listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t length = sizeof address;
    if (bind(listener_, generic, length) != 0 || listen(listener_, SOMAXCONN) != 0 ||
        getsockname(listener_, generic, &length) != 0)
        throw std::system_error(errno, std::generic_category(), "test server");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptConnections(); });
}

TestServer::~TestServer() {
    shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    close(listener_);
    for (auto& [socket, thread] : connections_) {
        shutdown(socket, SHUT_RDWR);
        thread.join();
        close(socket);
    }
}

URL TestServer::url(std::string_view target) const {
    return URL(fmt::format("http://127.0.0.1:{}{}", port_, target));
}

std::vector<TestServer::Request> TestServer::requests() const {
    const std::scoped_lock lock(mutex_);
    return requests_;
}

void TestServer::acceptConnections() {
    for (int socket; (socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        connections_.emplace_back(socket, [this, socket] {
            serve(socket);
            shutdown(socket, SHUT_WR);
        });
    }
}

void TestServer::serve(int socket) {
    std::string received;
    while (!Text::contains(received, "\r\n\r\n")) {
        if (!receiveMore(socket, received))
            return;
    }
    const auto [head, start] = *Text::splitOnce(received, "\r\n\r\n");
    const auto words = Text::split(head, " ");
    Request request{std::string(words.at(0)), std::string(words.at(1)), std::string(head), std::string(start)};
    while (request.body.size() < contentLength(head) && receiveMore(socket, request.body)) {
    }
    {
        const std::scoped_lock lock(mutex_);
        requests_.push_back(request);
    }
    Connection connection(socket);
    handler_(request, connection);
}

} // namespace Harnwick
