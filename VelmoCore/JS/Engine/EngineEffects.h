#pragma once

// The way out of a host's runs: the bridge and the input of the run in progress, and the chain on
// which the effect requests of every run are carried out one after another, so that a run's answer
// can wait until what it asked for was delivered.
//
// Thread contract: `begin`, `end` and the readers of the run's bridge and input on the host queue
// only; `append` and `drain` from any thread (the chain has its own lock).

#include "Base/Queue.h"
#include "Extension/JSBridge.h"
#include "Extension/JSInvocation.h"
#include "JS/Engine/EffectChain.h"

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class EngineEffects {
public:
    // Requests are carried out on `chainQueue`; `drain` watches its time on `timeoutQueue`.
    EngineEffects(std::shared_ptr<TaskQueue> chainQueue, std::shared_ptr<TaskQueue> timeoutQueue)
        : chain_(std::move(chainQueue)), timeoutQueue_(std::move(timeoutQueue)) {}

    // A run starts with `bridge` as the way out for its effects and `invocation` as its input.
    void begin(std::shared_ptr<JSBridge> bridge, JSInvocation invocation);
    // The run is over: no bridge and no input until the next one.
    void end();
    const std::shared_ptr<JSBridge>& bridge() const { return bridge_; }
    // Whether the input of the run in progress allows pasting; false between runs.
    bool canPaste() const { return invocation_ && invocation_->canPaste; }

    // Carries out `operation` after every one appended before it.
    void append(EffectChain::Operation operation) { chain_.append(std::move(operation)); }
    // Calls `then` once every effect appended when it was called has been delivered, or once
    // `seconds` have passed, whichever comes first; on any thread, exactly once.
    void drain(double seconds, std::function<void()> then);

private:
    EffectChain chain_;
    const std::shared_ptr<TaskQueue> timeoutQueue_;
    std::shared_ptr<JSBridge> bridge_;
    std::optional<JSInvocation> invocation_;
};

} // namespace velmo
