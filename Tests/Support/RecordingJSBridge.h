#pragma once

// A bridge for tests of JavaScript action runs: records every call it gets, in order, instead of
// acting. It answers at once with the answers a test set, or holds every answer until the test
// releases it, to play a slow application.
//
// Thread contract: any thread; every field is guarded by lock_, and answers run without it.

#include "Base/Mutex.h"
#include "Extension/JSBridge.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace velmo {

class RecordingJSBridge : public JSBridge {
public:
    struct Call {
        enum class Kind { deliver, service, reveal };
        Kind kind = Kind::deliver;
        std::vector<AfterEffect> effects; // deliver
        std::string name;                 // service
        std::string text;                 // service
        std::string path;                 // reveal
        std::function<bool()> shouldStop; // deliver: the run's stop test, to ask later
    };

    void deliver(std::vector<AfterEffect> effects, std::function<bool()> shouldStop,
                 std::function<void(bool)> done) override {
        Call call{Call::Kind::deliver, std::move(effects), {}, {}, {}, std::move(shouldStop)};
        bool answer = true;
        {
            MutexLock guard(lock_);
            answer = deliverAnswer_;
        }
        record(std::move(call), [done = std::move(done), answer] { done(answer); });
    }

    void performService(std::string name, std::string text, std::function<void(bool)> done) override {
        bool answer = true;
        {
            MutexLock guard(lock_);
            answer = serviceAnswer_;
        }
        record({Call::Kind::service, {}, std::move(name), std::move(text), {}, nullptr},
               [done = std::move(done), answer] { done(answer); });
    }

    void revealFile(std::string path, std::function<void()> done) override {
        record({Call::Kind::reveal, {}, {}, {}, std::move(path), nullptr}, std::move(done));
    }

    void setDeliverAnswer(bool answer) EXCLUDES(lock_) {
        MutexLock guard(lock_);
        deliverAnswer_ = answer;
    }
    void setServiceAnswer(bool answer) EXCLUDES(lock_) {
        MutexLock guard(lock_);
        serviceAnswer_ = answer;
    }
    // While holding, answers wait for `releaseHeld`.
    void setHolding(bool holding) EXCLUDES(lock_) {
        MutexLock guard(lock_);
        holding_ = holding;
    }
    // Gives the held answers, oldest first; how many there were.
    std::size_t releaseHeld() EXCLUDES(lock_) {
        std::deque<std::function<void()>> held;
        {
            MutexLock guard(lock_);
            held.swap(held_);
        }
        for (auto& answer : held)
            answer();
        return held.size();
    }

    std::vector<Call> calls() const EXCLUDES(lock_) {
        MutexLock guard(lock_);
        return calls_;
    }
    // The effects of every delivery, in order.
    std::vector<AfterEffect> delivered() const EXCLUDES(lock_) {
        std::vector<AfterEffect> all;
        for (const Call& call : calls())
            all.insert(all.end(), call.effects.begin(), call.effects.end());
        return all;
    }

private:
    void record(Call call, std::function<void()> answer) EXCLUDES(lock_) {
        {
            MutexLock guard(lock_);
            calls_.push_back(std::move(call));
            if (holding_) {
                held_.push_back(std::move(answer));
                return;
            }
        }
        answer();
    }

    mutable Mutex lock_;
    std::vector<Call> calls_ GUARDED_BY(lock_);
    std::deque<std::function<void()>> held_ GUARDED_BY(lock_);
    bool deliverAnswer_ GUARDED_BY(lock_) = true;
    bool serviceAnswer_ GUARDED_BY(lock_) = true;
    bool holding_ GUARDED_BY(lock_) = false;
};

} // namespace velmo
