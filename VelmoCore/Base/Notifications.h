#pragma once

// In-process notifications: observers register for a name and are called, on the posting thread,
// each time something posts that name. Any thread may post, add or remove: the centre's list of
// observers is guarded by its state's lock, and each observer's removal by the lock held while it
// is called.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace velmo {

class NotificationCenter {
    struct Observer;
    struct State;

public:
    using Callback = std::function<void()>;

    // Keeps one observer registered while it lives. Destroying it removes the observer; when the
    // observer is being called on another thread at that moment, the destruction waits for the call
    // to end, so nothing the callback uses can be freed under it. From inside the callback itself
    // (or any callback on the same thread) it does not wait.
    class Token {
    public:
        Token() = default;
        ~Token();
        Token(Token&& other) noexcept;
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        bool active() const { return observer_ != nullptr; }

    private:
        friend class NotificationCenter;
        Token(std::weak_ptr<State> state, std::shared_ptr<Observer> observer);
        void release();
        std::weak_ptr<State> state_;
        std::shared_ptr<Observer> observer_;
    };

    NotificationCenter();
    static NotificationCenter& shared();

    [[nodiscard]] Token addObserver(std::string name, Callback callback);
    // Calls every observer of the name in the order they were added. An observer removed during the
    // post (by itself or by an earlier one) is not called afterwards.
    void post(const std::string& name);

private:
    std::shared_ptr<State> state_;
};

} // namespace velmo
