/*
 * Runs HTTP transfers on one background thread. Callers only append start and cancel commands to a
 * locked queue and wake that thread, whose loop takes the commands, lets libcurl move data, ends
 * what has finished or run out of time, and then sleeps until the next event or limit. While data
 * moves, the callbacks pass head and body to the transfer's delegate and note the time of the last
 * activity, from which the idle limit is measured. A running transfer leaves through one function,
 * which detaches its handle before the delegate hears of the end.
 */
#include "Base/HTTP.h"

#include "Base/Mutex.h"
#include "Base/Queue.h"
#include "Base/Text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace velmo {

using SteadyClock = std::chrono::steady_clock;

// One running transfer with the module's handle of it; worker thread only.
struct SessionTransfer {
    std::uint64_t id = 0;
    VelmoHTTPTransfer* handle = nullptr;
    // Shares ownership of the bytes that options.body points at in begin, so they last until end
    // has removed the handle.
    std::shared_ptr<const std::string> body;
    std::shared_ptr<TransferDelegate> delegate;
    std::chrono::nanoseconds idleTimeout{0};
    SteadyClock::time_point deadline;
    SteadyClock::time_point lastActivity;
    std::int64_t lastUploaded = 0;
    // The head being read and whether the delegate has had it.
    TransferHead head;
    std::size_t headBytes = 0;
    bool headDelivered = false;
    // The delegate or a bound on the head stopped the transfer.
    bool refused = false;
};

namespace {

std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> announcedLength(const TransferHead& head) {
    for (const auto& [name, value] : head.fields) {
        if (Text::asciiLowercased(name) != "content-length") continue;
        std::int64_t length = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        // The whole value must be one number that fits: "42" gives 42, while "42, 42" stops at the
        // comma, "-1" is negative and an oversized number reports an error. Such a field is passed
        // over, and a later one may still count.
        if (error == std::errc() && end == value.data() + value.size() && length >= 0) return length;
    }
    return std::nullopt;
}

// The module's callbacks, each with its transfer: 0 stops the transfer.
int onHeadLine(void* context, long status, const char* data, std::size_t length) {
    auto* transfer = static_cast<SessionTransfer*>(context);
    const std::string_view line(data, length);
    transfer->lastActivity = SteadyClock::now();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new head begins (after an interim 1xx one).
        transfer->head = TransferHead();
        transfer->headBytes = 0;
        return 1;
    }
    transfer->headBytes += length;
    if (transfer->headBytes > NetworkSession::maxHeadBytes) {
        // Set before returning 0 so that finishDone can report the end as refused; without it the
        // stop would look like a transport failure.
        transfer->refused = true;
        return 0;
    }
    if (trimmedBlanks(line).empty()) {
        // An interim head is not passed on; the next status line clears its fields. Once the head
        // has been delivered, a further blank line, such as one that closes trailer fields, must
        // not deliver it again.
        if (status < 200 || transfer->headDelivered) return 1;
        transfer->head.status = status;
        transfer->head.contentLength = announcedLength(transfer->head);
        transfer->headDelivered = true;
        if (!transfer->delegate->didReceiveHead(transfer->head)) {
            transfer->refused = true;
            return 0;
        }
        return 1;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !transfer->head.fields.empty()) {
        // A folded line continues the previous field.
        auto& value = transfer->head.fields.back().second;
        value += ' ';
        value += trimmedBlanks(line);
        return 1;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return 1;
    // Checked before the append, so field 500 is kept and field 501 stops the transfer.
    if (transfer->head.fields.size() >= NetworkSession::maxHeadFields) {
        transfer->refused = true;
        return 0;
    }
    transfer->head.fields.emplace_back(std::string(trimmedBlanks(line.substr(0, colon))),
                                       std::string(trimmedBlanks(line.substr(colon + 1))));
    return 1;
}

int onBodyBytes(void* context, const char* data, std::size_t length) {
    auto* transfer = static_cast<SessionTransfer*>(context);
    transfer->lastActivity = SteadyClock::now();
    if (!transfer->delegate->didReceiveData(std::string_view(data, length))) {
        transfer->refused = true;
        return 0;
    }
    return 1;
}

void onSent(void* context, std::int64_t uploaded) {
    auto* transfer = static_cast<SessionTransfer*>(context);
    // The count is a running total. A call that repeats the last total is no activity; counting it
    // would keep pushing back the idle limit of a stalled upload.
    if (uploaded != transfer->lastUploaded) {
        transfer->lastUploaded = uploaded;
        transfer->lastActivity = SteadyClock::now();
    }
}

} // namespace

// Thread contract: `start`, `cancel` and `stop` from any thread; everything else on the worker
// thread. lock_ guards what the two sides share.
class NetworkSession::Worker {
public:
    // Both ways of failing leave multi_ null and a reason in unavailable_. The rest of the class
    // relies on that pairing before it touches the module's functions.
    explicit Worker(Expected<HTTPEngine, HTTPEngineError> engine) : engine_(std::move(engine)) {
        if (!engine_) {
            unavailable_ = engine_.error().message;
            return;
        }
        multi_ = engine_->functions().openMulti(maxConnectionsPerHost);
        if (!multi_) unavailable_ = "libcurl could not start";
    }
    ~Worker() {
        if (multi_) engine_->functions().closeMulti(multi_);
    }

    std::uint64_t start(TransferSpec spec, std::shared_ptr<TransferDelegate> delegate) EXCLUDES(lock_);
    void cancel(std::uint64_t transfer) EXCLUDES(lock_);
    void stop() EXCLUDES(lock_);
    void run() EXCLUDES(lock_);

    // Signalled once the worker thread has left `run`.
    Semaphore finished;
    std::thread::id thread;

private:
    struct Command {
        std::uint64_t id = 0;
        std::optional<TransferSpec> spec; // none: cancel
        std::shared_ptr<TransferDelegate> delegate;
    };

    void wake() EXCLUDES(lock_);
    void begin(Command command);
    void end(std::uint64_t id, TransferEnd how);
    void finishDone();
    void enforceLimits();
    int waitMilliseconds();

    const Expected<HTTPEngine, HTTPEngineError> engine_;
    // Both set once, before the worker thread starts: libcurl's multi, or why there is none (the
    // module could not be loaded), which then is every transfer's end.
    VelmoHTTPMulti* multi_ = nullptr;
    std::optional<std::string> unavailable_;
    std::map<std::uint64_t, std::unique_ptr<SessionTransfer>> transfers_;

    Mutex lock_;
    // Wakes a worker without a multi, which has nothing but commands to wait for.
    ConditionVariable commandsCame_;
    std::uint64_t nextID_ GUARDED_BY(lock_) = 0;
    std::vector<Command> commands_ GUARDED_BY(lock_);
    bool stopping_ GUARDED_BY(lock_) = false;
};

NetworkSession::NetworkSession() = default;

NetworkSession::NetworkSession(Expected<HTTPEngine, HTTPEngineError> engine) : engine_(std::move(engine)) {}

NetworkSession::~NetworkSession() {
    if (!worker_) return;
    worker_->stop();
    // The signal comes only after run returns, so waiting for it on the worker thread, inside a
    // delegate call that run is making, would never end.
    if (std::this_thread::get_id() != worker_->thread) worker_->finished.wait();
}

const std::shared_ptr<NetworkSession::Worker>& NetworkSession::worker() {
    std::call_once(workerMade_, [this] {
        // Tests whether an engine was given, not whether it loaded: a given engine that failed is
        // used too, and its error becomes the end of every transfer.
        worker_ = std::make_shared<Worker>(engine_ ? *engine_ : HTTPEngine::shared());
        // The thread owns the worker too, so a session ended on the worker thread leaves it intact.
        std::thread thread([worker = worker_] {
            worker->run();
            worker->finished.signal();
        });
        // Set before call_once returns and so before the first command is queued; a delegate that
        // drops the session on the worker thread therefore finds the id in place.
        worker_->thread = thread.get_id();
        thread.detach();
    });
    return worker_;
}

std::shared_ptr<NetworkSession> NetworkSession::shared() {
    // Kept for the life of the process: hosts of every extension share its connections.
    static const auto session = std::make_shared<NetworkSession>();
    return session;
}

std::uint64_t NetworkSession::start(TransferSpec spec, std::shared_ptr<TransferDelegate> delegate) {
    return worker()->start(std::move(spec), std::move(delegate));
}

void NetworkSession::cancel(std::uint64_t transfer) {
    worker()->cancel(transfer);
}

// With a multi the worker sleeps in poll, otherwise on commandsCame_, so each case needs its own
// signal. Call it without holding lock_, which the second way takes itself.
void NetworkSession::Worker::wake() {
    if (multi_) {
        engine_->functions().wakeup(multi_);
        return;
    }
    MutexLock guard(lock_);
    commandsCame_.notifyAll();
}

void NetworkSession::Worker::stop() {
    {
        MutexLock guard(lock_);
        stopping_ = true;
    }
    wake();
}

std::uint64_t NetworkSession::Worker::start(TransferSpec spec, std::shared_ptr<TransferDelegate> delegate) {
    std::uint64_t id = 0;
    {
        MutexLock guard(lock_);
        id = ++nextID_;
        commands_.push_back({id, std::move(spec), std::move(delegate)});
    }
    wake();
    return id;
}

void NetworkSession::Worker::cancel(std::uint64_t transfer) {
    {
        MutexLock guard(lock_);
        // Only queued: the transfer may still deliver data until the worker gets to this. As it
        // stands behind the start in the queue, it finds the transfer either running or already
        // ended.
        commands_.push_back({transfer, std::nullopt, nullptr});
    }
    wake();
}

void NetworkSession::Worker::run() {
    for (;;) {
        std::vector<Command> commands;
        {
            MutexLock guard(lock_);
            // With a multi this does not wait at all; the sleeping is then done in poll below,
            // where network activity can end it as well.
            while (!multi_ && !stopping_ && commands_.empty())
                commandsCame_.wait(lock_);
            if (stopping_) break;
            commands.swap(commands_);
        }
        // lock_ is released by now, because begin and end call delegates, and a delegate may call
        // start or cancel, which take it.
        for (auto& command : commands) {
            if (command.spec)
                begin(std::move(command));
            else
                end(command.id, {TransferEnd::Kind::cancelled, {}});
        }
        if (!multi_) continue;
        // Finished transfers are taken out before the limits are checked, so one that completes
        // just as its time runs out still ends as finished, and bytes that have just arrived count
        // as activity.
        finishDone();
        enforceLimits();
        engine_->functions().poll(multi_, waitMilliseconds());
    }
    // Transfers never started are dropped with their commands; the running ones end here.
    while (!transfers_.empty())
        end(transfers_.begin()->first, {TransferEnd::Kind::cancelled, {}});
}

void NetworkSession::Worker::begin(Command command) {
    if (unavailable_) {
        command.delegate->didComplete({TransferEnd::Kind::failed, *unavailable_});
        return;
    }
    // On the heap because its address becomes the callbacks' context and must stay the same when
    // ownership moves into transfers_.
    auto transfer = std::make_unique<SessionTransfer>();
    TransferSpec& spec = *command.spec;
    transfer->id = command.id;
    transfer->delegate = std::move(command.delegate);
    transfer->body = spec.body;
    transfer->idleTimeout = spec.idleTimeout;
    transfer->deadline = spec.deadline;
    transfer->lastActivity = SteadyClock::now();

    std::vector<VelmoHTTPField> fields;
    fields.reserve(spec.headers.size());
    for (const auto& [name, value] : spec.headers)
        fields.push_back({name.c_str(), value.c_str()});
    std::vector<const char*> connectTo;
    connectTo.reserve(spec.connectTo.size());
    for (const auto& rule : spec.connectTo)
        connectTo.push_back(rule.c_str());
    // Its pointers lead into spec and the local vectors, which last only until this function
    // returns; of what they point at, the transfer keeps only the body longer.
    VelmoHTTPTransferOptions options{};
    options.url = spec.url.c_str();
    options.method = spec.method.c_str();
    options.fields = fields.data();
    options.fieldCount = fields.size();
    if (spec.body) {
        options.body = spec.body->data();
        options.bodyLength = spec.body->size();
    }
    options.connectTo = connectTo.data();
    options.connectToCount = connectTo.size();
    options.certificateAuthorities =
        spec.certificateAuthorities ? spec.certificateAuthorities->c_str() : nullptr;
    options.acceptCompressed = spec.acceptCompressed ? 1 : 0;
    options.sendsDefaultAccept = spec.sendsDefaultAccept ? 1 : 0;
    options.freshConnection = spec.freshConnection ? 1 : 0;
    options.context = transfer.get();
    options.headLine = onHeadLine;
    options.bodyBytes = onBodyBytes;
    options.sent = onSent;
    transfer->handle = engine_->functions().add(multi_, &options);
    if (!transfer->handle) {
        transfer->delegate->didComplete({TransferEnd::Kind::failed, "Out of memory"});
        return;
    }
    transfers_.emplace(transfer->id, std::move(transfer));
}

void NetworkSession::Worker::end(std::uint64_t id, TransferEnd how) {
    auto found = transfers_.find(id);
    // Already ended or never begun: a late cancel does nothing, so didComplete is not called a
    // second time.
    if (found == transfers_.end()) return;
    // The order from here on matters. The entry goes first, the handle is removed while the
    // transfer and the body it uses still exist, and the delegate is called last, through a local
    // reference, since it may drop the session.
    std::unique_ptr<SessionTransfer> transfer = std::move(found->second);
    transfers_.erase(found);
    engine_->functions().remove(multi_, transfer->handle);
    auto delegate = std::move(transfer->delegate);
    transfer.reset();
    delegate->didComplete(how);
}

void NetworkSession::Worker::finishDone() {
    // Collected first: ending a transfer removes it from the multi that reports them.
    std::vector<std::pair<std::uint64_t, TransferEnd>> ended;
    engine_->functions().perform(
        multi_,
        [](void* sink, void* context, const char* failure) {
            auto& list = *static_cast<std::vector<std::pair<std::uint64_t, TransferEnd>>*>(sink);
            const auto* transfer = static_cast<const SessionTransfer*>(context);
            if (!failure)
                list.emplace_back(transfer->id, TransferEnd{TransferEnd::Kind::finished, {}});
            else if (transfer->refused)
                list.emplace_back(transfer->id, TransferEnd{TransferEnd::Kind::refused, {}});
            else
                list.emplace_back(transfer->id, TransferEnd{TransferEnd::Kind::failed, failure});
        },
        &ended);
    for (auto& [id, how] : ended)
        end(id, std::move(how));
}

void NetworkSession::Worker::enforceLimits() {
    const auto now = SteadyClock::now();
    // Ending a transfer erases it from transfers_, which would break the loop over that map, so
    // the late ones are listed first. When both limits have passed, the deadline is the one
    // reported.
    std::vector<std::pair<std::uint64_t, TransferEnd::Kind>> late;
    for (const auto& [id, transfer] : transfers_) {
        if (now >= transfer->deadline)
            late.emplace_back(id, TransferEnd::Kind::deadline);
        else if (now - transfer->lastActivity >= transfer->idleTimeout)
            late.emplace_back(id, TransferEnd::Kind::idleTimeout);
    }
    for (const auto& [id, kind] : late)
        end(id, {kind, {}});
}

int NetworkSession::Worker::waitMilliseconds() {
    const long curlWait = engine_->functions().timeout(multi_);
    // Idle, the thread sleeps until a command wakes it: nothing runs while no transfer does.
    if (curlWait < 0 && transfers_.empty()) return std::numeric_limits<int>::max();
    auto wait = std::chrono::milliseconds(curlWait < 0 ? 1000 : curlWait);
    const auto now = SteadyClock::now();
    for (const auto& [id, transfer] : transfers_) {
        const auto next = std::min(transfer->deadline, transfer->lastActivity + transfer->idleTimeout);
        // Rounded up: a limit 250.4 ms away gives 251, where 250 would wake the thread just before
        // it and make it spin with waits of 0. If libcurl names no time of its own, the starting
        // 1000 then becomes 251.
        const auto until = std::chrono::ceil<std::chrono::milliseconds>(next - now);
        wait = std::min(wait, std::max(until, std::chrono::milliseconds(0)));
    }
    return static_cast<int>(std::min<std::int64_t>(wait.count(), 1000));
}

} // namespace velmo
