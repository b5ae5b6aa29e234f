#pragma once

// Watches the session's raw input and turns it into two signals for the controller: a selection
// gesture has just ended (`onSelectionEnded`, 100 ms after the release, with the point and the
// gesture), and the user moved on (`onDismiss`, at once, on a press, a scroll or a key). It never
// reads the selection, never holds up an event, and ignores the events the program posts itself.
//
// The point given to `onDismiss` is the pointer, for testing against the program's own panels.
//
// `readAheadLead` before a report is due, `onSelectionSettling` tells of it with the same point and
// gesture, so that what can be read without effects is read while the gesture settles; whatever
// drops the report drops that call too. What was read then holds only while no event came since:
// `inputEvents` counts them all.
//
// Thread contract: main thread only; the input source's handler, the settle task on `mainQueue`
// and the callbacks all run there, so the fields need no lock. Destroying the monitor drops its
// pending report and detaches it from the source.

#include "Base/Geometry.h"
#include "Base/Queue.h"
#include "Platform/InputSource.h"
#include "Platform/Pasteboard.h"
#include "Platform/PrimarySelection.h"
#include "Platform/Screens.h"
#include "Selection/SelectionGesture.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmo {

class SelectionMonitor {
public:
    static constexpr std::chrono::milliseconds settleDelay{100};
    // Long enough for a read of what is selected; short enough that the application has long taken
    // in the release.
    static constexpr std::chrono::milliseconds readAheadLead{25};

    SelectionMonitor(Platform::InputSource& input, Platform::Pasteboard& pasteboard,
                     Platform::PrimarySelection& primary, Platform::Screens& screens, TaskQueue& mainQueue);
    ~SelectionMonitor();
    SelectionMonitor(const SelectionMonitor&) = delete;
    SelectionMonitor& operator=(const SelectionMonitor&) = delete;

    std::function<void(std::optional<Point> point, SelectionGesture gesture)> onSelectionEnded;
    std::function<void(std::optional<Point> point, SelectionGesture gesture)> onSelectionSettling;
    std::function<void(std::optional<Point> point)> onDismiss;

    // Starts listening; true once the source listens (later calls change nothing and say true).
    bool start();

    // One event of the source; public so that the source's handler and the benchmark reach it.
    void handle(const Platform::InputEvent& event);

    Point downLocation() const { return downLocation_; }
    bool dragged() const { return dragged_; }
    // The pasteboard's change count read at the left-button press that began the last gesture (the
    // first press of a double or triple click: an application takes its selection during the
    // gesture, perhaps already at the second press); nothing before the first.
    std::optional<std::int64_t> pasteboardCountAtDown() const { return pasteboardCountAtDown_; }
    // The primary selection's change count read at the same moment.
    std::optional<std::int64_t> primaryCountAtDown() const { return primaryCountAtDown_; }
    bool hasPendingReport() const { return pending_.valid(); }
    // The events the source has handed over so far, the program's own included.
    std::uint64_t inputEvents() const { return inputEvents_; }

private:
    void press(const Platform::InputEvent& event);
    void release(const Platform::InputEvent& event);
    void keyDown(const Platform::InputEvent& event);
    void dismiss(std::optional<Point> point);
    void scheduleReport(std::optional<Point> point, SelectionGesture gesture);
    void cancelPending();

    Platform::InputSource& input_;
    Platform::Pasteboard& pasteboard_;
    Platform::PrimarySelection& primary_;
    Platform::Screens& screens_;
    TaskQueue& mainQueue_;

    bool started_ = false;
    Point downLocation_;
    bool dragged_ = false;
    std::optional<std::int64_t> pasteboardCountAtDown_;
    std::optional<std::int64_t> primaryCountAtDown_;
    TaskHandle pending_;
    TaskHandle settling_;
    std::uint64_t inputEvents_ = 0;
};

} // namespace velmo
