// The finder dot beside a bar panel or a selection, on the fake clock.

#include "Sense/Display/SenseDisplay.h"
#include "Support/PanelTesting.h"
#include "VelmoLogic/Sense/FinderDotPanel.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using testing::PanelTest;

// Drives the finder dot's panel with a fake queue and a window double that merely remembers its
// frame and visibility. The fixture passes the panel a window factory, a tip double and a way to
// look up the current bar, and each test places the dot beside that bar or beside a rectangle of
// its own. The tip double and the tap callback write into one event list, so their order can be
// compared. After changing or hiding the bar, a test advances the queue before it looks at the dot
// again.
struct DotWindow : CircleWindow {
    Rect frame() const override { return placed; }
    void setFrame(const Rect& frame) override { placed = frame; }
    void setAlpha(double) override {}
    double alpha() const override { return 1; }
    void orderFront() override { visible = true; }
    void orderOut() override { visible = false; }
    bool isVisible() const override { return visible; }
    Rect placed;
    bool visible = false;
};

// Writes shows and hides into the caller's list, which must outlive it because only a reference is
// kept. A hide without an owner is recorded as "hide *".
struct OrderedTip : HoverTip {
    explicit OrderedTip(std::vector<std::string>& events) : events(events) {}
    void show(Request request) override { events.push_back("tip " + request.owner); }
    void hide(const std::optional<std::string>& owner) override {
        events.push_back("hide " + owner.value_or("*"));
    }
    std::vector<std::string>& events;
};

class FinderDotTest : public PanelTest {
public:
    FinderDotTest() {
        dot = FinderDotPanel::create(FinderDotPanel::Services{
            .mainQueue = queue,
            .screens = screens,
            .tip = std::make_shared<OrderedTip>(events),
            .bar = [this] { return panel; },
            .makeWindow =
                [this](std::shared_ptr<FinderDotModel>, std::function<void()>) {
                    auto made = std::make_unique<DotWindow>();
                    // Ownership leaves with the return, so this raw pointer is valid only while
                    // the panel keeps the window. The test that resets the dot does not touch it
                    // afterwards.
                    window_ = made.get();
                    return made;
                },
        });
    }

    FinderDotPlacement following() {
        FinderDotPlacement placement;
        placement.followBar = true;
        placement.onTap = [this] { events.push_back("tap"); };
        placement.tipContext = [] { return CircleTipContext{}; };
        return placement;
    }

    // Declared before the dot and so destroyed after it, because the tip given to the panel refers
    // to this list.
    std::vector<std::string> events;
    std::shared_ptr<FinderDotPanel> dot;
    DotWindow* window_ = nullptr;
};

TEST_F(FinderDotTest, StaysInvisibleButPlacedWhileTheBarAppearsOrShowsACardOrResult) {
    const struct {
        const char* name;
        std::function<void(BarModel&)> change;
    } cases[] = {
        {"appearing", [](BarModel& bar) { bar.effects.appeared.set(false); }},
        {"card", [](BarModel& bar) { bar.snippet.cardShown.set(true); }},
        {"result", [](BarModel& bar) { bar.resultText.set("42"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(Rect{400, 380, 100, 20});
        panel->model()->effects.appeared.set(true);
        c.change(*panel->model());
        dot->show(following());
        EXPECT_FALSE(dot->model()->shown.get());
        EXPECT_EQ(dot->avoidFrame(), std::nullopt);
        const Rect bar = panel->barRect();
        // The window is placed although the dot is not shown. It reaches 10 points past the dot on
        // each side, which the inset by 10 further down takes off again.
        EXPECT_EQ(window_->placed, FinderDot::frame(bar, false, {0, 25, 1440, 875}, 6, 2).grownBy(10));
        // Undoes all three conditions whichever one the case set, so the dot can show now and the
        // next case starts from a plain bar.
        panel->model()->effects.appeared.set(true);
        panel->model()->snippet.cardShown.set(false);
        panel->model()->resultText.set(std::nullopt);
        queue.advance(50ms);
        EXPECT_TRUE(dot->model()->shown.get());
        EXPECT_EQ(dot->avoidFrame(), window_->placed.insetBy(10, 10));
    }
}

TEST_F(FinderDotTest, TheBadgeSitsOnAFollowedBarOnly) {
    dot->setBadge(true);
    FinderDotPlacement alone;
    alone.standalone = Rect{300, 570, 1, 30};
    dot->show(alone);
    // The badge is already switched on, yet a standalone placement still gets the plain dot's
    // frame.
    EXPECT_EQ(window_->placed,
              FinderDot::frame({300, 570, 1, 30}, false, {0, 25, 1440, 875}, 6, 2).grownBy(10));
    EXPECT_TRUE(dot->model()->shown.get());

    show(Rect{400, 380, 100, 20});
    panel->model()->effects.appeared.set(true);
    dot->show(following());
    EXPECT_EQ(window_->placed,
              FinderDot::badgeFrame(panel->barRect(), false, {0, 25, 1440, 875}, 2).grownBy(10));
}

TEST_F(FinderDotTest, AClickHidesAnyTipBeforeTheTap) {
    // Borrows the tap and tip callbacks of a following placement, then turns the following off.
    FinderDotPlacement alone = following();
    alone.followBar = false;
    alone.standalone = Rect{300, 570, 1, 30};
    dot->show(alone);
    dot->model()->onHover(true);
    dot->tap();
    // The hover's tip is owned by "plus", while the tap's hide names no owner and so is logged
    // with the star.
    EXPECT_EQ(events, (std::vector<std::string>{"tip plus", "hide *", "tap"}));
}

TEST_F(FinderDotTest, TheBarGoingAwayHidesTheDotAndEndsTheFollow) {
    show(Rect{400, 380, 100, 20});
    panel->model()->effects.appeared.set(true);
    dot->show(following());
    ASSERT_TRUE(window_->visible);
    panel->window().orderOut();
    queue.advance(50ms);
    EXPECT_FALSE(window_->visible);
    EXPECT_FALSE(dot->following());
    // Work still on the queue must cope with the panel being gone; the test passes by getting
    // through the advance.
    dot.reset();
    queue.advance(100ms);
}

} // namespace
} // namespace velmo
