#include "Settings/KeychainVaultFlusher.h"

#include <future>

namespace velmo {

KeychainVaultFlusher::KeychainVaultFlusher(KeychainVault& vault, TaskQueue& queue)
    : vault_(vault), queue_(queue) {}

void KeychainVaultFlusher::requestFlush() {
    queue_.async([this] { scheduleFlush(); });
}

void KeychainVaultFlusher::scheduleFlush() {
    if (pending_.valid()) queue_.cancel(pending_);
    // A failed flush leaves the vault dirty; the next request writes it again.
    pending_ = queue_.asyncAfter(delay, [this] { static_cast<void>(vault_.flush()); });
}

void KeychainVaultFlusher::cancelPendingFlush() {
    if (pending_.valid()) queue_.cancel(pending_);
    pending_ = {};
}

bool KeychainVaultFlusher::flushAtTermination() {
    std::promise<void> cancelled;
    auto done = cancelled.get_future();
    bool queued = queue_
                      .async([this, &cancelled] {
                          cancelPendingFlush();
                          cancelled.set_value();
                      })
                      .valid();
    // A queue that no longer takes work runs nothing more, the pending flush included.
    if (queued) done.wait();
    return vault_.flush();
}

// --- The program's vault ------------------------------------------------------------------------

namespace {

// Stands in until the application puts its store in place: the vault then fails and holds
// nothing, rather than keeping secrets anywhere else.
class UnreachableVaultStore : public Platform::VaultStore {
public:
    Platform::KeychainCopy readVault() override { return Platform::KeychainCopy::error(); }
    bool writeVault(const std::string&) override { return false; }
    std::optional<std::vector<std::string>> accounts(const std::string&) override { return std::nullopt; }
    Platform::KeychainCopy readItem(const std::string&, const std::string&) override {
        return Platform::KeychainCopy::error();
    }
    void deleteItem(const std::string&, const std::string&) override {}
    bool migrated() const override { return false; }
    void setMigrated(bool) override {}
};

// The queue and flusher of the shared vault. Never destroyed: a flush still queued while the
// process exits must not find them gone.
struct SharedFlush {
    SerialQueue queue;
    KeychainVaultFlusher flusher{KeychainVault::shared(), queue};
};

SharedFlush& sharedFlush() {
    static SharedFlush* flush = new SharedFlush;
    return *flush;
}

} // namespace

KeychainVault& KeychainVault::shared() {
    // Never destroyed, like the flush queue that may still write it while the process exits.
    static KeychainVault* vault = new KeychainVault([] {
        auto store = sharedStore().get();
        return store ? store : std::make_shared<UnreachableVaultStore>();
    }());
    return *vault;
}

ProcessWide<std::shared_ptr<Platform::VaultStore>>& KeychainVault::sharedStore() {
    static ProcessWide<std::shared_ptr<Platform::VaultStore>> box;
    return box;
}

void KeychainVault::requestFlush() {
    sharedFlush().flusher.requestFlush();
}

bool KeychainVault::flushAtTermination() {
    return sharedFlush().flusher.flushAtTermination();
}

} // namespace velmo
