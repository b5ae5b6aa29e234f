#pragma once

// The program's one object around its software updater: whether it checks by itself, when it last
// checked and whether a check runs, observed by the settings window's update section, and the
// check the user asks for from that section or the tray menu.
//
// Linux has no update framework: updates come with the system's packages. The updater here is
// `NullUpdater`, which never checks by itself and ends a requested check at once, finding nothing.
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
    explicit NullUpdater(const Time::Clock& clock) : clock_(clock) {}
    void setDelegate(Delegate delegate) override { delegate_ = std::move(delegate); }
    void start() override {}
    bool automaticallyChecks() const override { return automatic_; }
    void setAutomaticallyChecks(bool on) override { automatic_ = on; }
    std::optional<Time::SystemTime> lastCheckDate() const override { return last_; }
    bool canCheckForUpdates() const override { return true; }
    void checkForUpdates() override;

private:
    const Time::Clock& clock_;
    Delegate delegate_;
    bool automatic_ = false;
    std::optional<Time::SystemTime> last_;
};

class UpdateChecker {
public:
    UpdateChecker(std::unique_ptr<SoftwareUpdater> updater, std::function<void()> activate);
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    Observable<bool> autoCheck{true};
    Observable<std::optional<Time::SystemTime>> lastChecked;
    Observable<bool> checking{false};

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
