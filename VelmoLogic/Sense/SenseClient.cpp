#include "VelmoLogic/Sense/SenseClient.h"

#include "Base/Defaults.h"
#include "Base/Mutex.h"
#include "Base/Text.h"
#include "Base/UUID.h"
#include "Base/VelmoLog.h"
#include "Settings/VelmoInfo.h"

namespace velmo {

struct SenseClient::Outcome {
    bool finished = false; // the last hop's whole response arrived
    long status = 0;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;
    std::string url; // the last hop's
};

namespace {

// The origin of an absolute URL: "https://host[:port]".
std::string_view origin(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return url;
    const auto end = url.find_first_of("/?#", scheme + 3);
    return url.substr(0, end);
}

// A Location value made absolute against the URL it came from.
std::string resolve(std::string_view base, std::string_view location) {
    const auto schemeEnd = location.find(':');
    const auto firstSlash = location.find('/');
    if (schemeEnd != std::string_view::npos &&
        (firstSlash == std::string_view::npos || schemeEnd < firstSlash))
        return std::string(location);
    if (location.starts_with("//"))
        return std::string(base.substr(0, base.find(':') + 1)) + std::string(location);
    if (location.starts_with('/')) return std::string(origin(base)) + std::string(location);
    std::string_view path = base.substr(0, base.find_first_of("?#", origin(base).size()));
    const auto lastSlash = path.rfind('/');
    if (lastSlash < origin(base).size() || lastSlash == std::string_view::npos)
        return std::string(path) + "/" + std::string(location);
    return std::string(path.substr(0, lastSlash + 1)) + std::string(location);
}

std::optional<std::string> field(const std::vector<std::pair<std::string, std::string>>& fields,
                                 std::string_view name) {
    for (const auto& [key, value] : fields)
        if (Text::asciiLowercased(key) == name) return value;
    return std::nullopt;
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

class SenseClient::Exchange final : public TransferDelegate, public std::enable_shared_from_this<Exchange> {
public:
    using Finish = std::function<void(Outcome)>;

    Exchange(std::shared_ptr<NetworkSession> network, SenseRelay relay, TransferSpec spec, Finish finish)
        : network_(std::move(network)), relay_(std::move(relay)), spec_(std::move(spec)),
          finish_(std::move(finish)) {}

    void begin() { startHop(); }

    void cancel() EXCLUDES(lock_) {
        std::uint64_t transfer = 0;
        {
            MutexLock guard(lock_);
            cancelled_ = true;
            transfer = transfer_;
        }
        if (transfer) network_->cancel(transfer);
    }

    bool didReceiveHead(const TransferHead& head) override {
        outcome_.status = head.status;
        outcome_.fields = head.fields;
        return true;
    }

    bool didReceiveData(std::string_view bytes) override {
        const std::size_t room = maxReplyBytes - std::min(maxReplyBytes, outcome_.body.size());
        outcome_.body.append(bytes.substr(0, room));
        return bytes.size() <= room;
    }

    void didComplete(const TransferEnd& end) override {
        outcome_.finished = end.kind == TransferEnd::Kind::finished;
        outcome_.url = spec_.url;
        if (outcome_.finished && isRedirect(outcome_.status)) {
            if (auto next = redirectTarget(); next && hops_ < maxRedirects) {
                ++hops_;
                if (outcome_.status != 307 && outcome_.status != 308) {
                    spec_.method = "GET";
                    spec_.body = nullptr;
                    std::erase_if(spec_.headers,
                                  [](const auto& header) { return header.first == "Content-Type"; });
                }
                spec_.url = *next;
                outcome_ = {};
                startHop();
                return;
            }
            outcome_.finished = false; // a redirect that is not followed fails the request
        }
        Finish finish = std::move(finish_);
        if (finish) finish(std::move(outcome_));
    }

private:
    std::optional<std::string> redirectTarget() const {
        const auto location = field(outcome_.fields, "location");
        if (!location) return std::nullopt;
        std::string next = resolve(spec_.url, Text::trimmed(*location, Text::Whitespace::blanksAndTabs));
        if (!relay_.isAllowed(next)) return std::nullopt;
        return next;
    }

    void startHop() EXCLUDES(lock_) {
        {
            MutexLock guard(lock_);
            if (cancelled_) {
                transfer_ = 0;
            } else {
                transfer_ = network_->start(spec_, shared_from_this());
                return;
            }
        }
        Finish finish = std::move(finish_);
        if (finish) finish(Outcome{});
    }

    const std::shared_ptr<NetworkSession> network_;
    const SenseRelay relay_;
    // The worker's alone: one hop's callbacks never overlap the next hop's start.
    TransferSpec spec_;
    Outcome outcome_;
    int hops_ = 0;
    Finish finish_;
    Mutex lock_;
    bool cancelled_ GUARDED_BY(lock_) = false;
    std::uint64_t transfer_ GUARDED_BY(lock_) = 0;
};

SenseClient::SenseClient(Services services) : services_(std::move(services)) {
    const std::string key(deviceIDKey);
    const auto stored = services_.defaults.stringValue(key);
    if (stored && LibraryUUID::isValid(*stored)) {
        deviceID_ = *stored;
    } else {
        deviceID_ = LibraryUUID::make();
        (void)services_.defaults.set(key, JSONValue(deviceID_));
    }
}

SenseClient::~SenseClient() {
    *alive_ = false;
}

std::shared_ptr<SenseClient::Exchange> SenseClient::ask(const SenseState& state,
                                                        const SenseQuestionMap& questions, Completion done) {
    auto nothing = [&] {
        services_.main.async([done = std::move(done)] { done(std::nullopt); });
        return nullptr;
    };
    if (pausedUntil_ && *pausedUntil_ > services_.clock.now()) return nothing();
    const SenseRelay& relay = services_.relay;
    if (!relay.isAllowed(relay.endpoint())) return nothing();
    auto body = SenseRequest::body(deviceID_, std::string(VelmoInfo::version), state, questions);
    if (!body) return nothing();

    TransferSpec spec;
    spec.url = relay.endpoint();
    spec.method = "POST";
    spec.headers = {{"Content-Type", "application/json"}};
    spec.body = std::make_shared<const std::string>(std::move(*body));
    spec.idleTimeout = services_.timeout;
    spec.deadline = std::chrono::steady_clock::now() + services_.timeout;
    spec.acceptCompressed = false;
    spec.sendsDefaultAccept = false;
    spec.freshConnection = true;
    spec.connectTo = services_.connectTo;
    spec.certificateAuthorities = services_.certificateAuthorities;

    auto exchange = std::make_shared<Exchange>(
        services_.network, relay, std::move(spec),
        [this, alive = alive_, &main = services_.main, done = std::move(done)](Outcome outcome) mutable {
            main.async([this, alive, outcome = std::move(outcome), done = std::move(done)] {
                if (*alive)
                    finish(outcome, done);
                else
                    done(std::nullopt);
            });
        });
    exchange->begin();
    return exchange;
}

void SenseClient::cancel(const std::shared_ptr<Exchange>& exchange) {
    if (exchange) exchange->cancel();
}

void SenseClient::finish(const Outcome& outcome, const Completion& done) {
    if (!outcome.finished || !services_.relay.isAllowed(outcome.url)) return done(std::nullopt);
    if (outcome.status == 429) {
        const auto now = services_.clock.now();
        const auto retryAfter = field(outcome.fields, "retry-after");
        const double seconds = SenseRelay::pauseSeconds(
            retryAfter ? std::optional<std::string_view>(*retryAfter) : std::nullopt);
        pausedUntil_ = now + std::chrono::duration_cast<Time::SystemTime::duration>(
                                 std::chrono::duration<double>(seconds));
        constexpr std::string_view line = "센스: 사용량 제한(429) — 잠시 쉽니다";
        if (services_.log)
            services_.log(line, "sense");
        else
            VelmoLog::shared().write(line, "sense");
        return done(std::nullopt);
    }
    if (outcome.status != 200) return done(std::nullopt);
    auto answers = SenseAnswers::parse(outcome.body);
    if (!answers || answers->error) return done(std::nullopt);
    done(std::move(answers));
}

} // namespace velmo
