/*
 * Runs a small HTTP listener on one background thread and hands the first accepted sign-in
 * callback to a waiting caller. `start` binds the socket and moves it into the thread, where
 * `serve` polls, `handle` reads and answers a request, and `deliver` stores the result and wakes
 * `waitForCallback`. Control goes the other way through stopping_ and the wake_ eventfd, which
 * `stop` uses to end the loop before it joins the thread. An object serves one sign-in: started_,
 * stopping_ and result_ are never reset.
 */
#include "Assistant/ChatGPTLoopbackServer.h"

#include "Base/Text.h"
#include "Locale/Localizer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace velmo {

namespace {

// The wait's deadline runs on clock_, but the condition variable sleeps on the steady clock.
// Sleeping in short steps makes a jump of clock_ noticed within about 50 ms.
constexpr auto callbackWaitStep = std::chrono::milliseconds(50);

// The length of the line break at `at` (LF, CR, VT, FF, NEL, U+2028, U+2029), or 0.
std::size_t breakLength(std::string_view text, std::size_t at) {
    char c = text[at];
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    // substr stops at the end of the text, so a sequence cut short there compares unequal and is
    // no break.
    if (text.substr(at, 2) == "\xc2\x85") return 2;
    if (text.substr(at, 3) == "\xe2\x80\xa8" || text.substr(at, 3) == "\xe2\x80\xa9") return 3;
    return 0;
}

// The first non-empty line of the request.
std::string_view firstLine(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        auto length = breakLength(text, start);
        if (length == 0) break;
        start += length;
    }
    auto end = start;
    while (end < text.size() && breakLength(text, end) == 0)
        ++end;
    return text.substr(start, end - start);
}

// Splits at spaces and treats a run of them as one, so no piece is empty: "GET  /a HTTP/1.1" gives
// "GET", "/a" and "HTTP/1.1". The pieces are views into the request, which must outlive them.
std::vector<std::string_view> pieces(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        auto start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        auto end = line.find(' ', start);
        out.push_back(
            line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        at = end;
    }
    return out;
}

// A request target that makes a URL after "http://127.0.0.1:<port>": a path of printable ASCII.
bool isTarget(std::string_view target) {
    if (target.empty() || target[0] != '/') return false;
    return std::all_of(target.begin(), target.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f;
    });
}

std::string pathOf(std::string_view target) {
    // Without a query or fragment `end` is npos, and substr then takes the whole target.
    // "/a?code=1" gives "/a".
    auto end = target.find_first_of("?#");
    return std::string(target.substr(0, end));
}

void sendAll(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error; otherwise SIGPIPE could end
        // the process.
        auto sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return; // a full buffer of a peer that reads nothing: it gets no more
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

} // namespace

ChatGPTLoopbackServer::ChatGPTLoopbackServer(std::uint16_t port, std::string expectedState,
                                             const Time::Clock& clock, PageText pageText)
    : port_(port), expectedState_(std::move(expectedState)), clock_(clock),
      pageText_(pageText ? std::move(pageText)
                         : PageText([](std::string_view key) { return Localizer::shared().string(key); })) {}

ChatGPTLoopbackServer::~ChatGPTLoopbackServer() {
    // The thread uses this object's members, and destroying a joinable std::thread would terminate
    // the program, so it is joined first.
    stop();
}

std::string ChatGPTLoopbackServer::page(std::string_view text) {
    return "<!doctype html><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
           "<title>Velmo</title><body style=\"font-family:-apple-system,sans-serif;text-align:center;"
           "margin-top:20vh\"><h2>Velmo</h2><p>" +
           std::string(text) + "</p></body>";
}

std::string ChatGPTLoopbackServer::answer(std::string_view status, std::string_view body) {
    // Content-Length counts bytes, not characters, which matters for localised text in UTF-8.
    return "HTTP/1.1 " + std::string(status) +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + std::string(body);
}

Expected<std::uint16_t, ChatGPTError> ChatGPTLoopbackServer::start() {
    MutexLock held(threadLock_);
    if (started_) {
        // A repeated call gives the same port while the thread has not been joined. After a failed
        // start or a stop it fails without trying to bind again.
        if (thread_.joinable()) return boundPort_.load();
        return unexpected(ChatGPTError::portInUse(port_));
    }
    started_ = true;
    // Non-blocking mode lets the accept loop in `serve` end once no connection is pending.
    // Close-on-exec keeps child programs from inheriting the socket and holding the port.
    Descriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    wake_ = Descriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!listener.valid() || !wake_.valid()) return unexpected(ChatGPTError::portInUse(port_));
    // Lets the bind succeed while connections of an earlier sign-in on this port still linger in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), SOMAXCONN) != 0)
        return unexpected(ChatGPTError::portInUse(port_));
    // With port 0 the kernel picks the port, so the real one is read back from the socket.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return unexpected(ChatGPTError::portInUse(port_));
    // Set before the thread starts, because `handle` builds the callback URL from it.
    boundPort_ = ntohs(bound.sin_port);
    // The thread owns the listener, which goes away as `serve` ends. Joining the thread therefore
    // also means that the port has been given up.
    thread_ = std::thread([this, listener = std::move(listener)]() mutable { serve(std::move(listener)); });
    return boundPort_.load();
}

void ChatGPTLoopbackServer::serve(Descriptor listener) {
    struct Connection {
        Descriptor fd;
        std::chrono::steady_clock::time_point deadline;
    };
    std::deque<Connection> connections;
    std::vector<pollfd> polled;
    while (!stopping_) {
        polled.clear();
        polled.push_back({wake_.get(), POLLIN, 0});
        polled.push_back({listener.get(), POLLIN, 0});
        auto now = std::chrono::steady_clock::now();
        auto next = now + std::chrono::hours(1);
        for (const auto& connection : connections) {
            polled.push_back({connection.fd.get(), POLLIN, 0});
            next = std::min(next, connection.deadline);
        }
        // The cast rounds down, so one is added: with 0.4 ms left, poll waits 1 ms instead of
        // returning at once over and over until the deadline. The one-hour cap above keeps the
        // value within an int.
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        // An interrupted poll leaves revents at the zeros set above, so that pass finds nothing
        // ready and only checks deadlines.
        if (::poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(wait, 0))) < 0 &&
            errno != EINTR)
            break;
        if (stopping_) break;

        std::vector<ChatGPTAuth::Callback> toDeliver;
        // Connections first (they are at the same positions as in `polled`), then new ones.
        std::deque<Connection> kept;
        now = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < connections.size(); ++i) {
            // Entries 0 and 1 are the eventfd and the listener. `connections` must not change
            // between filling `polled` and this loop, which is why new ones are accepted
            // afterwards.
            auto events = polled[i + 2].revents;
            if (events & (POLLIN | POLLHUP | POLLERR)) {
                auto served = handle(connections[i].fd.get());
                if (served.callback) toDeliver.push_back(*served.callback);
                if (served.read) continue; // read once, answered or not: closed
            }
            if (now >= connections[i].deadline) continue;
            kept.push_back(std::move(connections[i]));
        }
        connections.swap(kept);
        if (polled[1].revents & POLLIN) {
            for (;;) {
                Descriptor accepted(
                    ::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
                if (!accepted.valid()) break;
                // The request is often there with the connection: served at once, without
                // another round of polling.
                auto served = handle(accepted.get());
                if (served.read) {
                    if (served.callback) toDeliver.push_back(*served.callback);
                    continue;
                }
                // New connections join at the back and `kept` preserves their order, so the front
                // is the oldest. With 16 open, the next one pushes it out.
                if (connections.size() >= maxConnections) connections.pop_front();
                connections.push_back({std::move(accepted), now + connectionDeadline});
            }
        }
        if (polled[0].revents & POLLIN) {
            // Reading resets the eventfd's counter; left set, it would make every later poll
            // return at once.
            std::uint64_t count = 0;
            [[maybe_unused]] auto drained = ::read(wake_.get(), &count, sizeof count);
        }
        // Delivery comes after the replies were sent, so the browser has been answered before the
        // waiter wakes and stops the server.
        for (const auto& callback : toDeliver)
            deliver(callback);
    }
}

ChatGPTLoopbackServer::Served ChatGPTLoopbackServer::handle(int connection) {
    std::string request(maxRequestBytes, '\0');
    ssize_t got;
    do {
        got = ::recv(connection, request.data(), request.size(), 0);
    } while (got < 0 && errno == EINTR);
    // Nothing has arrived yet: `read` false keeps the connection open until its deadline. The
    // plain `{}` returns below have `read` true and close it.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {false, std::nullopt};
    if (got <= 0) return {};
    request.resize(static_cast<std::size_t>(got));
    if (!Text::isValidUTF8(request)) return {};
    auto words = pieces(firstLine(request));
    if (words.size() < 2 || words[0] != "GET" || !isTarget(words[1])) return {};

    auto target = words[1];
    // Host and port are the server's own; the request's Host field is not consulted.
    auto url = "http://127.0.0.1:" + std::to_string(boundPort_.load()) + std::string(target);
    auto callback = ChatGPTAuth::parseCallback(url, expectedState_);
    // An invalid callback on another path gets an empty 404. On the callback path it gets the
    // failure page, but still delivers nothing.
    if (callback.kind == ChatGPTAuth::Callback::Kind::invalid &&
        pathOf(target) != ChatGPTAuth::callbackPath) {
        sendAll(connection, answer("404 Not Found", ""));
        return {};
    }
    bool granted = callback.kind == ChatGPTAuth::Callback::Kind::code;
    sendAll(connection, answer("200 OK", page(pageText_(granted ? "chatgpt.login.pageDone"
                                                                : "chatgpt.login.pageFailed"))));
    // A missing or wrong state, or a request without code or error, is not the provider's redirect
    // of this sign-in: it must not end the wait.
    if (granted || callback.kind == ChatGPTAuth::Callback::Kind::error) return {true, callback};
    return {};
}

void ChatGPTLoopbackServer::deliver(const ChatGPTAuth::Callback& callback) {
    MutexLock held(lock_);
    // The first result stands: a later callback, or a cancel after a callback, changes nothing.
    if (result_) return;
    result_ = callback;
    delivered_.notifyAll();
}

ChatGPTAuth::Callback ChatGPTLoopbackServer::waitForCallback(std::chrono::nanoseconds timeout) {
    auto deadline = Time::after(clock_.continuousNow(), timeout);
    ChatGPTAuth::Callback callback;
    {
        MutexLock held(lock_);
        for (;;) {
            // Checked before the deadline, so a callback already stored wins even with a zero
            // timeout.
            if (result_) break;
            auto now = clock_.continuousNow();
            if (now >= deadline) {
                // Storing the timeout as the result makes `deliver` drop a callback that comes
                // later.
                result_ = ChatGPTAuth::Callback::invalid();
                break;
            }
            auto step = std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(deadline - now),
                                                           callbackWaitStep);
            delivered_.waitUntil(lock_, std::chrono::steady_clock::now() + step);
        }
        callback = *result_;
    }
    // Called with lock_ released: the connection thread may be waiting for it in `deliver`, and
    // joining that thread while holding it would deadlock.
    stop();
    return callback;
}

void ChatGPTLoopbackServer::stop() {
    MutexLock held(threadLock_);
    // Set before the eventfd is written, so the woken thread sees the flag and leaves its loop.
    stopping_ = true;
    if (wake_.valid()) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake_.get(), &one, sizeof one);
    }
    // A thread cannot join itself, and a second stop finds nothing to join.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void ChatGPTLoopbackServer::cancel() {
    // The result is stored first, so a waiter can return without sitting out its timeout.
    deliver(ChatGPTAuth::Callback::invalid());
    stop();
}

} // namespace velmo
