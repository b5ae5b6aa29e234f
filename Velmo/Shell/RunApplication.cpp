#include "Velmo/Shell/RunApplication.h"

#include "Base/Defaults.h"
#include "Base/Environment.h"
#include "Platform/Linux/LinuxVaultStore.h"
#include "Settings/KeychainVault.h"
#include "Settings/VelmoPaths.h"
#include "Sync/DevicePrefs.h"
#include "Velmo/Shell/AppDesktop.h"
#include "Velmo/Shell/ControlStyle.h"
#include "Velmo/Shell/DisplayLoss.h"
#include "Velmo/Shell/InstanceChannel.h"
#include "Velmo/Shell/ProgramEntry.h"
#include "Velmo/Shell/QtShellServices.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace velmo {

int runApplication(int& argc, char** argv) {
    // Before the toolkit and the backends look for a session bus.
    if (auto address = ProgramEntry::sessionBusAddress(Environment::variables()))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName("velmo");
    ControlStyle::install();
    std::vector<std::string> arguments(argv, argv + argc);
    // No main window: closing the last window (the settings, an alert) never ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
    const auto socket = InstanceChannel::socketFor(InstanceLock::lockFile(display));
    // The running instance may work in another folder: relative paths are read against ours.
    std::error_code noFolder;
    const auto handed = InstanceChannel::handedArguments(arguments, std::filesystem::current_path(noFolder));
    auto lock = InstanceLock::acquire(display);
    if (!lock) {
        // What this start was asked to open goes to the instance that runs; a start with nothing
        // to open (the desktop's launcher) brings up the running instance's settings.
        if (InstanceChannel::send(socket, handed)) return 0;
        std::fputs("Velmo is already running on this display.\n", stderr);
        return 0;
    }
    auto channel = InstanceChannel::listen(socket);

    VelmoLog& log = VelmoLog::shared();
    auto& defaults = FileDefaults::standard();
    // The vault's one store for the whole run, in place before anything reads the vault.
    ProcessWideOverride<std::shared_ptr<Platform::VaultStore>> vaultStore(
        KeychainVault::sharedStore(), std::make_shared<Platform::LinuxVaultStore>(defaults, log));

    SerialQueue utility;
    {
        QtTaskQueue loopQueue;
        Platform::LinuxProcessLister processes(
            std::map<std::string, std::string>{{ProgramEntry::earlierEditionIdentifier, "zub"}});
        ProgramEntryEnvironment entry{
            .processes = processes,
            .confirm = confirmWithAlert,
            .clock = Time::systemClock(),
            .runLoopUntil =
                [](Time::Nanoseconds until) {
                    auto left = until - Time::systemClock().continuousNow();
                    if (left <= 0) return;
                    QEventLoop slice;
                    QTimer::singleShot(static_cast<int>(left / 1'000'000) + 1, &slice, &QEventLoop::quit);
                    slice.exec();
                },
            .defaults = defaults,
            .targetDomain = std::string(DevicePrefs::applicationDomain),
            .driveRoot = VelmoPaths::cloudDriveRoot(),
            .appSupport = std::nullopt,
            .log = log,
            .utility = utility,
            .preloadVault = [] { KeychainVault::shared().preload(); },
        };
        if (!ProgramEntry::prepare(entry)) return 0;
    }

    // The menu's Quit, the signals and the session's end all quit the same way. The signals are
    // caught before the tray item shows, which is as soon as the composition root starts: a signal
    // that comes while the rest is made ends the program in order once its event loop runs.
    QuitRequests quitRequests;
    TerminationSignal polite(quitApplication);
    AppDesktop app(log, arguments, quitApplication);
    // From here on a lost X server ends the program in order, whichever connection notices first.
    DisplayLoss displayLoss(app.desktop().connection, log, [&app] { app.terminate(); });
    std::unique_ptr<DescriptorWatch> channelWatch;
    if (channel) {
        channelWatch = std::make_unique<DescriptorWatch>(channel->descriptor(), [&app, &channel] {
            if (auto received = channel->receive()) app.handOver(*received);
        });
    }
    app.launch(handed);
    QApplication::exec();
    app.terminate();
    return 0;
}

} // namespace velmo
