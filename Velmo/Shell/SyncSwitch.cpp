/*
 * Turns a change of the sync toggle into one run of a flow that moves the data root.
 * setSyncEnabled asks its questions first, then marks the model and the edit gate busy, and only
 * then starts the flow; finish takes both marks back and sets the toggle from the stored
 * preference. At launch finishPendingSwitch takes the gate but leaves the model's busy mark alone.
 * Callbacks reach the switcher through a shared Life, whose owner pointer the destructor clears.
 */
#include "Velmo/Shell/SyncSwitch.h"

#include "Locale/L10n.h"
#include "Sync/CloudFiles.h"
#include "Sync/DevicePrefs.h"

namespace velmo {

bool MigratorSyncFlow::cloudHasData() {
    return DataRootMigrator::hasData(flow_.cloud());
}

void MigratorSyncFlow::enable(DataRootMigrator::Mode mode, SwitchRoot switchRoot, Done done) {
    flow_.enable(mode, std::move(switchRoot), [done = std::move(done)](DataRootMigrator::Result<> result) {
        done(result ? std::nullopt : std::optional<std::string>(result.error().description()));
    });
}

void MigratorSyncFlow::disable(SwitchRoot switchRoot, Done done) {
    flow_.disable(std::move(switchRoot), [done = std::move(done)](DataRootMigrator::Result<> result) {
        done(result ? std::nullopt : std::optional<std::string>(result.error().description()));
    });
}

void MigratorSyncFlow::disableWithoutCloud(SwitchRoot switchRoot, Done done) {
    // A success here carries an optional string as its value, which is dropped: the page learns
    // only that the switch succeeded.
    flow_.disableWithoutCloud(
        std::move(switchRoot),
        [done = std::move(done)](DataRootMigrator::Result<std::optional<std::string>> result) {
            done(result ? std::nullopt : std::optional<std::string>(result.error().description()));
        });
}

SyncSwitch::SyncSwitch(const AppServices& services, SyncSwitchEnvironment environment)
    : services_(services), env_(std::move(environment)), life_(std::make_shared<Life>(Life{this})) {}

SyncSwitch::~SyncSwitch() {
    // running_ is destroyed before life_, so a callback fired while the flow goes down can still
    // lock the Life; the null owner is what stops it.
    life_->owner = nullptr;
}

bool SyncSwitch::prefsSyncEnabled() const {
    return DevicePrefs(services_.defaults).syncEnabled();
}

ModalQuestion SyncSwitch::existingDataQuestion() {
    ModalQuestion question;
    question.style = ModalQuestion::Style::informational;
    question.message = L10n::t("sync.existing.title");
    question.informative = L10n::t("sync.existing.detail");
    // The position of a button is the answer setSyncEnabled acts on: 0 merges, 1 takes the cloud's
    // data, anything else cancels.
    question.buttons = {{L10n::t("sync.existing.merge"), "\r"},
                        {L10n::t("sync.existing.useCloud"), ""},
                        {L10n::t("common.cancel"), "\x1b"}};
    return question;
}

// Cancel is button 0 here and turning off is button 1, so the caller goes ahead on 1 alone; in the
// other question 0 goes ahead as well.
ModalQuestion SyncSwitch::missingFolderQuestion(const std::optional<std::string>& snapshot) {
    ModalQuestion question;
    question.style = ModalQuestion::Style::warning;
    question.message = L10n::t("sync.missing.title");
    question.informative =
        (snapshot ? L10n::f("sync.missing.restore", {*snapshot}) : L10n::t("sync.missing.noSnapshot")) +
        "\n" + L10n::t("sync.missing.warning");
    // Return chooses neither button: turning sync off from a snapshot must be clicked.
    question.buttons = {{L10n::t("common.cancel"), "\x1b"}, {L10n::t("sync.missing.turnOff"), ""}};
    return question;
}

void SyncSwitch::setGateBusy(bool busy) {
    auto& controller = env_.controller();
    if (controller.session().setEditGateBusy(busy)) controller.state().settingsChanged.notify();
}

void SyncSwitch::setSyncEnabled(bool on) {
    // The stored preference, not the model's toggle, decides whether there is anything to do.
    if (on == prefsSyncEnabled()) return;
    auto* model = env_.model ? env_.model() : nullptr;
    if (!model || model->syncBusy()) return;
    auto flow = env_.makeFlow();
    auto mode = DataRootMigrator::Mode::merge;
    bool fromSnapshot = false;
    if (on) {
        if (flow->cloudHasData()) {
            services_.application.activate();
            auto answer = services_.questions.ask(existingDataQuestion());
            if (answer == 0) {
                mode = DataRootMigrator::Mode::merge;
            } else if (answer == 1) {
                mode = DataRootMigrator::Mode::useCloud;
            } else {
                // After a cancel the preference is unchanged, so the toggle is put back to it:
                // asked for on while the preference is off, it returns to off.
                model->setSyncEnabled(prefsSyncEnabled());
                return;
            }
        }
    } else if (flow->cloudFolderMissing()) {
        services_.application.activate();
        auto answer = services_.questions.ask(missingFolderQuestion(flow->restorableSnapshotName()));
        if (answer != 1) {
            model->setSyncEnabled(prefsSyncEnabled());
            return;
        }
        fromSnapshot = true;
    }
    // Both busy marks are taken back in finish, which runs when the flow reports its end. A return
    // added between here and the start of the flow would leave edits refused.
    model->setSyncBusy(true);
    setGateBusy(true);
    model->setSyncError(std::nullopt);

    std::weak_ptr<Life> weak = life_;
    auto switchRoot = [weak](const std::filesystem::path& root) {
        auto life = weak.lock();
        if (life && life->owner) life->owner->env_.controller().session().switchDataRoot(root);
    };
    auto done = [weak, on](std::optional<std::string> failure) {
        auto life = weak.lock();
        if (life && life->owner) life->owner->finish(on, std::move(failure));
    };
    // The flow goes into the member before it starts, since its work may outlast this call. It
    // stays there until another switch replaces it.
    running_ = std::move(flow);
    if (on)
        running_->enable(mode, switchRoot, done);
    else if (fromSnapshot)
        running_->disableWithoutCloud(switchRoot, done);
    else
        running_->disable(switchRoot, done);
}

void SyncSwitch::finishPendingSwitch() {
    auto& controller = env_.controller();
    // While the cloud folder is unavailable the pending mark is left as it is and no flow is made.
    if (!DevicePrefs(services_.defaults).pendingFinishEnable() ||
        controller.session().editGate().cloudUnavailable)
        return;
    setGateBusy(true);
    if (env_.refreshSettingsModel) env_.refreshSettingsModel();
    std::weak_ptr<Life> weak = life_;
    running_ = env_.makeFlow();
    running_->finishPending(controller.session().dataRoot(), [weak] {
        auto life = weak.lock();
        if (!life || !life->owner) return;
        life->owner->setGateBusy(false);
        if (life->owner->env_.refreshSettingsModel) life->owner->env_.refreshSettingsModel();
    });
}

void SyncSwitch::finish(bool on, std::optional<std::string> failure) {
    if (failure) {
        // The model may be null by now, so it is asked for again at each use; the log gets the
        // failure either way.
        if (auto* model = env_.model()) model->setSyncError(*failure);
        services_.log.write((on ? "동기화 켜기 실패: " : "동기화 끄기 실패: ") + *failure, "iCloud");
    } else {
        services_.log.write(on ? "iCloud 동기화를 켰습니다" : "iCloud 동기화를 껐습니다", "iCloud");
    }
    if (auto* model = env_.model()) model->setSyncBusy(false);
    setGateBusy(false);
    // The toggle is read back from the preferences, not set to the requested value, so after a
    // failed switch it shows what is really stored.
    if (auto* model = env_.model()) model->setSyncEnabled(prefsSyncEnabled());
    if (env_.refreshSettingsModel) env_.refreshSettingsModel();
}

} // namespace velmo
