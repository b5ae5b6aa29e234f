#include "Actions/MainQueuePasteboard.h"
#include "Platform/Sim/SimPasteboard.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace velmo {

namespace {

using namespace std::chrono_literals;

struct MainQueuePasteboardTest : ::testing::Test {
    Platform::SimPasteboard pasteboard;
    ManualQueue main;
};

TEST_F(MainQueuePasteboardTest, AScriptThreadsCallsAreCarriedOutOnTheMainQueue) {
    MainQueuePasteboard front(pasteboard, main);
    std::atomic<bool> done = false;
    std::optional<std::string> read;
    std::thread script([&] {
        front.clearContents();
        front.writeItems({{{Platform::PasteboardType::plainText, "from a script"}}});
        read = front.data(0, Platform::PasteboardType::plainText);
        done = true;
    });
    while (!done) {
        main.runAll();
        std::this_thread::sleep_for(1ms);
    }
    script.join();
    EXPECT_EQ(read, "from a script");
    EXPECT_EQ(pasteboard.writeCount(), 1);
}

TEST_F(MainQueuePasteboardTest, OnTheMainQueueCallsGoStraightThroughAndABusyMainQueueGivesNothing) {
    MainQueuePasteboard front(pasteboard, main, 20ms);
    pasteboard.copyFromElsewhere({{{Platform::PasteboardType::plainText, "user"}}});
    std::optional<std::string> direct;
    main.async([&] { direct = front.data(0, Platform::PasteboardType::plainText); });
    main.runAll();
    EXPECT_EQ(direct, "user");

    // Nobody runs the main queue: the script is not held up for good.
    std::optional<std::string> late = "unset";
    std::int64_t count = 0;
    std::thread script([&] {
        late = front.data(0, Platform::PasteboardType::plainText);
        count = front.changeCount();
        front.writeItems({{{Platform::PasteboardType::plainText, "lost"}}});
    });
    script.join();
    EXPECT_EQ(late, std::nullopt);
    EXPECT_EQ(count, -1);
    main.runAll(); // the late items still run on the main queue, where the pasteboard lives
}

} // namespace

} // namespace velmo
