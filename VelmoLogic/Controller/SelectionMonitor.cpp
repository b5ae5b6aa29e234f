#include "VelmoLogic/Controller/SelectionMonitor.h"

#include "Actions/KeySender.h"
#include "VelmoLogic/Settings/ShortcutRecorder.h"

#include <algorithm>

namespace velmo {

using Platform::InputEvent;
using Platform::InputEventType;

SelectionMonitor::SelectionMonitor(Platform::InputSource& input, Platform::Pasteboard& pasteboard,
                                   Platform::PrimarySelection& primary, Platform::Screens& screens,
                                   TaskQueue& mainQueue)
    : input_(input), pasteboard_(pasteboard), primary_(primary), screens_(screens), mainQueue_(mainQueue) {}

SelectionMonitor::~SelectionMonitor() {
    if (started_) input_.setHandler(nullptr);
    cancelPending();
}

bool SelectionMonitor::start() {
    if (started_) return true;
    if (!input_.start()) return false;
    input_.setHandler([this](const InputEvent& event) { handle(event); });
    started_ = true;
    return true;
}

void SelectionMonitor::handle(const InputEvent& event) {
    ++inputEvents_;
    // The program's own synthetic keys never dismiss the bar or start a report.
    if (event.userData == KeySender::eventMarker) return;
    switch (event.type) {
    case InputEventType::leftMouseDown:
        press(event);
        return;
    case InputEventType::leftMouseDragged:
        if (SelectionGestures::isDrag(event.location.x - downLocation_.x, event.location.y - downLocation_.y))
            dragged_ = true;
        return;
    case InputEventType::leftMouseUp:
        release(event);
        return;
    case InputEventType::keyDown:
        keyDown(event);
        return;
    case InputEventType::scrollWheel:
        dismiss(std::nullopt);
        return;
    }
}

void SelectionMonitor::press(const InputEvent& event) {
    downLocation_ = event.location;
    dragged_ = false;
    // A press that goes on with a double or triple click keeps the counts of its first press.
    if (event.clickCount < 2 || !primaryCountAtDown_) {
        pasteboardCountAtDown_ = pasteboard_.changeCount();
        primaryCountAtDown_ = primary_.changeCount();
    }
    cancelPending();
    if (onDismiss) onDismiss(screens_.mouseLocation());
}

void SelectionMonitor::release(const InputEvent& event) {
    const std::optional<SelectionGesture> gesture = SelectionGestures::classify(
        static_cast<int>(std::clamp<std::int64_t>(event.clickCount, -1, 1'000)),
        event.modifiers.contains(Modifier::Shift), dragged_, event.modifiers.contains(Modifier::Alt));
    if (gesture) scheduleReport(event.location, *gesture);
}

void SelectionMonitor::keyDown(const InputEvent& event) {
    if (ShortcutRecorder::isRecording()) return;
    if (event.modifiers == Modifier::Control && event.keyCode == Platform::keyCodeA) {
        scheduleReport(std::nullopt, SelectionGesture::selectAll);
        return;
    }
    // The program's own hot key is such a chord; Shift does not matter.
    constexpr Modifiers chord = {Modifier::Control, Modifier::Alt, Modifier::Super};
    if (event.modifiers.containsAll(chord)) return;
    dismiss(std::nullopt);
}

void SelectionMonitor::dismiss(std::optional<Point> point) {
    if (onDismiss) onDismiss(point);
}

void SelectionMonitor::scheduleReport(std::optional<Point> point, SelectionGesture gesture) {
    cancelPending();
    settling_ = mainQueue_.asyncAfter(settleDelay - readAheadLead, [this, point, gesture] {
        settling_ = {};
        if (onSelectionSettling) onSelectionSettling(point, gesture);
    });
    pending_ = mainQueue_.asyncAfter(settleDelay, [this, point, gesture] {
        pending_ = {};
        if (onSelectionEnded) onSelectionEnded(point, gesture);
    });
}

void SelectionMonitor::cancelPending() {
    for (TaskHandle* task : {&settling_, &pending_}) {
        if (!task->valid()) continue;
        mainQueue_.cancel(*task);
        *task = {};
    }
}

} // namespace velmo
