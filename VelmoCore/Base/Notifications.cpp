#include "Base/Notifications.h"

#include "Base/Mutex.h"

#include <vector>

namespace velmo {

// id, name and callback are set before the observer is shared and never change.
struct NotificationCenter::Observer {
    std::uint64_t id = 0;
    std::string name;
    Callback callback;
    // Held while the callback runs; recursive so the callback may post again or remove itself.
    RecursiveMutex calling;
    bool removed GUARDED_BY(calling) = false;
};

struct NotificationCenter::State {
    Mutex lock;
    std::uint64_t nextId GUARDED_BY(lock) = 0;
    std::map<std::uint64_t, std::shared_ptr<Observer>> observers GUARDED_BY(lock);
};

NotificationCenter::Token::Token(std::weak_ptr<State> state, std::shared_ptr<Observer> observer)
    : state_(std::move(state)), observer_(std::move(observer)) {}

NotificationCenter::Token::~Token() {
    release();
}

NotificationCenter::Token::Token(Token&& other) noexcept
    : state_(std::move(other.state_)), observer_(std::move(other.observer_)) {}

NotificationCenter::Token& NotificationCenter::Token::operator=(Token&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
        observer_ = std::move(other.observer_);
    }
    return *this;
}

void NotificationCenter::Token::release() {
    if (!observer_) return;
    {
        RecursiveMutexLock calling(observer_->calling);
        observer_->removed = true;
    }
    if (auto state = state_.lock()) {
        MutexLock guard(state->lock);
        state->observers.erase(observer_->id);
    }
    observer_.reset();
    state_.reset();
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Callback callback) {
    auto observer = std::make_shared<Observer>();
    observer->name = std::move(name);
    observer->callback = std::move(callback);
    {
        MutexLock guard(state_->lock);
        observer->id = ++state_->nextId;
        state_->observers.emplace(observer->id, observer);
    }
    return Token(state_, observer);
}

void NotificationCenter::post(const std::string& name) {
    std::vector<std::shared_ptr<Observer>> matching;
    {
        MutexLock guard(state_->lock);
        for (const auto& [id, observer] : state_->observers)
            if (observer->name == name) matching.push_back(observer);
    }
    // The list is a copy: observers may add or remove observers while they are called.
    for (const auto& observer : matching) {
        RecursiveMutexLock calling(observer->calling);
        if (observer->removed || !observer->callback) continue;
        observer->callback();
    }
}

} // namespace velmo
