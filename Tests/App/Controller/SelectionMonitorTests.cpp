/*
 * Feeds mouse, key and scroll events to a SelectionMonitor and checks which dismissals and
 * selection reports come out, and when. In most tests a Rig supplies simulated input and a queue
 * on a fake clock: play delivers a script step by step, the monitor's hooks write each call down
 * with its time, and the list is compared with the expected one. The monitor must be started
 * before events are delivered. Other tests look at starting, at the counts taken at a press and at
 * destruction with a report pending. The last one takes real input from a private X server but
 * keeps the fake clock for the delay.
 */
#include "Actions/KeySender.h"
#include "Platform/Linux/LinuxInputSource.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Sim/SimInputSource.h"
#include "Platform/Sim/SimPasteboard.h"
#include "Platform/Sim/SimPrimarySelection.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/Xdotool.h"
#include "Support/XvfbServer.h"
#include "VelmoLogic/Controller/SelectionMonitor.h"
#include "VelmoLogic/Settings/ShortcutRecorder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using Platform::InputEvent;
using Platform::InputEventType;
// Used for the copy chord in the table, once as the program's own key and once as someone else's.
constexpr std::uint16_t keyCodeC = 8;

// The click count comes with the event, as the input source reports it: a double click's second
// press carries 2. The monitor is not left to work it out from times and places.
InputEvent down(double x, double y, std::int64_t clicks = 1, Modifiers held = {}) {
    return {InputEventType::leftMouseDown, {x, y}, clicks, held};
}
InputEvent moveTo(double x, double y) {
    return {InputEventType::leftMouseDragged, {x, y}, 0, {}};
}
InputEvent up(double x, double y, std::int64_t clicks = 1, Modifiers held = {}) {
    return {InputEventType::leftMouseUp, {x, y}, clicks, held};
}
// A userData of 0 makes it a key from elsewhere; KeySender::eventMarker makes it one the program
// sent itself. Code 0 with Control is the select-all chord of the table.
InputEvent key(std::uint16_t code, Modifiers held = {}, std::uint32_t userData = 0) {
    return {InputEventType::keyDown, {}, 0, held, code, userData};
}
InputEvent scroll() {
    return InputEvent::of(InputEventType::scrollWheel);
}

// Moves the fake clock on between two events, which also runs the reports that fall due meanwhile.
struct Wait {
    std::chrono::milliseconds by;
};
// Switches the shortcut recorder's shared flag in the middle of a script.
struct Recording {
    bool on;
};
using Step = std::variant<InputEvent, Wait, Recording>;

// A missing point becomes "-", so a call without a point differs from one at 0,0. Whole
// coordinates print without decimals, as in "10,20".
std::string describe(std::optional<Point> point) {
    if (!point) return "-";
    std::ostringstream text;
    text << point->x << "," << point->y;
    return text.str();
}

// The switch has no default, so a compiler with that warning on points out a gesture added later.
// The "?" is left for values outside the enum.
const char* nameOf(SelectionGesture gesture) {
    switch (gesture) {
    case SelectionGesture::drag:
        return "drag";
    case SelectionGesture::multiClick:
        return "multiClick";
    case SelectionGesture::shiftClick:
        return "shiftClick";
    case SelectionGesture::selectAll:
        return "selectAll";
    case SelectionGesture::focusClick:
        return "focusClick";
    case SelectionGesture::optionClick:
        return "optionClick";
    }
    return "?";
}

// A monitor over simulated input, with every call it makes written down with its time in ms.
struct Rig {
    Rig() {
        // A place that no event in the table uses. "dismiss 7,800" thus shows that a press
        // dismisses with the pointer location from the screens and not with the event's own point.
        screens.setMouseLocation({7, 800});
        monitor.onDismiss = [this](std::optional<Point> point) {
            calls.push_back(stamp() + " dismiss " + describe(point));
        };
        monitor.onSelectionEnded = [this](std::optional<Point> point, SelectionGesture gesture) {
            calls.push_back(stamp() + " " + nameOf(gesture) + " " + describe(point));
        };
        monitor.onSelectionSettling = [this](std::optional<Point> point, SelectionGesture gesture) {
            calls.push_back(stamp() + " settling " + nameOf(gesture) + " " + describe(point));
        };
    }
    // The recording flag is shared by the whole process, and a script may end with it on. Left on,
    // it would silence the keys of the next case.
    ~Rig() { ShortcutRecorder::setRecording(false); }

    // The clock counts nanoseconds, so 75,000,000 becomes "75". The division drops fractions of a
    // millisecond.
    std::string stamp() const { return std::to_string(clock.monotonicNow() / 1'000'000); }

    // Plays the script, then lets every pending report fall due.
    std::vector<std::string> play(const std::vector<Step>& script) {
        for (const Step& step : script) {
            // A step holds exactly one of the three kinds, so just one of these branches runs.
            if (const auto* event = std::get_if<InputEvent>(&step)) input.deliver(*event);
            if (const auto* wait = std::get_if<Wait>(&step)) queue.advance(wait->by);
            if (const auto* recording = std::get_if<Recording>(&step))
                ShortcutRecorder::setRecording(recording->on);
        }
        // Well past the 100 ms delay. The reports still carry the times they were due, such as 75
        // and 100, because the clock moves along with the queue and does not jump to the end
        // first.
        queue.advance(1s);
        return calls;
    }

    Time::FakeClock clock;
    ManualQueue queue{clock};
    Platform::SimInputSource input;
    Platform::SimPasteboard pasteboard;
    Platform::SimPrimarySelection primary;
    Platform::SimScreens screens;
    // Declared after the sources and the queue it refers to, so it is destroyed before them.
    SelectionMonitor monitor{input, pasteboard, primary, screens, queue};
    std::vector<std::string> calls;
};

// A release or select-all key arms two calls, settling after 75 ms and the report after 100 ms. A
// later press drops them; a scroll or another key only dismisses. In the double click the first
// release at 0 would report at 100, but the press at 30 cancels it, and the second release at 30
// gives 105 and 130. In the last case the press at 99 comes after settling but in time to stop the
// report.
TEST(SelectionMonitor, TurnsEventScriptsIntoCalls) {
    const std::uint32_t own = KeySender::eventMarker;
    struct Case {
        const char* name;
        std::vector<Step> script;
        // The calls in order, each with its time in ms, its name and its point.
        std::vector<std::string> expected;
    };
    // The drag limit is a distance: from 10,20 to 13,24 is the root of 9 + 16, exactly 5, and
    // stays a click. At 5.01 it becomes a drag and remains one even when the pointer returns to
    // its start. Shift at the release or a click count of 2 outranks the drag. Auto-repeat arms
    // the report anew: the second key at 60 moves the calls to 135 and 160.
    const std::vector<Case> cases = {
        {"a click reports a focus click after 100 ms",
         {down(10, 20), up(10, 20)},
         {"0 dismiss 7,800", "75 settling focusClick 10,20", "100 focusClick 10,20"}},
        {"an option click",
         {down(10, 20, 1, Modifier::Alt), up(10, 20, 1, Modifier::Alt)},
         {"0 dismiss 7,800", "75 settling optionClick 10,20", "100 optionClick 10,20"}},
        {"a shift click",
         {down(10, 20), up(10, 20, 1, Modifier::Shift)},
         {"0 dismiss 7,800", "75 settling shiftClick 10,20", "100 shiftClick 10,20"}},
        {"a double click reports once",
         {down(10, 20), up(10, 20), Wait{30ms}, down(10, 20, 2), up(10, 20, 2)},
         {"0 dismiss 7,800", "30 dismiss 7,800", "105 settling multiClick 10,20", "130 multiClick 10,20"}},
        {"exactly 5 points is no drag",
         {down(10, 20), moveTo(13, 24), up(13, 24)},
         {"0 dismiss 7,800", "75 settling focusClick 13,24", "100 focusClick 13,24"}},
        {"5.01 points is a drag",
         {down(10, 20), moveTo(15.01, 20), moveTo(10, 20), up(10, 20)},
         {"0 dismiss 7,800", "75 settling drag 10,20", "100 drag 10,20"}},
        {"a drag ending with Shift",
         {down(0, 0), moveTo(50, 0), up(50, 0, 1, Modifier::Shift)},
         {"0 dismiss 7,800", "75 settling shiftClick 50,0", "100 shiftClick 50,0"}},
        {"a drag ending a double click",
         {down(0, 0, 2), moveTo(50, 0), up(50, 0, 2)},
         {"0 dismiss 7,800", "75 settling multiClick 50,0", "100 multiClick 50,0"}},
        {"a release with no click counted drops the earlier report",
         {down(1, 1), up(1, 1), Wait{50ms}, down(1, 1, 0), up(1, 1, 0)},
         {"0 dismiss 7,800", "50 dismiss 7,800"}},
        {"Ctrl+A reports select-all without a point and does not dismiss",
         {key(0, Modifier::Control)},
         {"75 settling selectAll -", "100 selectAll -"}},
        {"Shift or Alt with it dismisses",
         {key(0, Modifier::Control | Modifier::Shift), key(0, Modifier::Control | Modifier::Alt)},
         {"0 dismiss -", "0 dismiss -"}},
        {"auto-repeat replaces the report",
         {key(0, Modifier::Control), Wait{60ms}, key(0, Modifier::Control)},
         {"135 settling selectAll -", "160 selectAll -"}},
        {"the hot-key chord with a key does nothing",
         {key(8, Modifier::Super | Modifier::Alt | Modifier::Control),
          key(8, Modifier::Super | Modifier::Alt | Modifier::Control | Modifier::Shift)},
         {}},
        {"two of the chord's modifiers dismiss", {key(8, Modifier::Super | Modifier::Alt)}, {"0 dismiss -"}},
        {"keys while a shortcut is recorded", {Recording{true}, key(0, Modifier::Control), key(8)}, {}},
        {"own keys among other synthetic keys",
         {key(keyCodeC, Modifier::Control, own), key(Platform::unknownKeyCode, {}, own),
          key(keyCodeC, Modifier::Control)},
         {"0 dismiss -"}},
        {"own clicks change nothing",
         {InputEvent{InputEventType::leftMouseDown, {1, 1}, 1, {}, Platform::unknownKeyCode, own}},
         {}},
        {"a scroll dismisses without a point", {scroll()}, {"0 dismiss -"}},
        {"a key after a drag dismisses, the report still follows",
         {down(0, 0), moveTo(20, 0), up(20, 0), Wait{50ms}, key(4)},
         {"0 dismiss 7,800", "50 dismiss -", "75 settling drag 20,0", "100 drag 20,0"}},
        {"a press within the settle drops the report",
         {down(0, 0), up(0, 0), Wait{99ms}, scroll(), down(5, 5)},
         {"0 dismiss 7,800", "75 settling focusClick 0,0", "99 dismiss -", "99 dismiss 7,800"}},
    };
    for (const Case& c : cases) {
        // A new rig for each case puts the clock back to 0 and leaves no click, drag or pending
        // report from the case before.
        Rig rig;
        ASSERT_TRUE(rig.monitor.start());
        EXPECT_EQ(rig.play(c.script), c.expected) << c.name;
        // Every event counts as input that may have changed the selection, the program's own too.
        const auto events = std::count_if(c.script.begin(), c.script.end(), [](const Step& step) {
            // Waits and recording switches are steps too, but no input.
            return std::holds_alternative<InputEvent>(step);
        });
        EXPECT_EQ(rig.monitor.inputEvents(), static_cast<std::uint64_t>(events)) << c.name;
    }
}

TEST(SelectionMonitor, StartsOnceAndOnlyWithPermission) {
    Rig rig;
    // Refused by the input source, start reports false and installs no handler. The same monitor
    // can then be started once permission is there, and a second start also answers true.
    rig.input.setStartAllowed(false);
    EXPECT_FALSE(rig.monitor.start());
    EXPECT_FALSE(rig.input.hasHandler());
    rig.input.setStartAllowed(true);
    EXPECT_TRUE(rig.monitor.start());
    EXPECT_TRUE(rig.monitor.start());
    EXPECT_TRUE(rig.input.hasHandler());
}

// The counts are read at the press that begins a gesture: a terminal takes the primary selection
// as a double click's second press comes in, and that change must still count as the gesture's.
TEST(SelectionMonitor, RecordsTheCountsAtThePressThatBeginsAGesture) {
    Rig rig;
    ASSERT_TRUE(rig.monitor.start());
    // No press has come in yet, so there is no count, which is different from a count of 0.
    EXPECT_EQ(rig.monitor.pasteboardCountAtDown(), std::nullopt);
    // Both counts move before the first press, so the values read there cannot be mistaken for
    // starting values.
    rig.pasteboard.copyFromElsewhere({{{"public.utf8-plain-text", "a"}}});
    rig.primary.select();
    rig.input.deliver(down(3, 4));
    EXPECT_EQ(rig.monitor.pasteboardCountAtDown(), rig.pasteboard.changeCount());
    EXPECT_EQ(rig.monitor.primaryCountAtDown(), 1);
    EXPECT_EQ(rig.monitor.downLocation(), (Point{3, 4}));
    // The primary selection is now at 2, while the count from the press stays 1. That difference
    // is how a change during the gesture can be seen.
    rig.primary.select();
    rig.input.deliver(up(3, 4));
    EXPECT_EQ(rig.monitor.primaryCountAtDown(), 1) << "only a press reads the counts";

    // The second and third presses of a multiple click keep the first press's counts.
    for (std::int64_t clicks : {2, 3}) {
        rig.input.deliver(down(3, 4, clicks));
        // Changes between press and release, taking the selection to 3 on the double click and to
        // 4 on the triple.
        rig.primary.select();
        rig.input.deliver(up(3, 4, clicks));
        EXPECT_EQ(rig.monitor.primaryCountAtDown(), 1) << clicks << " clicks";
    }
    // A new gesture reads them again.
    rig.input.deliver(down(30, 4));
    // One change before the first press, one during it and two in the loop make 4, now read
    // because this press has a click count of 1.
    EXPECT_EQ(rig.monitor.primaryCountAtDown(), 4);
}

TEST(SelectionMonitor, AReleasedMonitorLeavesNoReportBehind) {
    Rig rig;
    bool called = false;
    {
        // A second monitor on the rig's parts, in a scope of its own, so it is gone while the
        // input and the queue live on. The rig's own monitor is not started here.
        SelectionMonitor monitor(rig.input, rig.pasteboard, rig.primary, rig.screens, rig.queue);
        monitor.onSelectionEnded = [&](std::optional<Point>, SelectionGesture) { called = true; };
        ASSERT_TRUE(monitor.start());
        rig.input.deliver(key(0, Modifier::Control));
        EXPECT_TRUE(monitor.hasPendingReport());
    }
    // Destruction has to take back both the handler and the queued calls; either one left behind
    // would later run into a monitor that no longer exists.
    EXPECT_FALSE(rig.input.hasHandler());
    EXPECT_EQ(rig.queue.pendingCount(), 0u);
    // Passes the time at which the report was due.
    rig.queue.advance(1s);
    EXPECT_FALSE(called);
}

// Real input on a private X server, the settle delay on a fake clock: the release is in (the report
// is armed) long before the clock reaches 100 ms, so nothing here depends on how fast the machine is.
TEST(SelectionMonitor, ReportsARealDragOnlyOnceTheDelayHasPassed) {
    std::string whyNot;
    std::unique_ptr<XvfbServer> server = XvfbServer::start(whyNot);
    // A machine without a usable server skips the test and gives the reason, as that says nothing
    // about the monitor.
    if (!server) GTEST_SKIP() << whyNot;
    auto connection = std::make_shared<Platform::X11Connection>(server->display());
    Platform::LinuxInputSource input(connection, {});
    Time::FakeClock clock;
    ManualQueue queue{clock};
    Platform::SimPasteboard pasteboard;
    Platform::SimPrimarySelection primary;
    Platform::SimScreens screens;
    SelectionMonitor monitor(input, pasteboard, primary, screens, queue);
    if (!monitor.start()) GTEST_SKIP() << "the server reports no raw input";
    std::vector<std::string> reports;
    // Only the final report is listened to; the dismissal at the press and the settling call are
    // not recorded here.
    monitor.onSelectionEnded = [&](std::optional<Point> point, SelectionGesture gesture) {
        reports.push_back(std::string(nameOf(gesture)) + " " + describe(point));
    };

    const auto pump = [&] {
        // Waits up to 50 ms for the connection to have something to read, then dispatches in any
        // case, so a timeout just means an empty round.
        pollfd readable{input.fileDescriptor(), POLLIN, 0};
        ::poll(&readable, 1, 50);
        input.dispatchPendingEvents();
    };
    // Presses at 100,100, moves by 80,20 and releases at 180,120, about 82 points away and far
    // over the drag limit. The pauses keep press, move and release apart. The run is over for the
    // test once a report is pending, with 20 seconds as its limit.
    ASSERT_TRUE(Xdotool::run(
        server->display(),
        {"mousemove", "100", "100", "mousedown", "1", "sleep", "0.3", "mousemove_relative", "80", "20",
         "sleep", "0.3", "mouseup", "1"},
        pump, [&] { return monitor.hasPendingReport(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(monitor.dragged());
    EXPECT_TRUE(reports.empty()) << "reported at the release";
    // Stops one millisecond short, so this step and the next pin the delay down to the exact
    // millisecond.
    queue.advance(SelectionMonitor::settleDelay - 1ms);
    EXPECT_TRUE(reports.empty()) << "reported before the delay";
    queue.advance(1ms);
    // Comparing the whole list also proves that the drag was reported once, at the point of
    // release.
    EXPECT_EQ(reports, std::vector<std::string>{"drag 180,120"});
}

} // namespace
} // namespace velmo
