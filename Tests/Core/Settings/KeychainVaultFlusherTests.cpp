/*
 * Checks that bursts of vault changes end in one delayed keychain write and that termination does
 * not wait out the delay. A write changes only the vault's memory, a flush request schedules the
 * store write on the queue, and the store counts what arrives. Most tests move the queue's time by
 * hand; one runs on a real serial queue.
 */
#include "Platform/Sim/SimVaultStore.h"
#include "Settings/KeychainVaultFlusher.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

class KeychainVaultFlusherTest : public ::testing::Test {
protected:
    // The item is put in place and loaded up front, so later writes find a ready vault. Placing it
    // this way does not add to vaultWrites, which therefore starts at 0.
    void SetUp() override {
        store->putItem("Velmo", "vault", "{}");
        vault.preload();
    }

    // Members are built from top to bottom and each needs earlier ones: the log its folder, the
    // vault its store and log, the flusher its vault and queue.
    TemporaryFolder folder{"velmo-flush-"};
    VelmoLog log{folder.path() / "test.log", 1 << 20, true};
    std::shared_ptr<Platform::SimVaultStore> store = std::make_shared<Platform::SimVaultStore>();
    KeychainVault vault{store, log};
    ManualQueue queue;
    KeychainVaultFlusher flusher{vault, queue};
};

TEST_F(KeychainVaultFlusherTest, ABurstOfWritesBecomesOneWriteAfterTheLastRequest) {
    // Requests fall at 0, 50, 100, 150 and 200 ms, and the loop ends at 250 ms. With a delay of
    // 300 ms the last one is due at 500 ms: 249 ms more reaches 499, and one more millisecond
    // triggers the write.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(vault.write("v" + std::to_string(i), "account"));
        flusher.requestFlush();
        queue.advance(50ms);
    }
    // The last request came 50 ms ago: its flush is due 250 ms from now, not earlier.
    queue.advance(249ms);
    EXPECT_EQ(store->vaultWrites(), 0);
    queue.advance(1ms);
    EXPECT_EQ(store->vaultWrites(), 1);
    EXPECT_EQ(store->vaultText(), R"({"account":"v4"})");
    queue.advance(10s);
    EXPECT_EQ(store->vaultWrites(), 1);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(KeychainVaultFlusherTest, TerminationDropsThePendingFlushAndWritesAtOnce) {
    ASSERT_TRUE(vault.write("secret", "account"));
    flusher.requestFlush();
    // Only 100 of the 300 ms have passed, so the delayed flush is still waiting when it is
    // cancelled.
    queue.advance(100ms);
    // The two steps of termination: the cancel on the flush queue, then the flush itself.
    queue.async([this] { flusher.cancelPendingFlush(); });
    queue.runAll();
    EXPECT_TRUE(vault.flush());
    EXPECT_EQ(store->vaultWrites(), 1);
    queue.advance(1s);
    EXPECT_EQ(store->vaultWrites(), 1);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(KeychainVaultFlusherTest, TerminationOnARealQueueWritesOnce) {
    SerialQueue serial;
    KeychainVaultFlusher realFlusher(vault, serial);
    ASSERT_TRUE(vault.write("secret", "account"));
    realFlusher.requestFlush();
    EXPECT_TRUE(realFlusher.flushAtTermination());
    EXPECT_FALSE(vault.hasPendingWrite());
    // Whether or not the delayed flush got its turn first, the item was written exactly once.
    EXPECT_EQ(store->vaultWrites(), 1);
    EXPECT_EQ(store->vaultText(), R"({"account":"secret"})");
}

TEST_F(KeychainVaultFlusherTest, AFailedFlushIsRetriedByTheNextRequest) {
    ASSERT_TRUE(vault.write("secret", "account"));
    store->setWritesFail(true);
    flusher.requestFlush();
    queue.advance(300ms);
    EXPECT_TRUE(vault.hasPendingWrite());
    store->setWritesFail(false);
    flusher.requestFlush();
    queue.advance(300ms);
    EXPECT_FALSE(vault.hasPendingWrite());
    // The refused attempt is not counted; only the second one, which reached the store, is.
    EXPECT_EQ(store->vaultWrites(), 1);
}

} // namespace

} // namespace velmo
