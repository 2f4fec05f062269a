#include "Platform/HTTP/HTTP.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using enum HTTPError::Kind;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr std::string_view openEnded = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";

std::optional<HTTPError::Kind> failureOf(HTTPRequest request) {
    try {
        wait(HTTP::fetch(std::move(request)));
        return std::nullopt;
    } catch (const HTTPError& error) {
        return error.kind();
    }
}

TEST(HTTP, SendsWhatItIsGivenAndKeepsNoCookie) {
    const TestServer server([](const auto& request, auto& connection) {
        connection.respond(404, request.body, "Set-Cookie: id=1\r\nContent-Type: Text/Plain; charset=utf-8\r\n");
    });
    const auto response = wait(HTTP::fetch({.url = server.url("/é?q=a%26b+c#x"), .method = "POST", .body = "sent"}));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "sent");
    EXPECT_EQ(response.mimeType(), "text/plain");

    wait(HTTP::fetch({.url = server.url()}));
    EXPECT_EQ(server.requests()[0].target, "/%C3%A9?q=a%26b+c");
    EXPECT_THAT(server.requests()[1].head, Not(HasSubstr("Cookie")));
    EXPECT_EQ(failureOf({.url = server.url(), .headers = {{"A", "b\r\nC: d"}}}), badRequest);
}

TEST(HTTP, FollowsRedirectsOnlyByPolicyAndWithoutSecrets) {
    const TestServer other([](const auto&, auto& connection) { connection.respond(200, "there"); });
    const TestServer server([&](const auto& request, auto& connection) {
        connection.respond(302, "",
                           "Location: " + (request.target == "/loop" ? "/loop" : other.url().string()) + "\r\n");
    });
    EXPECT_EQ(wait(HTTP::fetch({.url = server.url()})).status, 302);
    EXPECT_EQ(failureOf({.url = server.url("/loop"), .followsRedirect = HTTP::unlessDowngraded}), tooManyRedirects);

    const auto response = wait(HTTP::fetch({.url = server.url(),
                                            .headers = {{"User-Agent", "Test"}, {"Range", "bytes=1-"}},
                                            .followsRedirect = HTTP::unlessDowngraded}));
    EXPECT_EQ(response.url, other.url());
    EXPECT_THAT(other.requests().at(0).head, HasSubstr("bytes=1-"));
}

TEST(HTTP, ABodyOrAKeyFollowsNoRedirectToAnotherOriginAndABodyIsNeverDropped) {
    const auto echo = [](const auto& request, auto& connection) {
        connection.respond(200, request.method + " " + request.body);
    };
    const TestServer other(echo);
    const TestServer server([&](const auto& request, auto& connection) {
        if (request.target == "/there")
            return echo(request, connection);
        const auto status = request.target.substr(request.target.size() - 3);
        const auto target = request.target.starts_with("/away/") ? other.url("/there").string() : "/there";
        connection.respond(std::stoi(status), "", "Location: " + target + "\r\n");
    });
    struct Case {
        std::string path;
        std::string body;
        HTTPHeaders headers;
        /// The status of the answer, and what the end of the way was sent.
        int status;
        std::string echoed;
    };
    const HTTPHeaders key = {{"Authorization", "Bearer secret"}};
    const Case cases[] = {
        {"/away/307", "text", {}, 307, ""},          {"/away/308", "text", {}, 308, ""},
        {"/away/301", "text", {}, 301, ""},          {"/away/302", "", key, 302, ""},
        {"/away/303", "", {}, 200, "GET "},          {"/here/307", "text", key, 200, "POST text"},
        {"/here/308", "text", {}, 200, "POST text"}, {"/here/301", "text", {}, 301, ""},
        {"/here/303", "text", {}, 303, ""},          {"/here/302", "", key, 200, "GET "},
    };
    for (const auto& [path, body, headers, status, echoed] : cases) {
        const auto response = wait(HTTP::fetch({.url = server.url(path),
                                                .method = body.empty() ? "GET" : "POST",
                                                .headers = headers,
                                                .body = body,
                                                .followsRedirect = [](const URL&, const URL&) { return true; }}));
        EXPECT_EQ(response.status, status) << path;
        EXPECT_EQ(response.body, echoed) << path;
    }
    for (const auto& request : other.requests())
        EXPECT_THAT(request.head, Not(HasSubstr("secret")));
    EXPECT_EQ(other.requests().size(), 1u);
}

TEST(HTTP, BadAnswersEndInErrors) {
    const TestServer server([](const auto& request, auto& connection) {
        if (request.target == "/cut") {
            connection.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
            return;
        }
        connection.write(openEnded);
        while (request.target == "/endless" && connection.write("more")) {
        }
        connection.stall();
    });
    EXPECT_EQ(failureOf({.url = server.url("/cut")}), connectionLost);
    EXPECT_EQ(failureOf({.url = server.url("/stalled"), .idleTimeout = 50ms}), timedOut);
    EXPECT_EQ(failureOf({.url = server.url("/endless"), .maximumBodySize = 10'000}), tooLarge);
    EXPECT_EQ(failureOf({.url = server.url("/endless"), .totalTimeout = 50ms}), timedOut);
}

TEST(HTTP, ARefusedAddressIsSentNothing) {
    const TestServer server([](const auto&, auto& connection) { connection.respond(200, ""); });
    EXPECT_EQ(failureOf({.url = server.url(), .allowsAddress = &IPAddress::isPublic}), addressRefused);
    EXPECT_TRUE(server.requests().empty());
}

TEST(HTTP, LinesMayArriveInAnyPieces) {
    const TestServer server([](const auto&, auto& connection) {
        for (const auto piece : {openEnded, {"on"}, {"e\r"}, {"\n\ntwo\rthree"}}) {
            connection.write(piece);
            std::this_thread::sleep_for(2ms);
        }
    });
    EXPECT_THAT(collect(HTTP::lines(wait(HTTP::open({.url = server.url()})).body)), ElementsAre("one", "two", "three"));
}

TEST(HTTP, CancellingAtAnyPointClosesTheConnection) {
    std::atomic<std::size_t> closed = 0;
    const TestServer server([&](const auto&, auto& connection) {
        connection.write(openEnded);
        while (connection.write("more"))
            std::this_thread::sleep_for(1ms);
        ++closed;
    });
    for (int turns = 0; turns < 30; ++turns) {
        TaskScope scope;
        scope.spawn([&]() -> Task<> { co_await HTTP::fetch({.url = server.url()}); });
        for (int turn = 0; turn < turns; ++turn)
            MainLoop::runOnce();
    }
    runUntil([&] { return closed == server.requests().size(); });
    runFor(50ms);
    EXPECT_GT(closed, 0);
}

} // namespace
} // namespace Harnwick
