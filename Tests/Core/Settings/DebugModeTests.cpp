/*
 * Pins down when debug mode counts as on, how it is switched, and how a quick series of clicks
 * becomes a toggle. The switch tests each build their own in-memory defaults, so nothing passes
 * from one test to the next. The click tests hand made-up times to the counter, so they need
 * neither a clock nor any waiting.
 */
#include "Settings/DebugMode.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;
using Outcome = DebugToggleClicks::Outcome;

TEST(DebugModeTest, OnByStoredSwitchOrExactLaunchArgument) {
    struct Case {
        const char* name;
        // Nothing here leaves the key unset, which is a different starting point from a stored
        // false although both read as off.
        std::optional<JSONValue> stored;
        std::vector<std::string> arguments;
        bool enabled;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, {"velmo"}, false},
        {"stored", JSONValue(true), {"velmo"}, true},
        {"stored false", JSONValue(false), {"velmo"}, false},
        {"stored text", JSONValue("true"), {}, false},
        {"argument", std::nullopt, {"velmo", "--debug-sense"}, true},
        {"argument with a value", std::nullopt, {"velmo", "--debug-sense=1"}, false},
    };
    for (const auto& c : cases) {
        MemoryDefaults defaults;
        if (c.stored) {
            ASSERT_TRUE(defaults.set(DebugMode::senseKey, *c.stored));
        }
        EXPECT_EQ(DebugMode::isEnabled(defaults, c.arguments), c.enabled) << c.name;
    }
}

TEST(DebugModeTest, SetEnabledStoresTrueOrRemovesTheKeyAndAnnouncesEachChange) {
    MemoryDefaults defaults;
    NotificationCenter center;
    int posts = 0;
    // The count is read right after each call returns, so the announcement has to be delivered
    // before setEnabled comes back.
    auto token = center.addObserver(DebugMode::didChange, [&] { ++posts; });
    ASSERT_TRUE(DebugMode::setEnabled(true, defaults, center));
    EXPECT_EQ(defaults.value(DebugMode::senseKey), JSONValue(true));
    EXPECT_EQ(posts, 1);
    ASSERT_TRUE(DebugMode::setEnabled(false, defaults, center));
    // Switching off leaves no false behind: the defaults look as if the mode had never been set.
    EXPECT_EQ(defaults.value(DebugMode::senseKey), std::nullopt);
    EXPECT_EQ(posts, 2);
    // The launch argument keeps the mode on for the run, whatever is stored.
    EXPECT_TRUE(DebugMode::isEnabled(defaults, {"--debug-sense"}));
}

TEST(DebugModeTest, SendKespOnlyWhenStoredTrue) {
    MemoryDefaults defaults;
    EXPECT_FALSE(DebugMode::sendKespAllowed(defaults));
    ASSERT_TRUE(defaults.set(DebugMode::sendKespKey, JSONValue(true)));
    EXPECT_TRUE(DebugMode::sendKespAllowed(defaults));
}

TEST(DebugToggleClicksTest, SevenQuickClicksToggleWithHintsWhileOff) {
    struct Case {
        const char* name;
        bool debugOn;
        // Points in time, not gaps: 200ms followed by 810ms is a pause of 610 ms.
        std::vector<std::chrono::nanoseconds> times;
        std::vector<Outcome> outcomes;
    };
    const auto none = Outcome::none();
    // Seven clicks toggle, so while the mode is off the third click hints that 7 - 3 = 4 are left
    // and the fifth that 2 are. While it is on, the clicks before the toggle stay silent. In the
    // restart case the click at 810 ms counts as the first of a new series, which makes the one at
    // 1000 ms its third and brings the hint of 4 again.
    const Case cases[] = {
        {"off",
         false,
         {0ms, 500ms, 1000ms, 1500ms, 2000ms, 2500ms, 3000ms},
         {none, none, Outcome::hint(4), none, Outcome::hint(2), none, Outcome::toggle()}},
        {"on",
         true,
         {0ms, 100ms, 200ms, 300ms, 400ms, 500ms, 600ms},
         {none, none, none, none, none, none, Outcome::toggle()}},
        {"exactly 0.6 s continues", false, {0ms, 600ms, 1200ms}, {none, none, Outcome::hint(4)}},
        {"a pause of 0.61 s restarts",
         false,
         {0ms, 100ms, 200ms, 810ms, 900ms, 1000ms},
         {none, none, Outcome::hint(4), none, none, Outcome::hint(4)}},
    };
    for (const auto& c : cases) {
        DebugToggleClicks clicks;
        std::vector<Outcome> outcomes;
        for (auto time : c.times)
            outcomes.push_back(clicks.click(time, c.debugOn));
        EXPECT_EQ(outcomes, c.outcomes) << c.name;
    }
}

TEST(DebugToggleClicksTest, ACompletedSeriesStartsFresh) {
    DebugToggleClicks clicks;
    // The last round, i = 6, is the seventh click at 600 ms and completes the series.
    for (int i = 0; i < 7; ++i)
        clicks.click(std::chrono::milliseconds(100 * i), false);
    EXPECT_EQ(clicks, DebugToggleClicks{});
}

} // namespace

} // namespace velmo
