#include "Actions/HotKey.h"
#include "Base/Diagnostics.h"
#include "Platform/Sim/SimGlobalHotKeys.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {

namespace {

using Platform::SimGlobalHotKeys;

constexpr auto key = HotKey::launchKeyCode;
constexpr auto modifiers = HotKey::launchModifiers;

struct HotKeyTest : ::testing::Test {
    SimGlobalHotKeys hotKeys;
    std::vector<std::string> reports;
    ProcessWideOverride<Diagnostics::Sink> sink{
        Diagnostics::sink(),
        [this](std::string_view message, std::string_view) { reports.emplace_back(message); }};
    int presses = 0;
};

TEST_F(HotKeyTest, PressCallsTheHandlerUntilPausedAndAgainAfterResume) {
    HotKey hotKey(hotKeys, key, modifiers, [this] { ++presses; });
    EXPECT_EQ(modifiers, (Modifiers{Modifier::Control, Modifier::Alt, Modifier::Super}));
    EXPECT_EQ(HotKey::launchText(), "Ctrl+Alt+Super+P");
    EXPECT_TRUE(hotKeys.press(key, modifiers));
    EXPECT_FALSE(hotKeys.press(key, {Modifier::Control, Modifier::Super}));
    EXPECT_EQ(presses, 1);

    hotKey.setPaused(true);
    hotKey.setPaused(true);
    EXPECT_FALSE(hotKeys.press(key, modifiers));
    EXPECT_EQ(hotKeys.registrationCount(), 0u);

    hotKey.setPaused(false);
    hotKey.setPaused(false); // already registered: no second registration
    EXPECT_EQ(hotKeys.registrationCount(), 1u);
    EXPECT_TRUE(hotKeys.press(key, modifiers));
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(reports.empty());
}

TEST_F(HotKeyTest, RefusedRegistrationIsLoggedAndRetriedOnResume) {
    hotKeys.setHeldElsewhere({{key, modifiers}});
    HotKey hotKey(hotKeys, key, modifiers, [this] { ++presses; });
    EXPECT_FALSE(hotKey.registered());
    EXPECT_EQ(reports, std::vector<std::string>{"Velmo: 전역 단축키 등록 실패 -9878"});

    hotKeys.setHeldElsewhere({});
    hotKey.setPaused(false);
    EXPECT_TRUE(hotKeys.press(key, modifiers));
    EXPECT_EQ(presses, 1);
}

TEST_F(HotKeyTest, FailedHandlerInstallationIsLoggedAndTheKeyStillRegisters) {
    hotKeys.setInstallStatus(-50);
    HotKey hotKey(hotKeys, key, modifiers, [this] { ++presses; });
    EXPECT_TRUE(hotKey.registered());
    EXPECT_EQ(reports, std::vector<std::string>{"Velmo: 전역 단축키 등록 실패 -50"});
    EXPECT_FALSE(hotKeys.press(key, modifiers));
}

} // namespace

} // namespace velmo
