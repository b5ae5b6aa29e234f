/*
 * Counts what one run asks for against fixed limits and holds the stop tokens of its registered
 * processes. A token enters the map in registerProcess and leaves it when its operation finishes
 * or when the run is cancelled or ended, whichever comes first. The flag that refuses new
 * processes is set under the same lock that empties the map, so a token is either taken and
 * cancelled or never handed out.
 */
#include "JS/Engine/RunState.h"

#include "Locale/L10n.h"

#include <climits>
#include <vector>

namespace velmo {

void RunState::stopProcesses(bool cancelling) {
    std::vector<std::shared_ptr<ProcessCancellation>> taken;
    {
        MutexLock guard(lock_);
        if (cancelling)
            cancelled_ = true;
        else
            ended_ = true;
        for (auto& [identity, token] : processes_)
            taken.push_back(std::move(token));
        // The moved-from pointers left in the map are null. Once it is cleared, a second call
        // finds no token to cancel again.
        processes_.clear();
    }
    for (const auto& token : taken)
        token->cancel();
}

void RunState::cancel() {
    stopProcesses(true);
}

void RunState::markEnded() {
    stopProcesses(false);
}

std::variant<std::shared_ptr<ProcessCancellation>, std::string> RunState::registerProcess() {
    bool refusedAsOver = false;
    {
        MutexLock guard(lock_);
        if (cancelled_ || ended_) {
            refusedAsOver = true;
        } else {
            // Counts starts over the whole run: removeProcess does not lower it, so the 21st is
            // refused even when the first 20 have finished.
            ++processCount_;
            if (processCount_ <= maxProcesses) {
                auto token = std::make_shared<ProcessCancellation>();
                processes_.emplace(token.get(), token);
                return token;
            }
        }
    }
    // The texts are looked up outside the lock: a missing key writes to the log.
    if (refusedAsOver) return L10n::t("error.js.runCancelled");
    return L10n::f("error.js.tooManyProcesses", {std::int64_t{maxProcesses}});
}

void RunState::removeProcess(const std::shared_ptr<ProcessCancellation>& token) {
    MutexLock guard(lock_);
    // Does nothing when stopProcesses has already emptied the map.
    processes_.erase(token.get());
}

std::optional<std::string> RunState::countEffect() {
    bool refusedAsCancelled = false;
    {
        MutexLock guard(lock_);
        if (cancelled_) {
            refusedAsCancelled = true;
        } else {
            // Refused requests count too, so effects() can read 201 or more.
            ++effects_;
            if (effects_ <= maxEffects) return std::nullopt;
        }
    }
    if (refusedAsCancelled) return L10n::t("error.js.runCancelled");
    return L10n::f("error.js.tooManyEffects", {std::int64_t{maxEffects}});
}

std::optional<std::string> RunState::countKeys(std::int64_t steps, std::int64_t waitMilliseconds) {
    std::int64_t totalSteps = 0;
    std::int64_t totalWait = 0;
    {
        MutexLock guard(lock_);
        // Saturating: a run that asks for absurd amounts stays refused rather than wrapping round.
        if (__builtin_add_overflow(keySteps_, steps, &keySteps_)) keySteps_ = INT64_MAX;
        if (__builtin_add_overflow(keyWait_, waitMilliseconds, &keyWait_)) keyWait_ = INT64_MAX;
        totalSteps = keySteps_;
        totalWait = keyWait_;
    }
    // Reaching a limit exactly is allowed: 100 steps pass, 101 do not. When both limits are
    // passed, the text about steps is given.
    if (totalSteps > maxKeySteps) return L10n::f("error.js.tooManyKeySteps", {maxKeySteps});
    if (totalWait > maxKeyWaitMilliseconds)
        return L10n::f("error.js.keyWaitTooLong", {std::int64_t{maxKeyWaitMilliseconds / 1000}});
    return std::nullopt;
}

bool RunState::isCancelled() const {
    MutexLock guard(lock_);
    return cancelled_;
}

bool RunState::isOver(std::int64_t now) const {
    // A time equal to the deadline is already over. Without a deadline, only cancelling makes the
    // run over; markEnded has no effect here.
    return isCancelled() || (deadline_ && now >= *deadline_);
}

bool RunState::isEnded() const {
    MutexLock guard(lock_);
    return ended_;
}

int RunState::processCount() const {
    MutexLock guard(lock_);
    return processCount_;
}

int RunState::effects() const {
    MutexLock guard(lock_);
    return effects_;
}

} // namespace velmo
