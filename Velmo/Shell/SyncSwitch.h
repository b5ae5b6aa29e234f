#pragma once

// The sync page's toggle: moves the data root between this machine's folder and the "Velmo"
// folder of the cloud drive. It asks only what the user must answer (what to do with data already
// in the cloud folder; whether to rebuild from the latest snapshot when the cloud folder is gone),
// refuses edits of the data root while a switch runs, runs the switch and reports its end in the
// settings model and the log. A failure before the switch leaves the controller on its root. At
// launch it finishes a switch that an earlier run left unfinished, edits of the data root waiting
// meanwhile.
//
// Thread contract: main thread only. A running switch holds the switcher weakly and ends quietly
// once it is gone.

#include "DataRoot/DataRootMigrator.h"
#include "DataRoot/SyncFlow.h"
#include "Velmo/Bar/AppServices.h"
#include "VelmoLogic/Controller/AppController.h"
#include "VelmoLogic/Controller/SettingsPorts.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmo {

// One switch between the local and the cloud data root.
class SyncFlowPort {
public:
    using SwitchRoot = std::function<void(const std::filesystem::path& root)>;
    // Nothing on success; on failure the text for the sync page.
    using Done = std::function<void(std::optional<std::string> failure)>;

    virtual ~SyncFlowPort() = default;
    // Whether the cloud folder already holds the program's data (placeholders count; their
    // download is asked for in passing).
    virtual bool cloudHasData() = 0;
    virtual bool cloudFolderMissing() const = 0;
    virtual std::optional<std::string> restorableSnapshotName() const = 0;
    virtual void enable(DataRootMigrator::Mode mode, SwitchRoot switchRoot, Done done) = 0;
    virtual void disable(SwitchRoot switchRoot, Done done) = 0;
    virtual void disableWithoutCloud(SwitchRoot switchRoot, Done done) = 0;
    // Finishes a switch to the cloud drive that an earlier run left unfinished, from the data root
    // the controller stands on; never fails.
    virtual void finishPending(const std::filesystem::path& activeRoot, std::function<void()> done) = 0;
};

// The switch over the migrator's flow.
class MigratorSyncFlow final : public SyncFlowPort {
public:
    explicit MigratorSyncFlow(SyncFlow flow) : flow_(std::move(flow)) {}
    bool cloudHasData() override;
    bool cloudFolderMissing() const override { return flow_.cloudFolderMissing(); }
    std::optional<std::string> restorableSnapshotName() const override {
        return flow_.restorableSnapshotName();
    }
    void enable(DataRootMigrator::Mode mode, SwitchRoot switchRoot, Done done) override;
    void disable(SwitchRoot switchRoot, Done done) override;
    void disableWithoutCloud(SwitchRoot switchRoot, Done done) override;
    void finishPending(const std::filesystem::path& activeRoot, std::function<void()> done) override {
        flow_.recoverOnLaunch(activeRoot, std::move(done));
    }

private:
    SyncFlow flow_;
};

// What only the switch takes beside the program's services.
struct SyncSwitchEnvironment {
    std::function<AppController&()> controller;
    // The settings model, once the settings window was made.
    std::function<SettingsModelPort*()> model;
    // A new flow for one switch.
    std::function<std::unique_ptr<SyncFlowPort>()> makeFlow;
    // Brings the settings model up to date with the controller.
    std::function<void()> refreshSettingsModel;
};

class SyncSwitch {
public:
    SyncSwitch(const AppServices& services, SyncSwitchEnvironment environment);
    ~SyncSwitch();
    SyncSwitch(const SyncSwitch&) = delete;
    SyncSwitch& operator=(const SyncSwitch&) = delete;

    void setSyncEnabled(bool on);
    // At launch: finishes the switch an earlier run left pending, unless the cloud folder is gone.
    void finishPendingSwitch();

    // The two questions, as asked.
    static ModalQuestion existingDataQuestion();
    static ModalQuestion missingFolderQuestion(const std::optional<std::string>& snapshot);

private:
    struct Life {
        SyncSwitch* owner;
    };
    bool prefsSyncEnabled() const;
    void setGateBusy(bool busy);
    void finish(bool on, std::optional<std::string> failure);

    const AppServices& services_;
    SyncSwitchEnvironment env_;
    std::shared_ptr<Life> life_;
    std::unique_ptr<SyncFlowPort> running_;
};

} // namespace velmo
