/*
 * Builds a `PopupPanel` on fakes that the fixture owns, so a test can set the surroundings, call
 * the panel and inspect the outcome. The panel owns its window and collapse button doubles, but
 * these write into records held by the fixture, where the test reads them. Work on the queue moves
 * on through `advanceMs`, and an animation ends when the test runs its stored completion. What the
 * panel logs about avoiding is read back from the log file.
 */
#pragma once

// A bar panel on a manual main queue and a fake clock, over in-memory screens, window list and
// accessibility trees, with a window double that records what the panel asks of it and a log in
// a temporary folder.

#include "Base/Queue.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimFrontApplication.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimTextMeasurer.h"
#include "Platform/Sim/SimWindowList.h"
#include "Support/LogFile.h"
#include "Support/TemporaryFolder.h"
#include "VelmoLogic/Bar/PopupPanel.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo::testing {

struct WindowRecord {
    Rect frame;
    bool visible = false;
    bool dark = false;
    // Counts calls, not changes: ordering an already visible window to the front adds one again.
    int frontOrders = 0;
    int orderOuts = 0;
    // Every frame set at once, in order.
    std::vector<Rect> placed;
    int stops = 0;
    // Target and seconds of each animated move; these do not appear in `placed`.
    std::vector<std::pair<Rect, double>> moves;
    // The completion of the last animated move, until the test runs it.
    std::function<void()> pendingCompletion;
};

// Holds only a reference, so the record must outlive the double.
class RecordingPanelWindow : public PanelWindow {
public:
    explicit RecordingPanelWindow(WindowRecord& record) : record_(record) {}
    Rect frame() const override { return record_.frame; }
    void setFrame(const Rect& frame) override {
        record_.frame = frame;
        record_.placed.push_back(frame);
    }
    void animateFrame(const Rect& frame, double seconds, std::function<void()> completion) override {
        // Jumps to the target at once, so `frame()` reports the end position while the completion
        // is still pending.
        record_.frame = frame;
        record_.moves.push_back({frame, seconds});
        // A second move replaces a completion that has not run; the earlier one is dropped
        // uncalled.
        record_.pendingCompletion = std::move(completion);
    }
    // Only counted: the frame and any pending completion stay as they were.
    void stopAnimation() override { ++record_.stops; }
    void orderFront() override {
        record_.visible = true;
        ++record_.frontOrders;
    }
    void orderOut() override {
        record_.visible = false;
        ++record_.orderOuts;
    }
    bool isVisible() const override { return record_.visible; }
    void setDarkAppearance(bool dark) override { record_.dark = dark; }

private:
    WindowRecord& record_;
};

struct CollapseRecord {
    int hides = 0;
    // Set by the test; while empty, the panel is told that the button has no visible frame.
    std::optional<Rect> frame;
};

class RecordingCollapseButton : public CollapseButtonPanel {
public:
    explicit RecordingCollapseButton(CollapseRecord& record) : record_(record) {}
    // Leaves `frame` alone, so `visibleFrame` keeps its answer after a hide until the test changes
    // it.
    void hide() override { ++record_.hides; }
    std::optional<Rect> visibleFrame() const override { return record_.frame; }

private:
    CollapseRecord& record_;
};

inline BarItem panelItem(std::string id) {
    BarItem item;
    // Copied before the next line moves `id` away; in the other order the title would read a
    // moved-from string.
    item.title = id;
    item.id = std::move(id);
    item.icon = IconSpec::parse("star");
    return item;
}

class PanelTest : public ::testing::Test {
public:
    static constexpr std::int32_t ownPID = 100;

    PanelTest() {
        // One screen of 1440 by 900. The second rectangle starts at y 25 and is 875 high, so it
        // leaves out a strip of 25 and ends at the same edge, 900.
        screens.setScreens({{{0, 0, 1440, 900}, {0, 25, 1440, 875}}});
        screens.setMouseLocation({0, 0});
        panel = PopupPanel::create(
            {queue, queue, clock, measurer, preferences, screens, windows, front,
             std::make_shared<AXObstacleProbe>(accessibility, clock), log, ownPID},
            [this](const std::shared_ptr<BarModel>&) {
                // Every window the panel asks for writes to this same record.
                return std::make_unique<RecordingPanelWindow>(window);
            },
            std::make_unique<RecordingCollapseButton>(collapse));
    }

    // The default gives item0, item1 and item2, with titles equal to their ids.
    std::vector<BarItem> items(int count = 3) {
        std::vector<BarItem> result;
        for (int index = 0; index < count; ++index)
            result.push_back(panelItem("item" + std::to_string(index)));
        return result;
    }

    void show(const Rect& selection, BarAppearance look = {}) {
        panel->show(items(), false, look, selection);
    }

    void advanceMs(std::int64_t ms) { queue.advance(std::chrono::milliseconds(ms)); }

    std::vector<std::string> avoidLines() {
        std::vector<std::string> lines;
        // Keeps lines that begin with the tag and cuts off its 8 characters, space included:
        // "[avoid] left" becomes "left".
        for (const std::string& line : logLines(folder.path() / "test.log"))
            if (line.rfind("[avoid] ", 0) == 0) lines.push_back(line.substr(8));
        return lines;
    }

    // Members are built in this order: the log needs the folder's path and the queue needs the
    // clock, so both must come after them.
    TemporaryFolder folder;
    VelmoLog log{folder.path() / "test.log", 1 << 20, true};
    Time::FakeClock clock;
    ManualQueue queue{clock};
    Platform::SimTextMeasurer measurer;
    Platform::SimDesktopPreferences preferences;
    Platform::SimScreens screens;
    Platform::SimWindowList windows;
    Platform::SimFrontApplication front;
    Platform::SimAccessibility accessibility;
    WindowRecord window;
    CollapseRecord collapse;
    // Declared last so that the fixture releases it first, while the records and fakes it refers
    // to still exist.
    std::shared_ptr<PopupPanel> panel;
};

} // namespace velmo::testing
