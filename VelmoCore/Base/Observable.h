#pragma once

// A value that tells its observers when it changes. Models keep their observed state in these so
// that views redraw only what changed. A plain write notifies only when the new value differs
// from the old one; `setAlways` notifies whatever the value. Differs means: numbers unequal or
// either one not a number (so -0 and +0 are equal, and a NaN always counts as a change); optional
// values differ in presence, or both are present and their values differ; records and lists
// differ element by element (their `==` decides, which keeps the number rule for their fields).
//
// Observers subscribe with a callback and stay subscribed while the returned token lives. They are
// called after the value is stored, in the order they subscribed; an observer may write the value
// again or drop any token (its own included) while it is called. Not thread-safe: one thread owns
// a value and its observers (the models keep them on the main thread).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmo {

// The list of callbacks of one observed value.
class Signal {
    struct State {
        std::uint64_t nextId = 0;
        std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> observers;
    };

public:
    // Keeps one observer subscribed while it lives; destroying or resetting it unsubscribes.
    class Token {
    public:
        Token() = default;
        ~Token() { reset(); }
        Token(Token&& other) noexcept : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}
        Token& operator=(Token&& other) noexcept {
            if (this != &other) {
                reset();
                state_ = std::move(other.state_);
                id_ = std::exchange(other.id_, 0);
            }
            return *this;
        }
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        bool active() const { return id_ != 0 && !state_.expired(); }
        void reset() {
            if (auto state = state_.lock()) state->observers.erase(id_);
            state_.reset();
            id_ = 0;
        }

    private:
        friend class Signal;
        Token(std::weak_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
        std::weak_ptr<State> state_;
        std::uint64_t id_ = 0;
    };

    Signal() : state_(std::make_shared<State>()) {}
    // A copy has no observers of its own.
    Signal(const Signal&) : Signal() {}
    Signal& operator=(const Signal&) { return *this; }

    [[nodiscard]] Token subscribe(std::function<void()> callback) {
        const auto id = ++state_->nextId;
        state_->observers.emplace(id, std::make_shared<std::function<void()>>(std::move(callback)));
        return Token(state_, id);
    }

    // Calls every observer subscribed now; one dropped by an earlier callback is skipped.
    void notify() const {
        if (state_->observers.empty()) return;
        std::vector<std::uint64_t> ids;
        ids.reserve(state_->observers.size());
        for (const auto& [id, callback] : state_->observers)
            ids.push_back(id);
        const std::shared_ptr<State> keep = state_;
        for (const auto id : ids) {
            const auto found = keep->observers.find(id);
            if (found == keep->observers.end()) continue;
            const auto callback = found->second;
            (*callback)();
        }
    }

    std::size_t observerCount() const { return state_->observers.size(); }

private:
    std::shared_ptr<State> state_;
};

// True when writing `next` over `current` must notify. `!(a == b)` carries the number rule: a NaN
// compares unequal to everything, and -0 equals +0; optionals, lists and records compare the same
// way element by element.
template <typename T> bool observableDiffers(const T& current, const T& next) {
    return !(current == next);
}

template <typename T> class Observable {
public:
    Observable() = default;
    explicit Observable(T initial) : value_(std::move(initial)) {}

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    // Stores and notifies when the value differs; true when it did.
    bool set(T next) {
        if (!observableDiffers(value_, next)) return false;
        value_ = std::move(next);
        signal_.notify();
        return true;
    }

    // Stores and notifies even when the value is the same.
    void setAlways(T next) {
        value_ = std::move(next);
        signal_.notify();
    }

    // Changes the value in place through `change`, then notifies when it differs from before.
    template <typename F> bool modify(F&& change) {
        T next = value_;
        std::forward<F>(change)(next);
        return set(std::move(next));
    }

    [[nodiscard]] Signal::Token subscribe(std::function<void()> callback) {
        return signal_.subscribe(std::move(callback));
    }
    std::size_t observerCount() const { return signal_.observerCount(); }

private:
    T value_{};
    Signal signal_;
};

} // namespace velmo
