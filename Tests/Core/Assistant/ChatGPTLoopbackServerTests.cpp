/*
 * Plays the browser's side of a sign-in over plain sockets, while waitForCallback() runs on
 * another thread where a test needs both at once. The server is started on a port picked by the
 * system, answers requests by itself from then on, and hands the first redirect with the right
 * state to the wait. The tests compare whole replies, check that other requests leave the wait
 * open, and check that the port is given back once it ends. Time limits run on a fake clock in the
 * fixture.
 */
#include "Assistant/ChatGPTLoopbackServer.h"
#include "Base/Descriptor.h"

#include <arpa/inet.h>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace velmo {

namespace {

using namespace std::chrono_literals;
using ChatGPTAuth::Callback;

Descriptor connectTo(std::uint16_t port) {
    Descriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // An empty Descriptor stands for a failed connection, which callers can tell by valid().
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    return fd;
}

// Sends the bytes and reads until the server closes (up to 10 s).
std::string roundTrip(std::uint16_t port, const std::string& request) {
    auto fd = connectTo(port);
    // This text and "<no close>" below match none of the expected replies, so a failed exchange
    // shows up in the comparison.
    if (!fd.valid()) return "<no connection>";
    ::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    for (;;) {
        // The ten seconds start anew for each piece, so they limit the silence between pieces
        // rather than the whole exchange.
        pollfd polled{fd.get(), POLLIN, 0};
        if (::poll(&polled, 1, 10000) <= 0) return reply + "<no close>";
        auto got = ::recv(fd.get(), buffer, sizeof buffer, 0);
        // Zero means the server has closed and a negative result means an error such as a reset.
        // Both end the reading with what has arrived.
        if (got <= 0) return reply;
        reply.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string get(std::uint16_t port, const std::string& target) {
    return roundTrip(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

bool portIsFree(std::uint16_t port) {
    Descriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Connections closed a moment ago can linger on the port and would make bind() fail although
    // nobody listens any more. With this option only a socket that still holds the port gets in
    // the way.
    int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

class ChatGPTLoopbackServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server was given port 0, so the system picks a free one and start() reports which.
        // Requests have to use that number.
        auto bound = server.start();
        ASSERT_TRUE(bound);
        port = *bound;
    }
    std::string callbackTarget(const std::string& query) { return std::string("/auth/callback?") + query; }

    Time::FakeClock clock;
    // The lambda returns the text key in brackets, so the expected pages do not depend on a
    // language. The clock stands above because the server is constructed with it.
    ChatGPTLoopbackServer server{0, "S", clock,
                                 [](std::string_view key) { return "[" + std::string(key) + "]"; }};
    std::uint16_t port = 0;
};

TEST_F(ChatGPTLoopbackServerTest, IconGetsNotFoundThenTheCallbackIsDelivered) {
    auto wait = std::async(std::launch::async, [&] { return server.waitForCallback(600s); });
    EXPECT_EQ(get(port, "/favicon.ico"), ChatGPTLoopbackServer::answer("404 Not Found", ""));
    // The icon request was answered in full before this check, so a wait that is still open shows
    // that a 404 does not end it.
    EXPECT_NE(wait.wait_for(50ms), std::future_status::ready);
    EXPECT_EQ(
        get(port, callbackTarget("code=abc&state=S")),
        ChatGPTLoopbackServer::answer("200 OK", ChatGPTLoopbackServer::page("[chatgpt.login.pageDone]")));
    EXPECT_EQ(wait.get(), Callback::code("abc"));
    // Checked after the wait has returned, since the server holds its port until then.
    EXPECT_TRUE(portIsFree(port));
}

TEST_F(ChatGPTLoopbackServerTest, ACallbackBeforeTheWaitIsGivenAtOnce) {
    get(port, callbackTarget("state=S&error=access_denied"));
    // get() came back once the connection had closed, so the server had already dealt with the
    // redirect and kept it. An error with the right state is a result like a code, and the order
    // of the query items does not matter.
    EXPECT_EQ(server.waitForCallback(600s), Callback::error("access_denied"));
}

TEST_F(ChatGPTLoopbackServerTest, RequestsThatAreNotTheRedirectOfThisSignInDoNotEndTheWait) {
    struct Case {
        std::string request;
        std::string reply;
    };
    const auto failed =
        ChatGPTLoopbackServer::answer("200 OK", ChatGPTLoopbackServer::page("[chatgpt.login.pageFailed]"));
    // What is no readable GET request is closed without a reply. The right path with a wrong or
    // absent state, or with neither code nor error, gets the failure page under status 200. In
    // both groups the wait goes on.
    const Case cases[] = {
        {"POST /auth/callback?code=abc&state=S HTTP/1.1\r\n\r\n", ""},
        {"GET\r\n\r\n", ""},
        {"\xff\xfe GET /auth/callback?code=abc&state=S HTTP/1.1\r\n\r\n", ""},
        {"GET /auth/callback?code=abc&state=WRONG HTTP/1.1\r\n\r\n", failed},
        {"GET /auth/callback?code=abc HTTP/1.1\r\n\r\n", failed},
        {"GET /auth/callback?state=S HTTP/1.1\r\n\r\n", failed},
        // The page never carries what the request held.
        {"GET /auth/callback?code=%3Cscript%3E&state=X HTTP/1.1\r\n\r\n", failed},
    };
    auto wait = std::async(std::launch::async, [&] { return server.waitForCallback(600s); });
    for (const auto& c : cases)
        EXPECT_EQ(roundTrip(port, c.request), c.reply) << c.request;
    EXPECT_NE(wait.wait_for(50ms), std::future_status::ready);
    get(port, callbackTarget("code=real&state=S"));
    EXPECT_EQ(wait.get(), Callback::code("real"));
}

TEST_F(ChatGPTLoopbackServerTest, IdleConnectionsDoNotDelayTheCallback) {
    // Keeps the descriptors, and with them the silent connections, open until the test ends.
    std::vector<Descriptor> idle;
    for (std::size_t i = 0; i < ChatGPTLoopbackServer::maxConnections + 4; ++i)
        idle.push_back(connectTo(port));
    // Adds a client that stops in the middle of its request line, on top of the four connections
    // beyond the limit.
    auto partial = connectTo(port);
    ::send(partial.get(), "GET /auth/cal", 13, MSG_NOSIGNAL);
    auto wait = std::async(std::launch::async, [&] { return server.waitForCallback(600s); });
    EXPECT_EQ(
        get(port, callbackTarget("code=abc&state=S")),
        ChatGPTLoopbackServer::answer("200 OK", ChatGPTLoopbackServer::page("[chatgpt.login.pageDone]")));
    EXPECT_EQ(wait.get(), Callback::code("abc"));
}

TEST_F(ChatGPTLoopbackServerTest, OnlyTheFirstReadCounts) {
    // A request longer than one read: its line is cut before the state, so it is no redirect.
    std::string request = "GET /auth/callback?code=" + std::string(9000, 'c') + "&state=S HTTP/1.1\r\n\r\n";
    auto wait = std::async(std::launch::async, [&] { return server.waitForCallback(600s); });
    // The reply is not compared: a close with unread bytes can reset the connection, so what comes
    // back is not fixed.
    roundTrip(port, request);
    EXPECT_NE(wait.wait_for(50ms), std::future_status::ready);
    get(port, callbackTarget("code=abc&state=S"));
    EXPECT_EQ(wait.get(), Callback::code("abc"));
}

TEST_F(ChatGPTLoopbackServerTest, TimeOutAndCancelGiveInvalidAndFreeThePort) {
    auto wait = std::async(std::launch::async, [&] { return server.waitForCallback(30s); });
    // Besides showing that the wait is open, the pause lets the other thread take its deadline. If
    // the clock moved first, the deadline would lie 30 s further on and the wait would not end.
    EXPECT_NE(wait.wait_for(100ms), std::future_status::ready);
    clock.advance(30s);
    EXPECT_EQ(wait.get(), Callback::invalid());
    EXPECT_TRUE(portIsFree(port));

    ChatGPTLoopbackServer second(0, "S", clock);
    auto secondPort = second.start().value();
    auto cancelled = std::async(std::launch::async, [&] { return second.waitForCallback(600s); });
    // The cancel may come before or after the other thread has begun to wait. The result has to be
    // invalid in either order.
    second.cancel();
    EXPECT_EQ(cancelled.get(), Callback::invalid());
    EXPECT_TRUE(portIsFree(secondPort));
}

TEST(ChatGPTLoopbackServerStartTest, ListensOnLoopbackOnlyAndNeverOnAnotherPort) {
    // Takes a port with a listening socket of its own. It binds to port 0, and getsockname() then
    // writes the number the system chose into the same address.
    Descriptor holder(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder.get(), 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(holder.get(), reinterpret_cast<sockaddr*>(&address), &length);
    auto taken = ntohs(address.sin_port);

    ChatGPTLoopbackServer server(taken, "S");
    // The error names the requested port, and the server does not move to another one.
    EXPECT_EQ(server.start().error(), ChatGPTError::portInUse(taken));

    ChatGPTLoopbackServer free(0, "S");
    auto port = free.start().value();
    EXPECT_NE(port, 0);
    // Bound to 127.0.0.1: another address of this machine does not reach it.
    Descriptor other(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in elsewhere{};
    elsewhere.sin_family = AF_INET;
    elsewhere.sin_port = htons(port);
    elsewhere.sin_addr.s_addr = htonl(0x7f000002); // 127.0.0.2
    EXPECT_NE(::connect(other.get(), reinterpret_cast<sockaddr*>(&elsewhere), sizeof elsewhere), 0);
}

} // namespace

} // namespace velmo
