/*
 * Mirrors an updater's state into observables and formats its last check date as a localised note.
 * The constructor hooks the updater's callbacks and takes over its current settings; `start` then
 * runs the updater and lets those callbacks move `checking`.
 */
#include "VelmoLogic/Settings/UpdateChecker.h"

#include "Locale/L10n.h"
#include "Locale/Localizer.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velmo {

UpdateChecker::UpdateChecker(std::unique_ptr<SoftwareUpdater> updater, std::function<void()> activate)
    : updater_(std::move(updater)), activate_(std::move(activate)) {
    SoftwareUpdater::Delegate delegate;
    delegate.updateCycleFinished = [this] { lastChecked.set(updater_->lastCheckDate()); };
    delegate.willHandleShowingUpdate = [this](bool willHandle) {
        if (willHandle && activate_) activate_();
    };
    delegate.canCheckChanged = [this] {
        // Changes reported before or during the updater's own start are dropped; `start` reads the
        // state itself once the flag is up.
        if (started_) checking.set(!updater_->canCheckForUpdates());
    };
    updater_->setDelegate(std::move(delegate));
    // Replaces the initial true of `autoCheck` with the updater's setting; with `NullUpdater` it
    // becomes false.
    setAutoCheck(updater_->automaticallyChecks());
    lastChecked.set(updater_->lastCheckDate());
}

void UpdateChecker::start() {
    updater_->start();
    started_ = true;
    checking.set(!updater_->canCheckForUpdates());
}

void UpdateChecker::checkNow() {
    if (!updater_->isAvailable()) return;
    if (activate_) activate_();
    updater_->checkForUpdates();
}

void UpdateChecker::setAutoCheck(bool on) {
    autoCheck.set(on);
    updater_->setAutomaticallyChecks(on);
}

std::string UpdateChecker::lastCheckedNote() const {
    if (!*lastChecked) return L10n::t("settings.update.neverChecked");
    const icu::Locale locale(Localizer::shared().locale().c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    std::string text;
    if (format) {
        // ICU's UDate is a double of milliseconds since the epoch: 90 seconds become 90000.
        const auto millis =
            std::chrono::duration_cast<std::chrono::milliseconds>((*lastChecked)->time_since_epoch()).count();
        icu::UnicodeString formatted;
        format->format(static_cast<UDate>(millis), formatted);
        formatted.toUTF8String(text);
    } else {
        // The first star reads the observable, the second the optional, which the early return has
        // shown to be filled.
        text = Time::iso8601(**lastChecked);
    }
    return L10n::f("settings.update.lastChecked", {text});
}

} // namespace velmo
