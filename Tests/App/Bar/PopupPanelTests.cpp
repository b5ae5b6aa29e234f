/*
 * Runs the popup panel through shows, its avoid pass, refits and a drag off the bar, on simulated
 * screens, windows and accessibility elements. A test arranges the desktop, shows a bar, steps the
 * queue with advanceMs and then reads the recorded window, the model and the avoid log. Exact
 * milliseconds matter: the bar appears 16 ms after the show, and the avoid pass checks at 40, 150,
 * 400, 800 and 1500 ms. Tests of placement alone switch avoidOtherBars off, so that the pass adds
 * no moves or log lines.
 */
#include "Support/GeometryTesting.h"
#include "Support/PanelTesting.h"
#include "VelmoLogic/Bar/PanelAvoidPass.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using testing::PanelTest;

const Rect selection{600, 382, 200, 18};

// Builds one entry of the simulated window list. The defaults give an opaque window of process 7,
// so a caller spells out alpha or pid just where its case depends on them.
Platform::ListedWindow listed(std::string owner, std::int64_t layer, Rect bounds, double alpha = 1,
                              std::optional<std::int32_t> pid = 7) {
    return {pid, std::move(owner), layer, alpha, bounds};
}

// The desktop of the other-bars example: one floating tool window near the selection, and windows
// rejected for several reasons.
std::vector<Platform::ListedWindow> exampleDesktop() {
    // Of these eight, the tool window is the one obstacle the pass keeps. Window Server, Ghost,
    // Foo and the editor get a rejected line in the log; the editor's 500,380 500x100 holds the
    // whole selection at 600,382 200x18. The nameless window, Velmo and the one without a process
    // turn up in neither place.
    return {listed("Window Server", 25, {650, 300, 100, 40}),
            listed("com.example.tool", 3, {700, 340, 700, 100}),
            listed("com.example.editor", 0, {500, 380, 500, 100}),
            listed("", 0, {100, 0, 24, 22}),
            listed("Ghost", 3, {800, 350, 50, 50}, 0.01),
            listed("Foo", 3, {900, 400, 15.5, 30}),
            listed("Velmo", 3, {640, 300, 200, 60}, 1, 100),
            listed("No process", 3, {650, 380, 50, 50}, 1, std::nullopt)};
}

bool startsWith(const std::string& text, const std::string& prefix) {
    // With position 0, rfind can match at the start alone, so the rest of a long log line is not
    // searched.
    return text.rfind(prefix, 0) == 0;
}

TEST_F(PanelTest, ShowPlacesOrdersFrontAndAppearsAfterTheSettle) {
    BarAppearance look;
    look.avoidOtherBars = false;
    look.theme = BarAppearance::Theme::midnight;
    show(selection, look);
    EXPECT_EQ(panel->panelSize(), (Size{204, 64}));
    EXPECT_EQ(window.frame, panel->place({0, 25, 1440, 875}, {}).frame);
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(window.dark);
    EXPECT_EQ(collapse.hides, 1);
    EXPECT_EQ(panel->generation(), 1);
    // The inset is the window height beyond the 64 of panelSize, so it is 0 when the two agree.
    EXPECT_EQ(panel->model()->topInset.get(), window.frame.height - 64);
    EXPECT_FALSE(panel->model()->effects.appeared.get());
    // Stepping to 15 ms and then to 16 pins the settle to its exact millisecond.
    advanceMs(15);
    EXPECT_FALSE(panel->model()->effects.appeared.get());
    advanceMs(1);
    EXPECT_TRUE(panel->model()->effects.appeared.get());
    // Avoiding off: no window listing, no probe, no log, no pass.
    EXPECT_EQ(windows.listings(), 0);
    EXPECT_TRUE(panel->avoidPass().gatherObstacles().empty());
    EXPECT_TRUE(avoidLines().empty());
    EXPECT_EQ(queue.pendingCount(), 0u);

    // A closing bar never appears; a new show takes over and the old appear step does nothing.
    look.theme = BarAppearance::Theme::glass;
    show(selection, look);
    EXPECT_FALSE(window.dark);
    // Set between the show and its settle, so the settle step itself has to look at the flag; a
    // check made at the show would come too early.
    panel->model()->effects.dismissing.set(true);
    advanceMs(16);
    EXPECT_FALSE(panel->model()->effects.appeared.get());
}

TEST_F(PanelTest, ScreenChoiceAndNoScreen) {
    screens.setScreens(
        {{{0, 0, 1440, 900}, {0, 25, 1440, 875}}, {{1440, 100, 1000, 800}, {1440, 120, 1000, 780}}});
    BarAppearance look;
    look.avoidOtherBars = false;
    // The selection picks the screen: x 2000 lies in the second one, which spans 1440 to 2440,
    // while x 5000 below lies in neither.
    show({2000, 482, 100, 18}, look);
    EXPECT_TRUE(Rect(1440, 120, 1000, 780).contains(window.frame));
    show({5000, 482, 100, 18}, look); // on no screen: the main screen
    EXPECT_TRUE(Rect(0, 0, 1440, 875).contains(window.frame));

    screens.setScreens({});
    window = {};
    show(selection, look);
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(window.frontOrders, 0);
    // Still 2 after three calls: a show that finds no screen places nothing and does not count as
    // a new generation.
    EXPECT_EQ(panel->generation(), 2);
}

TEST_F(PanelTest, EntryOriginFollowsThePointer) {
    BarAppearance look;
    look.avoidOtherBars = false;
    show(selection, look);
    // The first show is there to learn the bar's rectangle. With avoiding off, later shows for the
    // same selection put the bar in the same place, so pointer positions derived from it stay
    // valid.
    const Rect bar = panel->barRect();
    screens.setMouseLocation({bar.minX() - 24, bar.maxY() - 10});
    show(selection, look);
    // A pointer 24 left of the bar still counts as near, and its negative offset is clamped to 0.
    // One point further, at 25, it is ignored and the origin falls back to the middle of the bar's
    // width.
    EXPECT_EQ(panel->model()->effects.originX.get(), 0);
    EXPECT_EQ(panel->model()->effects.originY.get(), 18);
    screens.setMouseLocation({bar.minX() - 25, bar.maxY() - 10});
    show(selection, look);
    EXPECT_EQ(panel->model()->effects.originX.get(), bar.width / 2);
}

TEST_F(PanelTest, AvoidPassChecksOnScheduleAndLogsRejectedWindowsAt800) {
    windows.setWindows(exampleDesktop());
    show(selection);
    EXPECT_EQ(panel->avoidPass().lastWindowObstacles(), (std::vector<Rect>{{700, 340, 700, 100}}));
    // No application is in front, so accessibility adds nothing and the combined list equals the
    // window list.
    EXPECT_EQ(panel->avoidPass().obstacles(), panel->avoidPass().lastWindowObstacles());
    // Placed clear of the tool window from the start.
    EXPECT_FALSE(panel->avoidPass().barHitsObstacle(panel->avoidPass().obstacles(), window.frame, 6));

    std::vector<std::int64_t> seen;
    std::int64_t elapsed = 0;
    for (std::int64_t at : {40, 150, 400, 800, 1500}) {
        // Stops 1 ms short of each check. For the one at 150, with 40 elapsed, this advances 109
        // ms, and the next single millisecond has to bring the new line.
        advanceMs(at - 1 - elapsed);
        const auto before = avoidLines().size();
        advanceMs(1);
        elapsed = at;
        // Greater rather than one more, because the check at 800 ms writes four rejected lines
        // besides its own.
        EXPECT_GT(avoidLines().size(), before) << at;
    }
    // Nothing follows the check at 1500 ms. The ten lines are one for the show, five for the
    // checks and four for rejected windows.
    advanceMs(5000);
    const auto lines = avoidLines();
    ASSERT_EQ(lines.size(), 10u);
    const std::string windowsPart = " windows(cocoa)=1 [700,340 700x100] ax(cocoa)=0 [] outcome=";
    EXPECT_TRUE(startsWith(lines[0], "app=? t=0ms" + windowsPart + "moved to ")) << lines[0];
    const char* times[] = {"40", "150", "400", "800"};
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(lines[1 + index], std::string("app=? t=") + times[index] + "ms" + windowsPart + "kept");
    // Rejected windows are written straight after the 800 ms line, in an order that differs from
    // the window list. Foo's width of 15.5 is printed rounded, as 16.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.begin() + 9),
              (std::vector<std::string>{"rejected tiny 900,400 16x30: Foo",
                                        "rejected transparent 800,350 50x50: Ghost",
                                        "rejected system 650,300 100x40: Window Server",
                                        "rejected contains selection 500,380 500x100: com.example.editor"}));
    EXPECT_EQ(lines[9], "app=? t=1500ms" + windowsPart + "kept");
}

TEST_F(PanelTest, AvoidPassMovesAsideFromABarThatTurnsUp) {
    show(selection);
    const Rect first = window.frame;
    advanceMs(40);
    // A small always-on-top window of another program where the bar is.
    const Rect bar = panel->barRect();
    windows.setWindows({listed("Palette", 3, {bar.midX() - 20, bar.minY(), 40, 30})});
    // 40 + 110 reaches the check at 150 ms, the first to see the palette, which was not listed yet
    // at 40.
    advanceMs(110);
    // The simulated window takes the new frame at once but holds the completion back, so the test
    // decides when the move ends.
    ASSERT_EQ(window.moves.size(), 1u);
    EXPECT_EQ(window.moves[0].second, 0.12);
    EXPECT_NE(window.frame, first);
    EXPECT_FALSE(
        panel->avoidPass().barHitsObstacle(panel->avoidPass().lastWindowObstacles(), window.frame, 2));
    EXPECT_EQ(avoidLines().back().substr(avoidLines().back().find("outcome=")),
              "outcome=moved to " + AXObstacles::format(window.frame));
    // The inset follows when the move ends under the same bar.
    panel->model()->topInset.set(-1);
    // The -1 set above is no real inset, so finding the right value after this call proves that
    // the completion wrote it.
    window.pendingCompletion();
    EXPECT_EQ(panel->model()->topInset.get(), window.frame.height - 64);
}

TEST_F(PanelTest, AMoveOverTakenByANewBarLeavesTheInsetAlone) {
    show(selection);
    const Rect bar = panel->barRect();
    windows.setWindows({listed("Palette", 3, {bar.midX() - 20, bar.minY(), 40, 30})});
    advanceMs(40);
    ASSERT_EQ(window.moves.size(), 1u);
    // A copy is kept because the next show may replace the window's own completion, and the old
    // move has to end after that show.
    auto completion = window.pendingCompletion;
    windows.setWindows({});
    show({100, 582, 50, 18});
    panel->model()->topInset.set(-7);
    // Run late, the old completion has to notice that a newer bar owns the panel. Without that it
    // would overwrite the inset and the -7 would be lost.
    completion();
    EXPECT_EQ(panel->model()->topInset.get(), -7);
}

TEST_F(PanelTest, AvoidPassEndsEarly) {
    struct Case {
        const char* name;
        std::function<void(PanelTest&)> act;
        std::optional<std::string> outcome; // the last line's outcome; nothing when no check ran
    };
    // The first four cases are noticed by the check at 150 ms, which logs why it stopped. A
    // closing or hidden bar ends the pass without a line. Either way nothing is logged at 400, 800
    // or 1500 ms.
    const Case cases[] = {
        {"hovered item", [](PanelTest& t) { t.panel->model()->hover.hovered.set("item0"); },
         "skipped: hovered"},
        {"pointer on the bar",
         [](PanelTest& t) {
             const Rect bar = t.panel->barRect();
             // The pointer's place is enough to count as hovered; this case sets no hovered item
             // in the model.
             t.screens.setMouseLocation({bar.midX(), bar.midY()});
         },
         "skipped: hovered"},
        {"result shown", [](PanelTest& t) { t.panel->model()->resultText.set("done"); },
         "skipped: interacted"},
        {"feedback", [](PanelTest& t) { t.panel->model()->setFeedback(BarFeedback::success); },
         "skipped: interacted"},
        {"closing", [](PanelTest& t) { t.panel->model()->effects.dismissing.set(true); }, std::nullopt},
        {"hidden", [](PanelTest& t) { t.window.visible = false; }, std::nullopt},
    };
    for (const Case& c : cases) {
        show(selection);
        // Goes past the check at 40 ms, so that its line and the show's are in the log before the
        // count is taken.
        advanceMs(40);
        const auto before = avoidLines().size();
        c.act(*this);
        advanceMs(2000);
        const auto lines = avoidLines();
        if (c.outcome) {
            ASSERT_EQ(lines.size(), before + 1) << c.name;
            EXPECT_NE(lines.back().find("t=150ms"), std::string::npos) << c.name;
            EXPECT_NE(lines.back().find("outcome=" + *c.outcome), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(lines.size(), before) << c.name;
        }
        // Put back by hand, or one case would end the next one's pass early. The hidden window
        // needs no reset, as the next show makes it visible again.
        panel->model()->hover.hovered.set(std::nullopt);
        panel->model()->resultText.set(std::nullopt);
        panel->model()->setFeedback(std::nullopt);
        panel->model()->effects.dismissing.set(false);
        screens.setMouseLocation({0, 0});
    }
    // A new show ends the pass of the previous bar: only the new bar's checks run.
    show(selection);
    advanceMs(40);
    show(selection);
    // The show's own line is written once its window is asked to map.
    advanceMs(0);
    const auto before = avoidLines().size();
    advanceMs(2000);
    // Five lines are the new bar's checks. Had the first bar's pass lived on, its four remaining
    // checks would have added to them.
    EXPECT_EQ(avoidLines().size(), before + 5);
}

TEST_F(PanelTest, FrontApplicationToolbarBecomesAnObstacle) {
    show(selection);
    // The front application's toolbar lies where the bar is.
    const Rect bar = panel->barRect();
    // Reaches 10 past the bar on both sides and 2 above it, so the bar cannot stay where it is.
    const Rect toolbarFrame{bar.minX() - 10, bar.minY() - 2, bar.width + 20, 40};
    using Role = Platform::AccessibleRole;
    auto node = [](Role role, std::optional<Rect> frame) {
        Platform::SimAccessibility::Node made;
        made.role = role;
        made.frame = frame;
        return made;
    };
    const auto application = accessibility.add("app", node(Role::application, std::nullopt));
    // Ties the tree to process 4242. The front application set below has the same pid, which is
    // how the probe gets to these elements.
    accessibility.setApplication(4242, application);
    const auto appWindow = accessibility.add("window", node(Role::window, Rect{0, 0, 1440, 900}));
    const auto toolbar = accessibility.add("toolbar", node(Role::toolBar, toolbarFrame));
    const auto button =
        accessibility.add("button", node(Role::button, Rect{toolbarFrame.x + 5, toolbarFrame.y + 5, 30, 30}));
    // The links form a chain from application to window to toolbar to button. The obstacle
    // expected below is the toolbar's frame, neither the button inside it nor the window around
    // it.
    accessibility.attach(application, appWindow);
    accessibility.attach(appWindow, toolbar);
    accessibility.attach(toolbar, button);
    // Set after the show, which therefore had no application to probe; the check at 40 ms is the
    // first to find the toolbar.
    front.setFront(Platform::RunningApplication{4242, "org.example.Writer", std::nullopt, false});
    advanceMs(40);
    EXPECT_EQ(accessibility.timeout(), std::chrono::milliseconds(50));
    EXPECT_EQ(panel->avoidPass().axObstacles(), (std::vector<Rect>{toolbarFrame}));
    ASSERT_EQ(window.moves.size(), 1u);
    const std::string last = avoidLines().back();
    EXPECT_TRUE(startsWith(last, "app=org.example.Writer t=40ms windows(cocoa)=0 [] ax(cocoa)=1 [")) << last;
    EXPECT_NE(last.find("outcome=moved to "), std::string::npos) << last;
    EXPECT_EQ(panel->keepClearRects(), (std::vector<Rect>{selection, panel->avoidPass().axObstacles()[0]}));

    // The program itself in front: no probe; the earlier answer stays for this bar.
    const int reads = accessibility.reads();
    front.setFront(Platform::RunningApplication{ownPID, "velmo", std::nullopt, false});
    advanceMs(110);
    EXPECT_EQ(accessibility.reads(), reads);
    EXPECT_EQ(panel->avoidPass().axObstacles().size(), 1u);
    EXPECT_FALSE(panel->avoidPass().probeRequest({0, 25, 1440, 875}).has_value());
}

TEST_F(PanelTest, ProbeRequestSamplesAboveAndBelow) {
    show(selection);
    // The optional fields are left empty: a pid is enough to build a request.
    front.setFront(Platform::RunningApplication{4242, std::nullopt, std::nullopt, false});
    const auto request = panel->avoidPass().probeRequest({0, 25, 1440, 875});
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->pid, 4242);
    EXPECT_EQ(request->selection, selection);
    EXPECT_EQ(request->points.size(), 12u);
    front.setFront(std::nullopt);
    EXPECT_FALSE(panel->avoidPass().probeRequest({0, 25, 1440, 875}).has_value());
}

TEST_F(PanelTest, RefitAndRowExpansion) {
    BarAppearance look;
    look.avoidOtherBars = false;
    show(selection, look);
    const Rect before = window.frame;
    // Unchanged height, no forced placement: re-centred at once for the new width.
    panel->refit(false, 300, {0, 25, 1440, 875});
    EXPECT_EQ(window.stops, 1);
    // 344 is the new bar width of 300 plus the 44 the window adds around the bar. 172 is half of
    // that, which keeps the middle where it was.
    EXPECT_EQ(window.frame, (Rect{before.midX() - 172, before.y, 344, before.height}));
    EXPECT_TRUE(window.moves.empty());
    // Forced: placed anew.
    panel->refit(true, 300, {0, 25, 1440, 875});
    EXPECT_EQ(window.frame, panel->place({0, 25, 1440, 875}, {}).frame);

    // A grown row keeps the leading edge and moves over 0.25 s.
    panel->model()->maxBarWidth.set(400);
    const Rect start = window.frame;
    panel->followRowExpansion();
    ASSERT_EQ(window.moves.size(), 1u);
    // The same 44 turns a row of 400 into 444. Left edge, top and height stay, so the growth is to
    // the right alone.
    EXPECT_EQ(window.moves[0].first, (Rect{start.minX(), start.minY(), 444, start.height}));
    EXPECT_EQ(window.moves[0].second, 0.25);
}

TEST_F(PanelTest, OccupiedFrameCountsTheCollapseButton) {
    BarAppearance look;
    look.avoidOtherBars = false;
    show(selection, look);
    const Rect plain = panel->occupiedFrame();
    // Starts 20 past the right edge and is 10 wide, so the occupied frame has to end 30 past it.
    collapse.frame = Rect{plain.maxX() + 20, plain.minY(), 10, 10};
    const Rect with = panel->occupiedFrame();
    EXPECT_EQ(with.maxX(), plain.maxX() + 30);
    EXPECT_EQ(panel->keepClearRects().front(), *collapse.frame);
}

// An item dragged off the bar vanishes where the pointer let it go, in screen points.
TEST_F(PanelTest, AnItemDraggedOffTheBarPoofsWhereThePointerLetItGo) {
    show({600, 400, 120, 18});
    BarModel& model = *panel->model();
    std::vector<std::pair<std::string, Point>> poofs;
    model.press.onReorder = [](const std::string&, const std::vector<std::string>&) { return true; };
    model.press.onDisable = [](const std::string&) { return true; };
    model.press.onPoof = [&](const BarItem& item, Point at) { poofs.emplace_back(item.id, at); };
    const Point start{10, 10};
    model.press.pressChanged(0, start, start);
    advanceMs(450);
    ASSERT_TRUE(model.press.reorder.get()) << "the hold lifts the item";
    model.press.pressChanged(0, {10, 200}, start);
    ASSERT_TRUE(model.press.reorder.get()->outside);
    // Differs from the view point 10,200 of the drag, so the poof can report 640,230 only by
    // reading the pointer from the screens.
    screens.setMouseLocation({640, 230});
    model.press.pressEnded();
    ASSERT_EQ(poofs.size(), 1U);
    EXPECT_EQ(poofs[0].first, "item0");
    EXPECT_EQ(poofs[0].second.x, 640);
    EXPECT_EQ(poofs[0].second.y, 230);
}

} // namespace

} // namespace velmo
