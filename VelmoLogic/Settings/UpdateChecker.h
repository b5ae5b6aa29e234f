#pragma once

// The program's one object around its software updater: whether it checks by itself, when it last
// checked and whether a check runs, observed by the settings window's update section, and the
// check the user asks for from that section or the tray menu.
//
// Linux has no update framework: updates come with the program's package or source tree. The
// updater here is `NullUpdater`, which says it is not available and checks nothing; the update
// section and the tray then say where updates come from instead of offering a check.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Base/Time.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmo {

class SoftwareUpdater {
public:
    // What the updater tells its owner.
    struct Delegate {
        std::function<void()> canCheckChanged;
        std::function<void()> updateCycleFinished;
        // The standard interface will (true) or will not show an update.
        std::function<void(bool willHandle)> willHandleShowingUpdate;
    };
    virtual ~SoftwareUpdater() = default;
    // Whether there is an updater at all; without one nothing is checked or offered.
    virtual bool isAvailable() const = 0;
    virtual void setDelegate(Delegate delegate) = 0;
    virtual void start() = 0;
    virtual bool automaticallyChecks() const = 0;
    virtual void setAutomaticallyChecks(bool on) = 0;
    virtual std::optional<Time::SystemTime> lastCheckDate() const = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
};

class NullUpdater final : public SoftwareUpdater {
public:
    bool isAvailable() const override { return false; }
    void setDelegate(Delegate) override {}
    void start() override {}
    bool automaticallyChecks() const override { return false; }
    void setAutomaticallyChecks(bool) override {}
    // Never checked: no date is made up.
    std::optional<Time::SystemTime> lastCheckDate() const override { return std::nullopt; }
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
};

class UpdateChecker {
public:
    UpdateChecker(std::unique_ptr<SoftwareUpdater> updater, std::function<void()> activate);
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    Observable<bool> autoCheck{true};
    Observable<std::optional<Time::SystemTime>> lastChecked;
    Observable<bool> checking{false};

    // False: the program does not update itself, and `checkNow` does nothing.
    bool isAvailable() const { return updater_->isAvailable(); }
    void start();
    void checkNow();
    // Written through to the updater on every call.
    void setAutoCheck(bool on);
    // Gentle reminders of scheduled updates are supported.
    static constexpr bool supportsGentleReminders = true;

    // The update section's note: never checked, or the last check's date and time.
    std::string lastCheckedNote() const;

private:
    std::unique_ptr<SoftwareUpdater> updater_;
    std::function<void()> activate_;
    bool started_ = false;
};

} // namespace velmo
