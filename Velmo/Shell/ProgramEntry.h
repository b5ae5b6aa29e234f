#pragma once

// What the program does at start before its application object takes over: it stops a running
// instance of the product's earlier edition (after the user agreed), copies the development build's
// and the earlier product's preferences and data once, and starts reading the keychain vault off
// the main thread.
//
// Thread contract: main thread only, before the main loop runs; the wait for the earlier edition
// serves the main loop in slices of 0.1 s meanwhile.

#include "Base/Defaults.h"
#include "Base/Environment.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Platform/ProcessLister.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmo {

// The question put to the user while the earlier edition runs, in the interface language.
struct EarlierEditionAlert {
    std::string title;
    std::string message;
    std::string continueButton;
    std::string exitButton;
    friend bool operator==(const EarlierEditionAlert&, const EarlierEditionAlert&) = default;
};

struct ProgramEntryEnvironment {
    Platform::ProcessLister& processes;
    // Shows the alert modally above every window; true only for its first button.
    std::function<bool(const EarlierEditionAlert&)> confirm;
    const Time::Clock& clock;
    // Serves the main loop until the given continuous time.
    std::function<void(Time::Nanoseconds until)> runLoopUntil;
    DefaultsStore& defaults;
    // The application's own defaults domain; nothing when it has none.
    std::optional<std::string> targetDomain;
    std::filesystem::path driveRoot;
    // The data folder the earlier product's folder moves in; nothing means the user's.
    std::optional<std::filesystem::path> appSupport;
    VelmoLog& log;
    // Where the vault is first read, off the main thread.
    TaskQueue& utility;
    std::function<void()> preloadVault;
};

namespace ProgramEntry {

// The identifier the earlier edition runs under.
inline constexpr const char* earlierEditionIdentifier = "dev.local.zub";
inline constexpr std::chrono::milliseconds quitWait{5000};
inline constexpr std::chrono::milliseconds waitSlice{100};

EarlierEditionAlert earlierEditionAlert();

// Asks the running instances of the earlier edition to quit and waits up to 5 s for them. False
// when the program must end now (status 0): the user chose not to go on, or an instance still runs.
bool stopEarlierEdition(const ProgramEntryEnvironment& environment);
// The development build's preferences, then the earlier product's preferences and folders.
void migrate(const ProgramEntryEnvironment& environment);
// All of the above in order, then the vault's first read queued on the utility queue. False when
// the program must end now.
bool prepare(const ProgramEntryEnvironment& environment);

// The session bus address the program sets for itself before any library looks for the bus, or
// nothing to keep the environment's. Without DBUS_SESSION_BUS_ADDRESS and without the user's bus
// at $XDG_RUNTIME_DIR/bus, every D-Bus library in the process would autolaunch a bus of its own
// for the display (and the keyring and the accessibility bus behind it); the program runs without
// the services that need a bus instead: an address no library connects to or launches from.
std::optional<std::string> sessionBusAddress(const Environment::Variables& variables);

} // namespace ProgramEntry

} // namespace velmo
