#pragma once

#include "Platform/URL/URL.h"

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Harnwick {

/// An HTTP server on a free loopback port whose replies are written byte by byte, so that a test can
/// split, stall or break them. Each request is handled on a thread of its own.
class TestServer {
public:
    struct Request {
        std::string method;
        std::string target;
        /// The request line and the header fields as they were sent.
        std::string head;
        std::string body;
    };

    class Connection {
    public:
        explicit Connection(int socket) : socket_(socket) {}

        /// A whole reply. Each of the `headers` lines ends with "\r\n".
        void respond(int status, std::string_view body, std::string_view headers = "");
        /// Returns false once the client has gone.
        bool write(std::string_view bytes);
        /// Sends nothing more until the client goes.
        void stall();

    private:
        int socket_;
    };

    using Handler = std::function<void(const Request&, Connection&)>;

    explicit TestServer(Handler handler);
    ~TestServer();

    URL url(std::string_view target = "/") const;
    std::vector<Request> requests() const;

private:
    void acceptConnections();
    void serve(int socket);

    Handler handler_;
    int listener_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<std::pair<int, std::thread>> connections_;
    std::thread acceptor_;
};

} // namespace Harnwick
