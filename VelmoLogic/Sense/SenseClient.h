#pragma once
// The program's one client of the remote judging relay: one HTTPS POST per judgement through the
// shared HTTP service, on a connection of its own, without cookies or cache, with a 0.6-second
// limit on the whole exchange. Redirects are followed here, each hop checked against the relay
// rules first; a 307 or 308 keeps the POST and its body. It owns the device identifier every
// request carries and the pause after the relay answers 429.
//
// Thread contract: construct, `ask` and read `pausedUntil` on the main queue; the completion of an
// ask runs there too. The exchange itself runs on the HTTP service's worker; what it shares with
// an ask's handle is guarded by the handle's lock.
#include "Base/HTTP.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Sense/Session/SenseAnswers.h"
#include "Sense/Session/SenseQuestions.h"
#include "Sense/Session/SenseRelay.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class DefaultsStore;

class SenseClient {
public:
    static constexpr std::string_view deviceIDKey = "velmo.sense.deviceID";
    // The largest reply body read; a longer one is cut here, which the answer reader refuses.
    static constexpr std::size_t maxReplyBytes = SenseAnswers::maxReplyBytes + 1;
    static constexpr int maxRedirects = 16;

    struct Services {
        DefaultsStore& defaults;
        TaskQueue& main;
        const Time::Clock& clock;
        std::shared_ptr<NetworkSession> network;
        SenseRelay relay;
        // Passed to every transfer (tests send the relay host to a loopback server).
        std::vector<std::string> connectTo;
        std::optional<std::string> certificateAuthorities;
        std::chrono::nanoseconds timeout = std::chrono::milliseconds(600);
        // The log line of a 429; the shared program log when empty.
        std::function<void(std::string_view message, std::string_view source)> log;
    };

    // An ask in flight; `cancel` ends it with no answers.
    class Exchange;
    using Completion = std::function<void(std::optional<SenseAnswers>)>;

    // Reads the device identifier, or makes and stores a new one.
    explicit SenseClient(Services services);
    ~SenseClient();
    SenseClient(const SenseClient&) = delete;
    SenseClient& operator=(const SenseClient&) = delete;

    const std::string& deviceID() const { return deviceID_; }
    // The end of the pause after a 429; only ever set.
    std::optional<Time::SystemTime> pausedUntil() const { return pausedUntil_; }

    // Sends the judgement and calls `done` on the main queue with the answers, or nothing for any
    // failure, a pause, a refused body or a reply that reports an error. The returned handle (null
    // when nothing was sent) may cancel the exchange.
    std::shared_ptr<Exchange> ask(const SenseState& state, const SenseQuestionMap& questions,
                                  Completion done);

    // Cancels the exchange: its completion then gets nothing.
    static void cancel(const std::shared_ptr<Exchange>& exchange);

private:
    struct Outcome;
    void finish(const Outcome& outcome, const Completion& done);

    Services services_;
    std::string deviceID_;
    std::optional<Time::SystemTime> pausedUntil_;
    // Lets late completions see that the client is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velmo
