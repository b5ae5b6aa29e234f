#pragma once

// Posts the program's synthetic keyboard events and pastes texts through the general pasteboard,
// putting the user's pasteboard back afterwards. It also keeps the count of the program's own
// pasteboard operations that will end with a restore, so that watchers do not take the program's
// writes for copies by the user.
//
// No key pressed with Control (or Command, which becomes Control) goes to a terminal: a terminal
// reads it as a control character and hands it to the program running there (Control+C
// interrupts it, Control+D ends its input). Every post passes that check, whoever asks for it; a
// refused press says so to its caller.
//
// Thread contract: main thread only. Every operation, the delayed restore and the waits between
// key steps run on the main queue handed in; the sender must outlive the items it puts there.

#include "Actions/PasteboardSnapshot.h"
#include "Base/Queue.h"
#include "Base/VelmoLog.h"
#include "Extension/ExtensionAction.h"
#include "Extension/KeyCombo.h"
#include "Platform/Accessibility.h"
#include "Platform/FrontApplication.h"
#include "Platform/KeyEventPoster.h"
#include "Platform/Pasteboard.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class KeySender {
public:
    struct Environment {
        Platform::Pasteboard& pasteboard;
        Platform::KeyEventPoster& poster;
        TaskQueue& mainQueue;
        VelmoLog& log;
        // Tell whether the front application is a terminal.
        Platform::FrontApplication& frontApplication;
        Platform::Accessibility& accessibility;
    };

    // Stops a key sequence between steps once its run no longer holds the front application.
    struct Guard {
        // The front application the run began with; 0 when unknown, then the context token decides.
        std::int32_t expectedProcessIdentifier = 0;
        // The controller's current context token, and the one the run began with.
        std::function<std::uint64_t()> currentContextToken;
        std::uint64_t contextToken = 0;
        // True once the run is over; may be empty.
        std::function<bool()> shouldStop;
    };

    // Carried by every event the sender posts ("VELM"), so that the selection watcher can tell
    // the program's own keys from the user's.
    static constexpr std::uint32_t eventMarker = 0x56454C4D;
    // Virtual key codes of X, C and V.
    static constexpr std::uint16_t keyX = 7;
    static constexpr std::uint16_t keyC = 8;
    static constexpr std::uint16_t keyV = 9;
    // How long a paste leaves its text on the pasteboard before the user's content comes back.
    static constexpr std::chrono::milliseconds restoreDelay{300};

    explicit KeySender(Environment environment);
    KeySender(const KeySender&) = delete;
    KeySender& operator=(const KeySender&) = delete;

    // Each answers whether every event of the press was posted; false, with nothing posted, when
    // the press was refused because the front application is a terminal.
    bool pressCut() { return pressCommandKey(keyX); }
    bool pressCopy() { return pressCommandKey(keyC); }
    bool pressPaste() { return pressCommandKey(keyV); }
    bool pressCommandKey(std::uint16_t keyCode);

    // Sends the steps in order; `done` learns whether every step was sent (a press refused for a
    // terminal stops the sequence). Waits suspend on the main queue, so other work runs between
    // the steps.
    void sendKeySteps(std::vector<KeyStep> steps, KeyComboTarget target, std::optional<Guard> guard,
                      std::function<void(bool)> done);

    // Pastes the text into the front application. With `restore`, the pasteboard the user had
    // before the first of several quick pastes comes back shortly after, unless someone else
    // changed the pasteboard in between; without it the text stays on the pasteboard. False when
    // the paste keys could not be posted or were refused for a terminal.
    bool pasteText(const std::string& text, bool restore);
    // Restores a pending snapshot at once; called before any other write of the program to the
    // pasteboard, so that a pending snapshot is never overwritten.
    void restorePasteboardNow();

    // The program's own pasteboard operations that hold a snapshot for a later restore. The
    // selection reader raises it for its synthetic copies; it never falls below 0.
    int pasteboardOperationsInFlight() const { return operationsInFlight_; }
    void beginPasteboardOperation() { ++operationsInFlight_; }
    void endPasteboardOperation(bool restored);
    void setOnPasteboardOperationEnded(std::function<void(bool)> hook) {
        onOperationEnded_ = std::move(hook);
    }

private:
    struct StepRun;

    // True when a key with these flags reaches a terminal as a control character: every key
    // pressed with Control or Command, whatever else is held.
    static bool readsAsControlCharacter(std::uint64_t flags);
    // True when the front application is a terminal, by its window's names or its focused
    // element's role.
    bool frontIsTerminal();

    // Whether every event was posted; one that could not be made is skipped, the rest still go.
    // False when refused for a terminal; nothing was posted then.
    bool postEvents(std::uint16_t keyCode, std::uint64_t flags, Platform::KeyEventDestination destination,
                    std::int32_t processIdentifier);
    void sendStep(std::shared_ptr<StepRun> run);
    void clearRestore();

    Environment environment_;
    std::optional<TaskHandle> restoreTask_;
    std::optional<PasteboardSnapshot> pendingSnapshot_;
    std::optional<std::int64_t> ownChangeCount_;
    int operationsInFlight_ = 0;
    std::function<void(bool)> onOperationEnded_;
};

} // namespace velmo
