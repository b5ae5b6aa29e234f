#include "JS/Engine/EngineHost.h"

#include "Base/Text.h"
#include "Base/VelmoLog.h"

#include <JavaScriptCore/JavaScript.h>
#include <algorithm>
#include <thread>
#include <utility>

namespace velmo {

namespace {

// The deadlines of asynchronous calls of every host are watched on this one queue, so that a
// caller is answered in time however stuck its host's queue is.
std::shared_ptr<TaskQueue> sharedTimeoutQueue() {
    static const std::shared_ptr<TaskQueue> queue = std::make_shared<SerialQueue>();
    return queue;
}

// Effect requests of every host start here, one at a time per host; an operation only hands its
// effects to the bridge, which answers later.
std::shared_ptr<TaskQueue> sharedEffectQueue() {
    static const std::shared_ptr<TaskQueue> queue = std::make_shared<SerialQueue>();
    return queue;
}

// Queues of released hosts wait here for the next host. Reusing a queue's thread spares a new
// host the engine's set-up of a fresh thread (its allocator caches and thread records), which
// costs more than building the context itself; hosts are released and made again in numbers
// whenever the extensions are reloaded.
class IdleHostQueues {
public:
    static IdleHostQueues& shared() {
        static IdleHostQueues pool;
        return pool;
    }
    std::shared_ptr<TaskQueue> take() EXCLUDES(lock_) {
        MutexLock guard(lock_);
        if (idle_.empty()) return std::make_shared<SerialQueue>();
        auto queue = std::move(idle_.back());
        idle_.pop_back();
        return queue;
    }
    // Keeps the queue for a later host; gives it back when enough are waiting already.
    std::shared_ptr<TaskQueue> keep(std::shared_ptr<TaskQueue> queue) EXCLUDES(lock_) {
        MutexLock guard(lock_);
        if (idle_.size() >= maxIdle) return queue;
        idle_.push_back(std::move(queue));
        return nullptr;
    }

private:
    static constexpr std::size_t maxIdle = 4;
    Mutex lock_;
    std::vector<std::shared_ptr<TaskQueue>> idle_ GUARDED_BY(lock_);
};

std::set<std::string> lowercasedNames(const std::vector<std::string>& names) {
    std::set<std::string> lowered;
    for (const auto& name : names)
        lowered.insert(Text::lowercased(name));
    return lowered;
}

// Seconds as a wait that neither overflows nor goes negative.
std::chrono::nanoseconds boundedWait(double seconds) {
    constexpr double longest = 1e9; // about 31 years
    if (!(seconds > 0)) return std::chrono::nanoseconds(0);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::min(seconds, longest)));
}

} // namespace

std::string JSHostError::description() const {
    switch (kind) {
    case Kind::exception:
        return message;
    case Kind::timedOut:
        return "timedOut";
    case Kind::unusable:
        return "unusable";
    case Kind::setup:
        return setupError ? setupError->description() : std::string();
    }
    return {};
}

std::shared_ptr<EngineHost> EngineHost::make(const std::filesystem::path& directory, std::string identifier,
                                             const std::vector<std::string>& entitlements,
                                             NativeInstaller installNatives, EngineMachinery machinery) {
    return std::shared_ptr<EngineHost>(
        new EngineHost(directory, std::move(identifier), entitlements, installNatives, std::move(machinery)));
}

EngineHost::EngineHost(const std::filesystem::path& directory, std::string identifier,
                       const std::vector<std::string>& entitlements, NativeInstaller installNatives,
                       EngineMachinery machinery)
    : directory_(directory.lexically_normal()), identifier_(std::move(identifier)),
      entitlements_(lowercasedNames(entitlements)), installNatives_(installNatives),
      ownsQueue_(!machinery.queue),
      queue_(machinery.queue ? std::move(machinery.queue) : IdleHostQueues::shared().take()),
      clock_(machinery.clock ? *machinery.clock : Time::systemClock()),
      settings_([source = identifier_](const std::string& text) { VelmoLog::shared().write(text, source); }),
      timers_(*queue_, engine_,
              [this](std::uint64_t generation, double timerNumber) { fireTimer(generation, timerNumber); }),
      natives_{*this, *queue_, clock_, engine_, timers_, network_, desktop_},
      asyncCalls_(*this, *queue_, machinery.timeoutQueue ? machinery.timeoutQueue : sharedTimeoutQueue(),
                  clock_, health_),
      effects_(machinery.effectQueue ? std::move(machinery.effectQueue) : sharedEffectQueue(),
               machinery.timeoutQueue ? std::move(machinery.timeoutQueue) : sharedTimeoutQueue()) {}

EngineHost::~EngineHost() {
    if (!ownsQueue_) {
        engine_.drop();
        return;
    }
    // The engine goes on the thread that ran it; the queue then serves the next host.
    const bool onQueue = queue_->isCurrent();
    if (onQueue)
        engine_.drop();
    else if (engine_.context())
        queue_->async([engine = engine_.take()] { EngineContext::release(engine); });
    auto unused = IdleHostQueues::shared().keep(std::move(queue_));
    // A queue cannot wait for its own thread to stop, so another thread lets it finish.
    if (unused && onQueue) std::thread([queue = std::move(unused)]() mutable { queue.reset(); }).detach();
}

EngineHost::KeptCallbacks::KeptCallbacks(EngineHost& host, JSContextRef context,
                                         std::array<JSObjectRef, 2> kept)
    : generation(host.engine_.generation()), discardCount(host.discardCount()), run(host.currentRun_),
      callbacks(kept) {
    for (JSObjectRef callback : callbacks)
        if (callback) JSValueProtect(context, callback);
}

bool EngineHost::KeptCallbacks::isDeliverable(const EngineHost& host) const {
    return host.engine_.context() && host.discardCount() == discardCount &&
           host.engine_.generation() == generation && !(run && run->isOver(host.clock_.monotonicNow()));
}

void EngineHost::KeptCallbacks::release(const EngineHost& host) const {
    JSGlobalContextRef context = host.engine_.context();
    if (!context || host.discardCount() != discardCount) return;
    for (JSObjectRef callback : callbacks)
        if (callback) JSValueUnprotect(context, callback);
}

void EngineHost::retire() {
    health_.retire();
    queue_->async([weak = weak_from_this()] {
        if (auto host = weak.lock()) host->reset(true);
    });
}

Expected<JSContextRef, JSHostError> EngineHost::ensureContext() {
    if (JSGlobalContextRef context = engine_.context()) return static_cast<JSContextRef>(context);
    if (health_.isRetired()) return unexpected(JSHostError::unusable());
    return engine_.ensure(identifier_, natives_, installNatives_);
}

void EngineHost::reset(bool discardContext) {
    engine_.advanceGeneration();
    network_.reset(engine_.context());
    if (!discardContext) {
        timers_.clear();
        return;
    }
    if (currentRun_) currentRun_->cancel();
    health_.noteDiscard();
    engine_.drop();
    for (const auto& settle : asyncCalls_.takeAll())
        settle->continuation.resume(JSCallResult::timedOut());
}

Expected<void, JSHostError> EngineHost::syncCallErased(std::optional<double> limit,
                                                       std::function<void(JSContextRef)> body) {
    if (queue_->isCurrent()) {
        auto context = ensureContext();
        if (!context) return unexpected(context.error());
        body(*context);
        return {};
    }
    if (!health_.isUsable()) return unexpected(JSHostError::unusable());

    // One call from another thread; shared with the runner, which may outlive the wait.
    struct SyncCall {
        Mutex lock;
        Semaphore done;
        bool started GUARDED_BY(lock) = false;
        bool abandoned GUARDED_BY(lock) = false;
        std::optional<Expected<void, JSHostError>> result GUARDED_BY(lock);
    };
    auto call = std::make_shared<SyncCall>();
    const double seconds = limit ? *limit : settings_.limits().load;
    const auto deadline =
        std::chrono::steady_clock::now() + boundedWait(seconds) + settings_.wallClockMargin();
    queue_->async([weak = weak_from_this(), call, body = std::move(body)] {
        {
            MutexLock guard(call->lock);
            if (call->abandoned) return;
            call->started = true;
        }
        Expected<void, JSHostError> result = unexpected(JSHostError::unusable());
        if (auto host = weak.lock()) {
            auto context = host->ensureContext();
            if (context) {
                body(*context);
                result = Expected<void, JSHostError>();
            } else {
                result = unexpected(context.error());
            }
        }
        {
            MutexLock guard(call->lock);
            call->result = std::move(result);
        }
        call->done.signal();
    });

    const bool signalled = call->done.waitUntil(deadline);
    bool started = false;
    {
        MutexLock guard(call->lock);
        // A result that came in between the deadline and the lock still counts.
        if (signalled || call->result) return std::move(*call->result);
        call->abandoned = true;
        started = call->started;
    }
    auto flag = std::make_shared<EngineHealth::CleanupFlag>();
    queue_->async([weak = weak_from_this(), flag, started] {
        if (auto host = weak.lock()) host->cleanUpSyncCall(flag, started);
    });
    if (started) health_.poisonUnlessCleaned(*flag);
    return unexpected(JSHostError::timedOut());
}

void EngineHost::cleanUpSyncCall(const std::shared_ptr<EngineHealth::CleanupFlag>& flag, bool started) {
    health_.markCleaned(*flag);
    // The abandoned body has returned by now; whatever it left in the context is not trusted.
    if (started) reset(true);
}

void EngineHost::finishRun(std::shared_ptr<RunState> run) {
    run->markEnded();
    queue_->async([weak = weak_from_this(), run] {
        auto host = weak.lock();
        if (!host || host->currentRun_ != run) return;
        host->currentRun_.reset();
        host->effects_.end();
        // Reads of the durador object's input answer the empty input from now on.
        if (host->engine_.context()) host->engine_.callRegistry("end");
        if (host->phase_ == EnginePhase::action) host->phase_ = EnginePhase::load;
        host->reset(false);
    });
}

} // namespace velmo
