#pragma once

// The effect requests of one host, carried out strictly one after another in the order they were
// asked for, across all of the host's runs: each operation starts once the one before it has
// finished, on the chain's queue. The chain is never emptied; its tail is what a finishing run
// waits for.
//
// Thread contract: any thread; tail_ is guarded by lock_, and operations start without it.

#include "Base/Mutex.h"
#include "Base/Queue.h"

#include <functional>
#include <memory>

namespace velmo {

class EffectChain {
public:
    // Does its work and calls `finished` exactly once when done, on any thread. The next
    // operation waits for that call.
    using Operation = std::function<void(std::function<void()> finished)>;

    explicit EffectChain(std::shared_ptr<TaskQueue> queue) : queue_(std::move(queue)) {}
    EffectChain(const EffectChain&) = delete;
    EffectChain& operator=(const EffectChain&) = delete;

    void append(Operation operation) EXCLUDES(lock_);
    // The end of the operation appended last; none before the first.
    std::shared_ptr<TaskCompletion> tail() const EXCLUDES(lock_);

private:
    const std::shared_ptr<TaskQueue> queue_;
    mutable Mutex lock_;
    std::shared_ptr<TaskCompletion> tail_ GUARDED_BY(lock_);
};

} // namespace velmo
