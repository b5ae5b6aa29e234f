/*
 * Exercises NotificationCenter: a callback is registered under a name, runs inside post for that
 * name, and stays registered while the token from addObserver is held. The callbacks write to
 * captured locals, which the test compares once the posts are over. The single-threaded tests
 * cover order, token lifetime and changes made in the middle of a post. The threaded ones cover
 * removal during a running callback and registration alongside posts.
 */
#include "Base/Notifications.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmo {

using namespace std::chrono_literals;

namespace {

TEST(NotificationsTest, PostCallsObserversOfTheNameInOrderOnThePostingThread) {
    NotificationCenter center;
    std::vector<std::string> calls;
    const auto poster = std::this_thread::get_id();
    bool onPoster = true;
    auto first = center.addObserver("settings", [&] {
        calls.push_back("first");
        // Combined with &&, so one call on another thread leaves the flag false for good.
        onPoster = onPoster && std::this_thread::get_id() == poster;
    });
    auto other = center.addObserver("extensions", [&] { calls.push_back("other"); });
    auto second = center.addObserver("settings", [&] { calls.push_back("second"); });

    center.post("settings");
    center.post("nobody");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(onPoster);
}

TEST(NotificationsTest, TokenKeepsTheObserverExactlyAsLongAsItLives) {
    NotificationCenter center;
    int calls = 0;
    NotificationCenter::Token kept;
    EXPECT_FALSE(kept.active());
    {
        auto token = center.addObserver("n", [&] { ++calls; });
        // The registration moves into kept, so the end of the moved-from token's scope must not
        // end it.
        kept = std::move(token);
    }
    EXPECT_TRUE(kept.active());
    center.post("n");
    EXPECT_EQ(calls, 1);

    // Assigning over a live token removes the observer it held.
    kept = center.addObserver("n", [&] { calls += 10; });
    // Only the new callback is left, so calls goes from 1 to 11; with the old one still registered
    // it would be 12.
    center.post("n");
    EXPECT_EQ(calls, 11);

    kept = NotificationCenter::Token();
    center.post("n");
    EXPECT_EQ(calls, 11);
}

TEST(NotificationsTest, ObserversRemovedDuringAPostAreNotCalledAfterwards) {
    NotificationCenter center;
    std::vector<std::string> calls;
    std::optional<NotificationCenter::Token> self, later;
    self = center.addObserver("n", [&] {
        calls.push_back("self");
        self.reset();  // removes itself while it runs
        later.reset(); // and an observer the post has not reached yet
    });
    auto middle = center.addObserver("n", [&] { calls.push_back("middle"); });
    later = center.addObserver("n", [&] { calls.push_back("later"); });

    center.post("n");
    center.post("n");
    // In the first post "later" is removed before its turn, leaving "self" and "middle"; the
    // second post finds only "middle".
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "middle", "middle"}));
}

TEST(NotificationsTest, ObserverAddedDuringAPostWaitsForTheNextOne) {
    NotificationCenter center;
    int added = 0;
    std::vector<NotificationCenter::Token> tokens;
    // Keeps the push_back inside the callback from reallocating, which would move the token of the
    // observer that is running.
    tokens.reserve(4);
    tokens.push_back(center.addObserver("n", [&] {
        // The size is 1 only during the first post, so exactly one extra observer is added.
        if (tokens.size() == 1) tokens.push_back(center.addObserver("n", [&] { ++added; }));
    }));
    center.post("n");
    EXPECT_EQ(added, 0);
    center.post("n");
    EXPECT_EQ(added, 1);
}

TEST(NotificationsTest, ObserverMayPostAgainFromInsideItsCallback) {
    NotificationCenter center;
    int depth = 0;
    auto token = center.addObserver("n", [&] {
        // Runs at depth 1 and 2 post again and the third stops. A post that held a plain mutex
        // while calling observers would deadlock here.
        if (++depth < 3) center.post("n");
    });
    center.post("n");
    EXPECT_EQ(depth, 3);
}

TEST(NotificationsTest, RemovingFromAnotherThreadWaitsForTheRunningCallback) {
    NotificationCenter center;
    std::promise<void> started, release;
    auto releaseFuture = release.get_future();
    std::atomic<bool> finished{false};
    std::optional<NotificationCenter::Token> token = center.addObserver("n", [&] {
        started.set_value();
        releaseFuture.wait();
        finished = true;
    });
    std::thread poster([&] { center.post("n"); });
    // Without this wait the reset could remove the observer before the post reached it, and the
    // callback would never start.
    started.get_future().wait();

    auto removing = std::async(std::launch::async, [&] {
        token.reset();
        return finished.load();
    });
    EXPECT_EQ(removing.wait_for(20ms), std::future_status::timeout);
    release.set_value();
    EXPECT_TRUE(removing.get());
    poster.join();
}

TEST(NotificationsTest, TokenMayOutliveItsCentre) {
    NotificationCenter::Token token;
    {
        NotificationCenter center;
        token = center.addObserver("n", [] {});
    }
    token = NotificationCenter::Token();
    EXPECT_FALSE(token.active());
}

TEST(NotificationsTest, ConcurrentPostsAndRegistrationsKeepEveryLiveObserver) {
    NotificationCenter center;
    std::atomic<int> calls{0};
    auto steady = center.addObserver("n", [&] { ++calls; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // The token dies at the end of each pass, so registrations come and go while other
                // threads post.
                auto passing = center.addObserver("n", [] {});
                center.post("n");
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 4 threads times 200 posts, with the steady observer called once for each.
    EXPECT_EQ(calls, 800);
}

} // namespace

} // namespace velmo
