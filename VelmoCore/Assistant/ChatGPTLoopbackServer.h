#pragma once

// The one-shot HTTP server that receives the browser's redirect at the end of a sign-in. It
// listens on 127.0.0.1 only, answers the browser with a small page saying whether the sign-in
// worked, and hands one callback to the one caller that waits for it.
//
// Only a code or a provider error that carries the expected state ends the wait. Anything else
// that reaches the port (a request with a missing or wrong state, an image on some web page
// pointing here, another local process) gets its page or nothing at all, and the wait goes on: no
// one but the provider's redirect can end or steer a sign-in.
//
// One thread polls the listener and the open connections, all non-blocking. A connection is read
// once, at most 8192 bytes, and must have sent its request within a few seconds; when too many are
// open the oldest is dropped, so idle connections never keep the real callback out. The port is
// free again once the wait has ended, or after `stop` or `cancel`.
//
// Thread contract: every public method is safe from any thread. lock_ guards the result, threadLock_
// the connection thread's handle; the listener and the connections belong to the connection thread.

#include "Assistant/ChatGPTAuth.h"
#include "Assistant/ChatGPTTypes.h"
#include "Base/Descriptor.h"
#include "Base/Expected.h"
#include "Base/Mutex.h"
#include "Base/Time.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace velmo {

class ChatGPTLoopbackServer {
public:
    // The localised text of a page key; the default asks the interface localiser.
    using PageText = std::function<std::string(std::string_view key)>;

    static constexpr std::size_t maxRequestBytes = 8192;
    static constexpr std::size_t maxConnections = 16;
    static constexpr std::chrono::seconds connectionDeadline{5};

    // `port` 0 listens on any free port. The wait's time limit runs on `clock`'s continuous time.
    ChatGPTLoopbackServer(std::uint16_t port, std::string expectedState,
                          const Time::Clock& clock = Time::systemClock(), PageText pageText = {});
    ~ChatGPTLoopbackServer();
    ChatGPTLoopbackServer(const ChatGPTLoopbackServer&) = delete;
    ChatGPTLoopbackServer& operator=(const ChatGPTLoopbackServer&) = delete;

    // Listens on 127.0.0.1 at the port asked for, never another, and gives the bound port; fails
    // with `portInUse(port)` when that port cannot be had. Returns at once either way.
    Expected<std::uint16_t, ChatGPTError> start() EXCLUDES(threadLock_);
    // The callback, or `invalid` once `timeout` has passed or the wait was cancelled. A callback
    // that came before the wait is given at once. Stops listening before it returns.
    ChatGPTAuth::Callback waitForCallback(std::chrono::nanoseconds timeout) EXCLUDES(lock_);
    // Stops listening and closes every connection; a waiting caller keeps waiting.
    void stop() EXCLUDES(threadLock_);
    // Ends a pending or future wait with `invalid`, then stops.
    void cancel() EXCLUDES(lock_);

    std::uint16_t boundPort() const { return boundPort_; }

    // The answer page: status line, the fixed fields and the page for `text`.
    static std::string answer(std::string_view status, std::string_view body);
    static std::string page(std::string_view text);

private:
    struct Served {
        bool read = true; // false: nothing to read yet, the connection stays
        std::optional<ChatGPTAuth::Callback> callback;
    };

    void serve(Descriptor listener);
    // Reads the connection once and answers it; gives the callback to deliver, if any.
    Served handle(int connection);
    void deliver(const ChatGPTAuth::Callback& callback) EXCLUDES(lock_);

    const std::uint16_t port_;
    const std::string expectedState_;
    const Time::Clock& clock_;
    const PageText pageText_;
    std::atomic<std::uint16_t> boundPort_{0};
    std::atomic<bool> stopping_{false};
    Descriptor wake_; // an eventfd that interrupts the connection thread's poll

    Mutex lock_;
    ConditionVariable delivered_;
    std::optional<ChatGPTAuth::Callback> result_ GUARDED_BY(lock_);
    // Taken by start and stop only, never by the connection thread, so stop may join it.
    Mutex threadLock_;
    bool started_ GUARDED_BY(threadLock_) = false;
    std::thread thread_ GUARDED_BY(threadLock_);
};

} // namespace velmo
