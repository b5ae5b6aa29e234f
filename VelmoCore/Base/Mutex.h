#pragma once

// Locks the thread-safety analysis can follow (see Base/ThreadAnnotations.h). Every lock of the
// core and the platform layer is one of these, so that the fields a lock guards and the functions
// that expect it held are stated next to their declarations and checked by clang.
//
// Header-only on purpose: the platform layer sits below the core library and uses these too.

#include "Base/ThreadAnnotations.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmo {

class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

private:
    friend class ConditionVariable;
    std::mutex mutex_;
};

// A lock the thread holding it may take again; it is free once every take has been given back.
class CAPABILITY("mutex") RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds the lock from construction to the end of the scope.
template <typename Lockable> class SCOPED_CAPABILITY ScopedLock {
public:
    explicit ScopedLock(Lockable& lockable) ACQUIRE(lockable) : lockable_(lockable) { lockable_.lock(); }
    ~ScopedLock() RELEASE() { lockable_.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lockable& lockable_;
};

using MutexLock = ScopedLock<Mutex>;
using RecursiveMutexLock = ScopedLock<RecursiveMutex>;

// Waits for a change other threads announce under a `Mutex`. A wait gives the lock up while it
// sleeps and holds it again when it returns; wake-ups may come without a change, so every wait
// sits in a loop over the condition it waits for.
class ConditionVariable {
public:
    void wait(Mutex& mutex) REQUIRES(mutex) {
        std::unique_lock held(mutex.mutex_, std::adopt_lock);
        condition_.wait(held);
        held.release(); // the caller's scope still owns the lock
    }

    // Returns at `deadline` at the latest.
    template <typename Clock, typename Duration>
    void waitUntil(Mutex& mutex, const std::chrono::time_point<Clock, Duration>& deadline) REQUIRES(mutex) {
        std::unique_lock held(mutex.mutex_, std::adopt_lock);
        condition_.wait_until(held, deadline);
        held.release();
    }

    void notifyAll() { condition_.notify_all(); }

private:
    std::condition_variable condition_;
};

} // namespace velmo
