// The store index's fetch runs on a background queue whose end the program's end waits for: it
// must end as soon as the program cancels it, also while the store takes the connection and never
// answers.

#include "Support/TemporaryFolder.h"
#include "Velmo/Shell/StoreIndexClient.h"

#include <arpa/inet.h>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;

// A listening socket on the loopback that accepts nobody: a connection to it stays unanswered.
class SilentStore {
public:
    SilentStore() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(socket_, 4) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentStore() { close(); }
    int port() const { return port_; }
    // Whether a connection waits to be accepted before `limit` passes.
    bool connectionWaits(std::chrono::milliseconds limit) const {
        pollfd waiting{socket_, POLLIN, 0};
        return ::poll(&waiting, 1, static_cast<int>(limit.count())) == 1;
    }
    // Resets the connections waiting, which ends their transfers as failed.
    void close() {
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
    }

private:
    int socket_ = -1;
    int port_ = 0;
};

TEST(StoreIndexClient, AFetchInFlightEndsWhenFetchesAreCancelled) {
    SilentStore store;
    ASSERT_GT(store.port(), 0);
    TemporaryFolder folder;
    StoreClient::Configuration configuration;
    configuration.connectTo = {"::127.0.0.1:" + std::to_string(store.port())};
    // Far beyond the test's patience: only the cancellation can end the fetch in time.
    configuration.idleTimeout = 10min;
    configuration.totalTimeout = 10min;
    StoreIndexClient index(std::make_shared<StoreClient>(
        configuration, folder.path() / "index.cache", StoreClient::Limits{},
        [] { return std::chrono::system_clock::now(); }, StoreClient::indexURL()));

    std::promise<void> ended;
    auto fetched = ended.get_future();
    std::thread fetching([&] {
        index.fetchIndex();
        ended.set_value();
    });
    EXPECT_TRUE(store.connectionWaits(30s)) << "the fetch did not connect";
    index.cancelFetches();
    const bool endedInTime = fetched.wait_for(30s) == std::future_status::ready;
    store.close();
    fetching.join();
    EXPECT_TRUE(endedInTime) << "the fetch went on after the cancellation";
}

} // namespace
} // namespace velmo
