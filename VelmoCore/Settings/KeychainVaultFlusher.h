#pragma once

// The debounced write of the keychain vault: a burst of changes becomes one keychain write, 0.3 s
// after the last request, on the flush queue; at termination the pending write is dropped and the
// vault written at once.
//
// Thread contract: `requestFlush` and `flushAtTermination` from any thread except the flush
// queue's own; `scheduleFlush` and `cancelPendingFlush` only on the flush queue, which is the one
// place pending_ is touched, so it needs no lock.

#include "Base/Queue.h"
#include "Settings/KeychainVault.h"

#include <chrono>

namespace velmo {

class KeychainVaultFlusher {
public:
    static constexpr std::chrono::milliseconds delay{300};

    KeychainVaultFlusher(KeychainVault& vault, TaskQueue& queue);
    KeychainVaultFlusher(const KeychainVaultFlusher&) = delete;
    KeychainVaultFlusher& operator=(const KeychainVaultFlusher&) = delete;

    // Queues `scheduleFlush` on the flush queue.
    void requestFlush();
    // Replaces the pending flush with one `delay` from now.
    void scheduleFlush();
    // Drops the pending flush, if any, and forgets it.
    void cancelPendingFlush();
    // Runs `cancelPendingFlush` on the flush queue and waits for it (so a flush running there has
    // finished too), then flushes the vault on the calling thread. Gives the flush's answer.
    bool flushAtTermination();

private:
    KeychainVault& vault_;
    TaskQueue& queue_;
    TaskHandle pending_;
};

} // namespace velmo
