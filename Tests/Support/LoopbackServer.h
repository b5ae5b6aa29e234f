#pragma once

// An HTTP server on 127.0.0.1 at a free port, for tests and benchmarks of the network code. The
// caller adds its routes before the server starts; the server stops and joins its threads when the
// fixture goes. Handlers that stream or wait must give up once `stopping()` is true.

#include <atomic>
#include <chrono>
#include <functional>
#include <httplib.h>
#include <string>
#include <string_view>
#include <thread>

namespace velmo {

class LoopbackServer {
public:
    using Routes = std::function<void(httplib::Server& server, const LoopbackServer& self)>;

    // `keepAlive`: whether connections serve more than one request; without it the server closes
    // each connection after its response, so that stopping never waits for an idle connection.
    // `address` and `port`: another loopback address, a given port (0: any free one).
    explicit LoopbackServer(const Routes& routes, bool keepAlive = false, std::string address = "127.0.0.1",
                            int port = 0)
        : address_(std::move(address)) {
        // Enough workers for every test that holds many requests open at once.
        server_.new_task_queue = [] { return new httplib::ThreadPool(40); };
        if (!keepAlive) server_.set_keep_alive_max_count(1);
        server_.set_keep_alive_timeout(1);
        routes(server_, *this);
        if (port == 0)
            port_ = server_.bind_to_any_port(address_);
        else if (server_.bind_to_port(address_, port))
            port_ = port;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The server's `stop` ends only a loop already running: a fixture gone before its thread was
        // scheduled would otherwise leave the loop listening and the join waiting for ever.
        if (port_ > 0)
            while (!server_.is_running())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~LoopbackServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    bool stopping() const { return stopping_; }
    // "http://<address>:<port><path>".
    std::string url(std::string_view path) const {
        return "http://" + address_ + ":" + std::to_string(port_) + std::string(path);
    }

    // Waits, in short steps, until `condition` holds or the server stops or `limit` passes.
    template <typename Condition>
    bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (stopping_ || std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    httplib::Server server_;
    const std::string address_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace velmo
