#include "Locale/L10n.h"
#include "VelmoLogic/Settings/UpdateChecker.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

// An updater the test drives: a check runs until the test ends it.
struct ScriptedUpdater : SoftwareUpdater {
    bool isAvailable() const override { return true; }
    void setDelegate(Delegate next) override { delegate = std::move(next); }
    void start() override { trail.push_back("start"); }
    bool automaticallyChecks() const override { return automatic; }
    void setAutomaticallyChecks(bool on) override {
        automatic = on;
        trail.push_back(on ? "auto on" : "auto off");
    }
    std::optional<Time::SystemTime> lastCheckDate() const override { return last; }
    bool canCheckForUpdates() const override { return !running; }
    void checkForUpdates() override {
        trail.push_back("check");
        running = true;
        delegate.canCheckChanged();
    }
    void endCheck(std::optional<Time::SystemTime> date) {
        running = false;
        last = date;
        delegate.canCheckChanged();
        delegate.updateCycleFinished();
    }
    Delegate delegate;
    bool automatic = true;
    bool running = false;
    std::optional<Time::SystemTime> last;
    std::vector<std::string> trail;
};

TEST(UpdateCheckerTest, TheCheckerFollowsItsUpdater) {
    auto owned = std::make_unique<ScriptedUpdater>();
    auto& updater = *owned;
    int activations = 0;
    UpdateChecker checker(std::move(owned), [&] { ++activations; });
    EXPECT_EQ(updater.trail, std::vector<std::string>{"auto on"});
    EXPECT_EQ(checker.lastCheckedNote(), L10n::t("settings.update.neverChecked"));

    checker.start();
    EXPECT_FALSE(*checker.checking);
    checker.checkNow();
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(*checker.checking) << "the button is disabled while a check runs";

    // A cycle that ended with an error still brings the updater's new date.
    const Time::SystemTime date(std::chrono::hours(24 * 365 * 56));
    updater.endCheck(date);
    EXPECT_FALSE(*checker.checking);
    EXPECT_EQ(*checker.lastChecked, std::optional<Time::SystemTime>(date));
    EXPECT_NE(checker.lastCheckedNote(), L10n::t("settings.update.neverChecked"));

    // Every assignment reaches the updater, also an unchanged one.
    checker.setAutoCheck(false);
    checker.setAutoCheck(false);
    EXPECT_EQ(std::count(updater.trail.begin(), updater.trail.end(), "auto off"), 2);
    EXPECT_FALSE(*checker.autoCheck);

    updater.delegate.willHandleShowingUpdate(false);
    EXPECT_EQ(activations, 1);
    updater.delegate.willHandleShowingUpdate(true);
    EXPECT_EQ(activations, 2);
}

// The system has no updater: a requested check does nothing and no check date is made up.
TEST(UpdateCheckerTest, WithoutAnUpdaterNothingIsCheckedAndNoDateIsMadeUp) {
    int activations = 0;
    UpdateChecker checker(std::make_unique<NullUpdater>(), [&] { ++activations; });
    checker.start();
    EXPECT_FALSE(checker.isAvailable());
    EXPECT_FALSE(*checker.autoCheck);
    checker.checkNow();
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(*checker.lastChecked, std::nullopt);
    EXPECT_EQ(checker.lastCheckedNote(), L10n::t("settings.update.neverChecked"));
}

} // namespace

} // namespace velmo
