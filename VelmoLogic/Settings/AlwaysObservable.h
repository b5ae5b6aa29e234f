#pragma once

// An observed value whose every write notifies, for values that have no equality of their own
// (lists of loaded extensions, actions) or whose writers want a redraw even for an equal value (a
// drag in progress). Same shape as `Observable`, so views read and subscribe to both alike.
//
// Thread contract: not thread-safe; one thread owns the value and its observers.

#include "Base/Observable.h"

#include <functional>
#include <utility>

namespace velmo {

template <typename T> class AlwaysObservable {
public:
    AlwaysObservable() = default;
    explicit AlwaysObservable(T initial) : value_(std::move(initial)) {}

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    void set(T next) {
        value_ = std::move(next);
        signal_.notify();
    }
    template <typename F> void modify(F&& change) {
        std::forward<F>(change)(value_);
        signal_.notify();
    }

    [[nodiscard]] Signal::Token subscribe(std::function<void()> callback) {
        return signal_.subscribe(std::move(callback));
    }

private:
    T value_{};
    Signal signal_;
};

} // namespace velmo
