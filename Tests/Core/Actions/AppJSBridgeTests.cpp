#include "Actions/AppJSBridge.h"
#include "Base/Environment.h"
#include "Support/SimDesktop.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

struct AppJSBridgeTest : ::testing::Test, SimDesktop {
    bool serviceAnswer = false;
    ExtensionRunner runner{
        {opener,
         applications,
         sender,
         {},
         [this](const std::string&, const Platform::PasteboardItemData&) { return serviceAnswer; },
         folder.path()}};
    // As the controller applies effects: key presses go through the sender with the run's stop test.
    AppJSBridge bridge{
        {queue, runner, revealer,
         [this](std::vector<AfterEffect> effects, std::function<bool()> shouldStop,
                std::function<void(bool)> done) {
             const auto* keys = std::get_if<AfterEffect::PressKeys>(&effects.front().value);
             KeySender::Guard guard{0, [] { return std::uint64_t{1}; }, 1, std::move(shouldStop)};
             sender.sendKeySteps(keys->steps, keys->target, guard, std::move(done));
         }}};
};

TEST_F(AppJSBridgeTest, RevealExpandsTheHomeFolderOnTheMainQueue) {
    Environment::ScopedOverride home(Environment::Variables{{"HOME", "/home/someone"}});
    int handedOver = 0;
    bridge.revealFile("~/Desktop", [&] { ++handedOver; });
    bridge.revealFile("/no/such/file", [&] { ++handedOver; });
    EXPECT_TRUE(revealer.reveals.empty());
    queue.runAll();
    EXPECT_EQ(revealer.reveals,
              (std::vector<std::vector<std::string>>{{"/home/someone/Desktop"}, {"/no/such/file"}}));
    EXPECT_EQ(handedOver, 2);
}

TEST_F(AppJSBridgeTest, ServiceAnswersOnTheMainQueue) {
    std::vector<bool> answers;
    bridge.performService("Make Note", "text", [&](bool done) { answers.push_back(done); });
    serviceAnswer = true;
    bridge.performService("Make Note", "text", [&](bool done) { answers.push_back(done); });
    EXPECT_TRUE(answers.empty());
    queue.runAll();
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    serviceAnswer = false;
    bridge.performService("Missing", "text", [&](bool done) { answers.push_back(done); });
    queue.runAll();
    EXPECT_EQ(answers.back(), false);
}

TEST_F(AppJSBridgeTest, KeysDeliveredAfterTheRunEndedAreNotSent) {
    const AfterEffect keys = AfterEffect::pressKeys({KeyStep::press(1, 0)}, KeyComboTarget::session);
    for (bool stopped : {false, true}) {
        std::size_t before = poster.posted().size();
        std::optional<bool> delivered;
        bridge.deliver(
            {keys}, [stopped] { return stopped; }, [&](bool done) { delivered = done; });
        queue.runAll();
        EXPECT_EQ(delivered, !stopped);
        EXPECT_EQ(poster.posted().size() - before, stopped ? 0u : 2u);
    }
}

} // namespace

} // namespace velmo
