#include "JS/Engine/EffectChain.h"

namespace velmo {

void EffectChain::append(Operation operation) {
    auto done = std::make_shared<TaskCompletion>();
    std::shared_ptr<TaskCompletion> previous;
    {
        MutexLock guard(lock_);
        previous = std::move(tail_);
        tail_ = done;
    }
    // The predecessor finishes on whatever thread its work answered on; the next operation
    // always starts on the chain's queue.
    auto start = [queue = queue_, operation = std::move(operation), done]() mutable {
        queue->async([operation = std::move(operation), done] { operation([done] { done->finish(); }); });
    };
    if (previous)
        previous->whenFinished(std::move(start));
    else
        start();
}

std::shared_ptr<TaskCompletion> EffectChain::tail() const {
    MutexLock guard(lock_);
    return tail_;
}

} // namespace velmo
