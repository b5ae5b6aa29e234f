/*
 * Runs the steps before the main loop in a fixed order, through the services in the environment it
 * is given. A refused or failed stop of the earlier edition ends the chain before any data is
 * copied; otherwise migration follows, then the vault's read is queued. The session bus check
 * stands apart and only looks at variables and the file system.
 */
#include "Velmo/Shell/ProgramEntry.h"

#include "Locale/L10n.h"
#include "Settings/LegacyZubMigrator.h"
#include "Sync/BundleIDMigrator.h"

#include <algorithm>

namespace velmo {

namespace ProgramEntry {

EarlierEditionAlert earlierEditionAlert() {
    return {L10n::t("migrate.oldRunning.title"), L10n::t("migrate.oldRunning.message"),
            L10n::t("migrate.oldRunning.quitContinue"), L10n::t("migrate.oldRunning.exit")};
}

bool stopEarlierEdition(const ProgramEntryEnvironment& environment) {
    auto instances = environment.processes.running(earlierEditionIdentifier);
    if (instances.empty()) return true;
    if (!environment.confirm(earlierEditionAlert())) return false;
    for (const auto& instance : instances)
        environment.processes.terminate(instance);
    auto allEnded = [&] {
        return std::all_of(instances.begin(), instances.end(),
                           [&](const Platform::RunningInstance& instance) {
                               return environment.processes.isTerminated(instance);
                           });
    };
    // Fixed once, so the slices cannot extend it: 5000 ms in slices of 100 ms allows about 50
    // turns of the loop.
    Time::Nanoseconds deadline = Time::after(environment.clock.continuousNow(), quitWait);
    while (!allEnded() && environment.clock.continuousNow() < deadline)
        environment.runLoopUntil(Time::after(environment.clock.continuousNow(), waitSlice));
    // Asked once more, so an instance that ended during the last slice still counts as stopped.
    return allEnded();
}

void migrate(const ProgramEntryEnvironment& environment) {
    (void)BundleIDMigrator::run(BundleIDMigrator::legacyDomain, environment.defaults,
                                environment.targetDomain);
    // Any earlier instance has been stopped by now, or the program has ended.
    LegacyZubMigrator::runAtLaunch(false, environment.appSupport, environment.driveRoot,
                                   LegacyZubMigrator::legacyDefaultsDomain, environment.defaults,
                                   environment.targetDomain, environment.log);
}

bool prepare(const ProgramEntryEnvironment& environment) {
    if (!stopEarlierEdition(environment)) return false;
    migrate(environment);
    // Queued only after migration, so the read cannot run ahead of it. An unset function is
    // skipped and the start still succeeds.
    if (environment.preloadVault) environment.utility.async(environment.preloadVault);
    return true;
}

std::optional<std::string> sessionBusAddress(const Environment::Variables& variables) {
    auto given = variables.find("DBUS_SESSION_BUS_ADDRESS");
    // An empty value counts as unset.
    if (given != variables.end() && !given->second.empty()) return std::nullopt;
    auto runtime = variables.find("XDG_RUNTIME_DIR");
    if (runtime != variables.end() && !runtime->second.empty()) {
        std::error_code error;
        // With the error argument a missing or unreadable path gives false instead of throwing.
        if (std::filesystem::is_socket(std::filesystem::path(runtime->second) / "bus", error))
            return std::nullopt;
    }
    return std::string("disabled:");
}

} // namespace ProgramEntry

} // namespace velmo
