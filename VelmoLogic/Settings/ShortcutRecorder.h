#pragma once

// Recording a keyboard shortcut by pressing it. `ShortcutRecording` is the control's state without
// the view: idle, or waiting for keys with at most one press pending for its twin. The view feeds
// it key presses in the program's key codes and the held modifiers, and draws what `display` says:
// a recorded combination in the desktop's names of its keys ("Ctrl+Alt+K"), while the value kept
// is the stored text ("control option K").
//
// While any control records, the process-wide flag is up: the selection monitor then ignores key
// presses, and the hook the application sets pauses the global hot key until the recording ends,
// whichever way it ends.
//
// Thread contract: `isRecording` is safe from any thread; everything else runs on the main thread.

#include "Base/Modifier.h"
#include "Base/Queue.h"
#include "Extension/ShortcutCombo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmo {

namespace ShortcutRecorder {

bool isRecording();
void setRecording(bool recording);
// Called with true when the first recording starts and with false when it ends.
void setOnRecordingChange(std::function<void(bool)> hook);

} // namespace ShortcutRecorder

// The program's key of a key symbol the desktop's keyboard reports, and whether it sits on the
// keypad; nothing for a symbol the program has no key for. The desktop's backend holds the table.
struct SymbolKey {
    std::uint16_t keyCode = 0;
    bool numericPad = false;
};
using KeySymbolReader = std::function<std::optional<SymbolKey>(unsigned long keySymbol)>;

class ShortcutRecording {
public:
    // How long a first press waits for the same combination again.
    static constexpr std::chrono::milliseconds pressWindow{400};

    // What the control shows.
    struct Display {
        enum class Style { prompt, placeholder, combination, plain };
        Style style = Style::placeholder;
        std::string text; // the main text (a localised prompt, the combination or the plain value)
        bool accentBorder = false;
        bool clearVisible = false;
        std::string tooltip; // the combination or the plain value, empty when none
    };

    explicit ShortcutRecording(TaskQueue& main);
    ~ShortcutRecording();
    ShortcutRecording(const ShortcutRecording&) = delete;
    ShortcutRecording& operator=(const ShortcutRecording&) = delete;

    // Called with each value the user records, clears or confirms.
    std::function<void(const std::string&)> onCommit;
    // Called after every change of what `display` gives.
    std::function<void()> onRefresh;
    // Called when a recording ends, so that the view can give up the keyboard focus.
    std::function<void()> onStopped;

    const std::string& value() const { return value_; }
    // The owner's stored value; a recording in progress goes on.
    void setValue(std::string value);
    bool recording() const { return recording_; }
    Display display() const;

    void start();
    // One key press while recording, with the time of the event in seconds. Gives whether the
    // press was taken (every press is while recording).
    struct Press {
        std::uint16_t keyCode = 0;
        Modifiers modifiers;
        bool numericPad = false;
    };
    bool keyDown(Press press, bool isRepeat, double timestamp);
    // Ends the recording; a pending press is committed on the next turn of the main queue.
    void stop();
    void clear();

private:
    void commit(std::string text);
    void refresh();

    TaskQueue* main_;
    std::string value_;
    bool recording_ = false;
    DoublePressRecorder doublePress_{0.4};
    TaskHandle pendingTimer_;
    // Delayed steps hold this weakly; they do nothing once the recording object is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace velmo
