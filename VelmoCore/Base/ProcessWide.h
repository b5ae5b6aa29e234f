#pragma once

// A value the whole process shares, such as the sink of diagnostics or the injected environment,
// that tests (or the application, once at start) put their own in place of for a while. The value
// changes only through a ProcessWideOverride, which puts back the value it replaced when it ends,
// so nothing a test installs outlives the test.
//
// Safe from any thread: the value is guarded by a lock, and `get` hands out a copy, so that callers
// use it (call a sink, look in a map) outside the lock. Overrides end in the reverse order they
// began, as scoped objects do; each then restores exactly what was there before it, so nested
// overrides unwind in order.
//
// Keep each one as a function-local static behind an accessor, so that it exists on first use
// whatever the order in which the program's statics are made.

#include "Base/Mutex.h"

#include <type_traits>
#include <utility>

namespace velmo {

template <typename T> class ProcessWideOverride;

template <typename T> class ProcessWide {
public:
    explicit ProcessWide(T initial = T()) : value_(std::move(initial)) {}
    ProcessWide(const ProcessWide&) = delete;
    ProcessWide& operator=(const ProcessWide&) = delete;

    // A copy of the current value: the initial one unless an override is in place.
    T get() const EXCLUDES(lock_) {
        MutexLock guard(lock_);
        return value_;
    }

private:
    friend class ProcessWideOverride<T>;

    T exchange(T value) EXCLUDES(lock_) {
        MutexLock guard(lock_);
        std::swap(value_, value);
        return value;
    }

    mutable Mutex lock_;
    T value_ GUARDED_BY(lock_);
};

// Puts `value` in place of the box's value while it lives, then the previous value back. The value
// takes no part in deduction, so `ProcessWideOverride sink(Diagnostics::sink(), [&](...) {...})`
// gets its type from the box alone.
template <typename T> class [[nodiscard]] ProcessWideOverride {
public:
    ProcessWideOverride(ProcessWide<T>& box, std::type_identity_t<T> value)
        : box_(box), previous_(box.exchange(std::move(value))) {}
    ~ProcessWideOverride() { box_.exchange(std::move(previous_)); }
    ProcessWideOverride(const ProcessWideOverride&) = delete;
    ProcessWideOverride& operator=(const ProcessWideOverride&) = delete;

private:
    ProcessWide<T>& box_;
    T previous_;
};

} // namespace velmo
