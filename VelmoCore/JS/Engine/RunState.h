#pragma once

// One running JavaScript action: the record through which its child processes and effect requests
// are counted, refused once the run is over, and stopped when it is cancelled or finished.

#include "Base/Mutex.h"
#include "Run/ProcessRunner.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace velmo {

// Thread contract: any thread; every field is guarded by lock_, which is released before signals
// are sent.
class RunState {
public:
    static constexpr int maxProcesses = 20;
    static constexpr int maxEffects = 200;
    // Key steps of all key requests of a run, and milliseconds of their waits.
    static constexpr std::int64_t maxKeySteps = 100;
    static constexpr std::int64_t maxKeyWaitMilliseconds = 10000;

    // `deadline`: monotonic nanoseconds at which the run's time is up.
    explicit RunState(std::optional<std::int64_t> deadline = std::nullopt) : deadline_(deadline) {}
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // Marks the run cancelled and stops its processes; effects and processes are refused afterwards.
    void cancel() EXCLUDES(lock_);
    // Marks the run ended and stops its processes; processes are refused, effects still counted.
    void markEnded() EXCLUDES(lock_);

    // A new stop token for a process about to start, or the refusal text.
    std::variant<std::shared_ptr<ProcessCancellation>, std::string> registerProcess() EXCLUDES(lock_);
    // Forgets the token of a process whose operation has finished.
    void removeProcess(const std::shared_ptr<ProcessCancellation>& token) EXCLUDES(lock_);
    // Nothing when the effect may go ahead, else the refusal text.
    std::optional<std::string> countEffect() EXCLUDES(lock_);
    // Adds one key request's steps and waiting to the run's totals, which keep them even when the
    // request is refused: once past a limit, every later key request of the run is refused too.
    // Nothing when the keys may be pressed, else the refusal text.
    std::optional<std::string> countKeys(std::int64_t steps, std::int64_t waitMilliseconds) EXCLUDES(lock_);

    bool isCancelled() const EXCLUDES(lock_);
    // Cancelled, or its time is up at `now` (monotonic nanoseconds): nothing reaches it any more.
    bool isOver(std::int64_t now) const EXCLUDES(lock_);
    bool isEnded() const EXCLUDES(lock_);
    int processCount() const EXCLUDES(lock_);
    int effects() const EXCLUDES(lock_);
    std::optional<std::int64_t> deadline() const { return deadline_; }

private:
    void stopProcesses(bool cancelling) EXCLUDES(lock_);

    mutable Mutex lock_;
    bool cancelled_ GUARDED_BY(lock_) = false;
    int processCount_ GUARDED_BY(lock_) = 0;
    bool ended_ GUARDED_BY(lock_) = false;
    std::map<const ProcessCancellation*, std::shared_ptr<ProcessCancellation>> processes_ GUARDED_BY(lock_);
    int effects_ GUARDED_BY(lock_) = 0;
    std::int64_t keySteps_ GUARDED_BY(lock_) = 0;
    std::int64_t keyWait_ GUARDED_BY(lock_) = 0;
    const std::optional<std::int64_t> deadline_;
};

} // namespace velmo
