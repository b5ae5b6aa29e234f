#pragma once

// The one case store of the process, opened the first time sense mode needs it: a program that
// never uses sense mode never opens, creates or changes the file, and pays neither for SQLite's
// caches nor for the rules and learning it would load. Opening puts the built-in intents and rules
// in place, takes over the older learning file once and rolls up the daily figures.
//
// Thread contract: main thread only.

#include "Base/Time.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace velmo {

class SenseStore;

class LazySenseStore {
public:
    using Open = std::function<std::shared_ptr<SenseStore>()>;

    // `open` makes the store ready for use; it runs on the first `store()` only.
    explicit LazySenseStore(Open open);
    // Opens the store over `database` with the shared rule engine and signal weights, then puts its
    // intents and rules in place, takes over the older learning file at `legacyLearning` once and
    // rolls up the daily figures.
    static LazySenseStore atFile(std::filesystem::path database, std::filesystem::path legacyLearning,
                                 std::function<Time::SystemTime()> clock);

    // The store, opened on the first call; null when opening gave none.
    SenseStore* store();
    // The store once opened; null before.
    SenseStore* opened() const { return store_.get(); }
    // Waits until everything queued on the store has run (at termination); nothing to wait for
    // when it was never opened.
    void flush();

private:
    Open open_;
    bool tried_ = false;
    std::shared_ptr<SenseStore> store_;
};

} // namespace velmo
