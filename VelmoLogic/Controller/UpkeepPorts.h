#pragma once

// What the controller's install and upkeep flows need of the desktop beyond the selection road:
// the install confirmation, the reader's click probe and its synthetic copies, the program's own
// windows, the screens and the notice with an undo button. The application gives Qt and X11
// forms, tests give recording doubles. All are used on the main thread only.

#include "Base/Geometry.h"
#include "VelmoLogic/Controller/SelectionReader.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace velmo {

namespace Platform {
class Screens;
}

// The wording of one install confirmation.
struct InstallQuestion {
    std::string message;
    std::string informative;
    std::string confirmTitle;
    std::string cancelTitle;
    friend bool operator==(const InstallQuestion&, const InstallQuestion&) = default;
};

// The modal question before an install. Escape cancels; Return confirms nothing, so a stray key
// press cannot accept an extension. True only when the confirm button was clicked.
class InstallConfirmation {
public:
    virtual ~InstallConfirmation() = default;
    virtual bool confirm(const InstallQuestion& question) = 0;
};

// The reader's side of a click into a field and of its synthetic copies.
class ClickReader {
public:
    virtual ~ClickReader() = default;
    // The clicked element; remembers it for the next probe.
    virtual std::optional<ClickProbe> probeClick(Point at) = 0;
    // Runs `then` once no synthetic copy of the reader is in flight: at once when none is.
    virtual void whenNoCopyInFlight(std::function<void()> then) = 0;
};

// The program's own visible top-level windows.
class OwnWindows {
public:
    virtual ~OwnWindows() = default;
    virtual bool contain(Point point) = 0;
};

// The desktop services of the upkeep flows; each may be missing, and then its flow does nothing
// (a missing confirmation declines every install that asks).
struct UpkeepServices {
    InstallConfirmation* confirmation = nullptr;
    ClickReader* clickReader = nullptr;
    OwnWindows* ownWindows = nullptr;
    Platform::Screens* screens = nullptr;
};

// The program's reader as a click reader.
class ReaderClicks : public ClickReader {
public:
    explicit ReaderClicks(std::shared_ptr<SelectionReader> reader) : reader_(std::move(reader)) {}
    std::optional<ClickProbe> probeClick(Point at) override { return reader_->probeClick(at); }
    void whenNoCopyInFlight(std::function<void()> then) override {
        reader_->whenNoCopyInFlight(std::move(then));
    }

private:
    std::shared_ptr<SelectionReader> reader_;
};

} // namespace velmo
