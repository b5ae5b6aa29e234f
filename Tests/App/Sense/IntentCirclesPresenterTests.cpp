// The intent circles beside a bar panel on the fake clock: when they open and close, how they
// follow the bar's content, the margins that take no clicks, the hover tips, and the drawer's rows.

#include "Support/PanelTesting.h"
#include "VelmoLogic/Sense/IntentCirclesPresenter.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using testing::PanelTest;

// Runs the presenter of the intent circles on a fake clock and queue, with window doubles that
// write frame, alpha and visibility into shared records. The fixture shows a bar, marks it as
// appeared and asks for circles; the presenter then moves through its opening, shown, closing and
// hidden phases as the queue advances. Tests step the time, alter the bar or dismiss the circles,
// and compare phases, records, tips and taps with what they expect. The last test leaves the
// presenter out and checks how the drawer's model cuts its rows.
struct CircleRecord {
    Rect frame;
    double alpha = 1;
    bool visible = false;
    int fronts = 0;
};

// The record is shared with the fixture, so a test can still read the last state after the
// presenter has let go of the window.
class RecordingCircleWindow : public CircleWindow {
public:
    explicit RecordingCircleWindow(std::shared_ptr<CircleRecord> record) : record_(std::move(record)) {}
    Rect frame() const override { return record_->frame; }
    void setFrame(const Rect& frame) override { record_->frame = frame; }
    void setAlpha(double alpha) override { record_->alpha = alpha; }
    double alpha() const override { return record_->alpha; }
    void orderFront() override {
        record_->visible = true;
        ++record_->fronts;
    }
    void orderOut() override { record_->visible = false; }
    bool isVisible() const override { return record_->visible; }

private:
    std::shared_ptr<CircleRecord> record_;
};

struct RecordingTip : HoverTip {
    void show(Request request) override { shown.push_back(std::move(request)); }
    void hide(const std::optional<std::string>& owner) override { hides.push_back(owner.value_or("*")); }
    std::vector<Request> shown;
    std::vector<std::string> hides;
};

// The number at the end of the id and the tip is the index: the third spec is "intent2" with "Tip
// 2". The tests rely on this to tell the circles apart.
std::vector<IntentCircleSpec> specs(int count) {
    std::vector<IntentCircleSpec> result;
    for (int index = 0; index < count; ++index)
        result.push_back({.id = "intent" + std::to_string(index),
                          .symbol = "star",
                          .name = "Name",
                          .hint = "Hint",
                          .tip = "Tip " + std::to_string(index),
                          .certainty = SenseCertainty::certain,
                          .installed = true});
    return result;
}

class IntentCirclesTest : public PanelTest {
public:
    IntentCirclesTest() {
        presenter = IntentCirclesPresenter::create(IntentCirclesPresenter::Services{
            .mainQueue = queue,
            .clock = clock,
            .preferences = preferences,
            .screens = screens,
            .tip = tip,
            .bar = [this] { return panel; },
            .makeCircleWindow =
                [this](std::shared_ptr<IntentCircleModel>, std::function<void()> onTap) {
                    // A record and a tap callback are added together, so one index names the same
                    // circle in both lists. That holds while a test asks for circles once, since
                    // showCircles clears the records but not the taps.
                    records.push_back(std::make_shared<CircleRecord>());
                    taps.push_back(std::move(onTap));
                    return std::make_unique<RecordingCircleWindow>(records.back());
                },
            .makeDrawerWindow =
                [this](std::shared_ptr<IntentDrawerModel>) {
                    drawer = std::make_shared<CircleRecord>();
                    return std::make_unique<RecordingCircleWindow>(drawer);
                },
        });
    }

    // A bar that has finished appearing, and circles asked for beside it.
    void showCircles(int count, IntentCircleLayout layout = IntentCircleLayout::orbit) {
        show(Rect{400, 380, 100, 20});
        // Set by hand instead of waiting for the bar's own animation, so the circles start to open
        // within the show call below.
        panel->model()->effects.appeared.set(true);
        // Must come before the presenter's show, which makes the windows; otherwise records of an
        // earlier round would be mixed with the new ones.
        records.clear();
        presenter->show(specs(count), layout, BarAppearance::Theme::glass, false,
                        [this](const std::string& id) { tapped.push_back(id); });
    }

    // Seconds from now until the presenter reaches `phase`, ticking on the clock; -1 past `limit`.
    double secondsUntil(IntentCirclesPresenter::Phase phase, double limit = 2) {
        const auto start = clock.continuousNow();
        while (presenter->phase() != phase) {
            if (static_cast<double>(clock.continuousNow() - start) / 1e9 > limit) return -1;
            queue.advance(1ms);
        }
        return static_cast<double>(clock.continuousNow() - start) / 1e9;
    }

    // Initialised before the constructor's body runs, which hands it to the presenter.
    std::shared_ptr<RecordingTip> tip = std::make_shared<RecordingTip>();
    std::shared_ptr<IntentCirclesPresenter> presenter;
    std::vector<std::shared_ptr<CircleRecord>> records;
    std::vector<std::function<void()>> taps;
    std::shared_ptr<CircleRecord> drawer;
    std::vector<std::string> tapped;
};

TEST_F(IntentCirclesTest, NoSpecsShowNothingAndStartNoTick) {
    showCircles(0);
    EXPECT_EQ(presenter->phase(), IntentCirclesPresenter::Phase::hidden);
    EXPECT_FALSE(presenter->timerRunning());
    EXPECT_TRUE(records.empty());
}

TEST_F(IntentCirclesTest, WaitForTheBarToAppearThenOpen) {
    show(Rect{400, 380, 100, 20});
    records.clear();
    presenter->show(specs(3), IntentCircleLayout::orbit, BarAppearance::Theme::glass, false, {});
    // Hidden but ticking: the presenter has accepted the circles and keeps looking at the bar
    // until it has appeared.
    EXPECT_EQ(presenter->phase(), IntentCirclesPresenter::Phase::hidden);
    EXPECT_TRUE(presenter->timerRunning());
    for (const auto& record : records)
        EXPECT_FALSE(record->visible);
    ASSERT_GT(secondsUntil(IntentCirclesPresenter::Phase::opening), 0);
    EXPECT_TRUE(panel->model()->effects.appeared.get());
    for (const auto& record : records)
        EXPECT_TRUE(record->visible);
}

TEST_F(IntentCirclesTest, OpeningFiveTakesTheStaggerOfItsLayout) {
    const struct {
        IntentCircleLayout layout;
        double seconds;
    } cases[] = {{IntentCircleLayout::orbit, 0.42},
                 {IntentCircleLayout::cascade, 0.44},
                 {IntentCircleLayout::drawer, 0.34}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        showCircles(5, c.layout);
        ASSERT_EQ(presenter->phase(), IntentCirclesPresenter::Phase::opening);
        const double took = secondsUntil(IntentCirclesPresenter::Phase::shown);
        // One tick of slack: the phase moves on the first tick at or past the total.
        EXPECT_GE(took, c.seconds - 1e-9);
        // A tick is a 60th of a second, so the orbit's 0.42 s may be noticed up to about 0.438 s,
        // the last millisecond being the step of the wait.
        EXPECT_LE(took, c.seconds + 1.0 / 60 + 1e-3);
        for (double progress : presenter->progress())
            EXPECT_NEAR(progress, 1, 0.02);
        // The drawer has one window for all its circles, so its own record is checked instead of
        // one per circle.
        if (c.layout == IntentCircleLayout::drawer) {
            ASSERT_TRUE(drawer);
            EXPECT_TRUE(drawer->visible);
            EXPECT_DOUBLE_EQ(drawer->alpha, 1);
        } else {
            for (const auto& record : records)
                EXPECT_DOUBLE_EQ(record->alpha, 1);
        }
    }
}

TEST_F(IntentCirclesTest, OtherBarContentClosesThemAndRegularItemsReopenThem) {
    const struct {
        const char* name;
        std::function<void(BarModel&)> change;
        std::function<void(BarModel&)> undo;
    } cases[] = {
        {"result", [](BarModel& bar) { bar.resultText.set("42"); },
         [](BarModel& bar) { bar.resultText.set(std::nullopt); }},
        {"card", [](BarModel& bar) { bar.snippet.cardShown.set(true); },
         [](BarModel& bar) { bar.snippet.cardShown.set(false); }},
        {"chips",
         [](BarModel& bar) {
             // The items are copied, changed and written back as a whole, so the bar's observers
             // get one complete list.
             auto items = bar.items.get();
             for (auto& item : items)
                 item.isChip = true;
             bar.items.setAlways(items);
         },
         [](BarModel& bar) {
             auto items = bar.items.get();
             for (auto& item : items)
                 item.isChip = false;
             bar.items.setAlways(items);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showCircles(3);
        ASSERT_GT(secondsUntil(IntentCirclesPresenter::Phase::shown), 0);
        c.change(*panel->model());
        // Just over a 60th of a second, enough for one tick to notice the changed bar.
        queue.advance(17ms);
        EXPECT_EQ(presenter->phase(), IntentCirclesPresenter::Phase::closing);
        EXPECT_LE(secondsUntil(IntentCirclesPresenter::Phase::hidden), 0.16 + 1.0 / 60);
        for (const auto& record : records)
            EXPECT_FALSE(record->visible);
        // The tick has to outlive the closing here, because it is what notices the bar's regular
        // content coming back; no second show call is made.
        EXPECT_TRUE(presenter->timerRunning());
        c.undo(*panel->model());
        EXPECT_GT(secondsUntil(IntentCirclesPresenter::Phase::shown), 0);
        for (const auto& record : records)
            EXPECT_TRUE(record->visible);
    }
}

// A bar that closes by itself (Escape, a click elsewhere, an action run) takes its circles along:
// once they are out, nothing keeps ticking, whether they had opened or were still waiting.
TEST_F(IntentCirclesTest, TheBarClosingEndsTheTickOnceTheCirclesAreOut) {
    const struct {
        const char* name;
        bool appeared;
    } cases[] = {{"shown", true}, {"waiting for the bar", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.appeared) {
            showCircles(3);
            ASSERT_GT(secondsUntil(IntentCirclesPresenter::Phase::shown), 0);
        } else {
            show(Rect{400, 380, 100, 20});
            records.clear();
            presenter->show(specs(3), IntentCircleLayout::orbit, BarAppearance::Theme::glass, false, {});
            ASSERT_TRUE(presenter->timerRunning());
        }
        panel->window().orderOut();
        // Circles still waiting for the bar are hidden already and give 0, so 0 is accepted here
        // as well as a real closing time.
        EXPECT_GE(secondsUntil(IntentCirclesPresenter::Phase::hidden), 0);
        queue.advance(1s);
        EXPECT_FALSE(presenter->timerRunning());
        for (const auto& record : records)
            EXPECT_FALSE(record->visible);
    }
}

TEST_F(IntentCirclesTest, DismissWhileOpeningClosesFromTheReachedProgress) {
    showCircles(5, IntentCircleLayout::cascade);
    // The cascade of five needs 0.44 s, so this stops it well before the end.
    queue.advance(100ms);
    const auto reached = presenter->progress();
    presenter->dismiss(true);
    EXPECT_EQ(presenter->phase(), IntentCirclesPresenter::Phase::closing);
    queue.advance(17ms);
    // Closing must start from where each circle stands, without a jump upwards. The bound is
    // capped at 1: a circle that had overshot to 1.03, say, has to be at 1 or less after the first
    // tick.
    for (std::size_t index = 0; index < reached.size(); ++index)
        EXPECT_LE(presenter->progress()[index], std::min(reached[index], 1.0) + 1e-9);
    presenter->dismiss(true); // again while closing: nothing changes
    EXPECT_EQ(presenter->phase(), IntentCirclesPresenter::Phase::closing);
    // Needs no slack for a tick, since 17 ms of the closing have already passed. The second
    // dismiss must not have restarted it, or the remaining time could exceed the limit.
    EXPECT_LE(secondsUntil(IntentCirclesPresenter::Phase::hidden), 0.16);
    EXPECT_FALSE(presenter->timerRunning());
    // The dismissal withdraws whatever tip is up, without naming an owner.
    EXPECT_EQ(tip->hides.front(), "*");
}

TEST_F(IntentCirclesTest, ReducedMotionFadesInPlaceAtFullSize) {
    preferences.reduce = true;
    showCircles(3);
    queue.advance(80ms);
    const auto& models = presenter->models();
    // At 80 ms the fade is still under way while the scale is already 1; 20 ms later the alpha
    // must be full.
    for (std::size_t index = 0; index < records.size(); ++index) {
        EXPECT_LT(records[index]->alpha, 1);
        EXPECT_DOUBLE_EQ(models[index]->scale.get(), 1);
    }
    queue.advance(20ms);
    const auto frames = presenter->visibleFrames();
    // The list may hold more frames than there are circles; the circles' frames come first, in the
    // order of the records.
    ASSERT_GE(frames.size(), records.size());
    for (std::size_t index = 0; index < records.size(); ++index) {
        EXPECT_DOUBLE_EQ(records[index]->alpha, 1);
        // The window is larger than its circle by the margin on each side, and the presenter
        // reports the circle without it.
        EXPECT_EQ(records[index]->frame, frames[index].grownBy(IntentCirclesPresenter::margin));
    }
}

TEST_F(IntentCirclesTest, OnlyTheCircleItselfIsAHit) {
    showCircles(2);
    ASSERT_GT(secondsUntil(IntentCirclesPresenter::Phase::shown), 0);
    const Rect panelFrame = records[0]->frame;
    const struct {
        // Distances from the window's left edge at half its height. With a 30-point circle in a
        // 50-point window the circle begins 10 points in: 5 lies in the margin, 12 just inside the
        // circle and 25 at its centre.
        double inset;
        bool hit;
    } cases[] = {{5, false}, {12, true}, {25, true}};
    for (const auto& c : cases)
        EXPECT_EQ(presenter->hitTest({panelFrame.x + c.inset, panelFrame.midY()}), c.hit) << c.inset;
    presenter->hide();
    // The centre was a hit a moment ago, so this shows that hidden circles take no clicks even
    // where their frames were.
    EXPECT_FALSE(presenter->hitTest({panelFrame.midX(), panelFrame.midY()}));
}

TEST_F(IntentCirclesTest, HoverAsksForADelayedTipAndLeavingWithdrawsIt) {
    showCircles(3);
    ASSERT_GT(secondsUntil(IntentCirclesPresenter::Phase::shown), 0);
    presenter->models()[1]->onHover(true);
    ASSERT_EQ(tip->shown.size(), 1u);
    const auto& request = tip->shown.back();
    // The owner carries the circle's index, so leaving this circle withdraws its own tip and not
    // one that another circle has asked for since.
    EXPECT_EQ(request.owner, "intent.1");
    EXPECT_EQ(request.text, "Tip 1");
    EXPECT_EQ(request.delayMs, 300);
    EXPECT_EQ(request.avoid.size(), 3u); // the bar and the two other circles
    presenter->models()[1]->onHover(false);
    EXPECT_EQ(tip->hides.back(), "intent.1");

    // Calls what the window's view would call on a click. The tip goes without an owner being
    // named, and the id of the third circle reaches the handler given to show.
    taps[2]();
    EXPECT_EQ(tip->hides.back(), "*");
    EXPECT_EQ(tapped, std::vector<std::string>{"intent2"});
}

TEST_F(IntentCirclesTest, ATickAfterThePresenterIsGoneDoesNothing) {
    showCircles(3);
    // Drops the fixture's reference while the circles are still opening, so ticks are pending when
    // the queue moves on. Getting through the advance is the whole check.
    presenter.reset();
    queue.advance(100ms);
    SUCCEED();
}

TEST(IntentDrawerModel, CutsRowsAndMirrorsThemRightToLeft) {
    IntentDrawerModel drawer;
    IntentDrawerModel::Circles circles;
    for (const auto& spec : specs(5))
        circles.push_back(std::make_shared<IntentCircleModel>(spec, false));
    drawer.circles.set(circles);
    drawer.columns.set(3);
    const auto ids = [&] {
        std::vector<std::vector<std::string>> rows;
        for (const auto& row : drawer.rows()) {
            rows.emplace_back();
            // Cuts the six letters of "intent" off the id, leaving the index.
            for (const auto& circle : row)
                rows.back().push_back(circle->spec.id.substr(6));
        }
        return rows;
    };
    EXPECT_EQ(ids(), (std::vector<std::vector<std::string>>{{"0", "1", "2"}, {"3", "4"}}));
    drawer.rtl = true;
    // Each row is reversed in itself while the rows keep their order from top to bottom, so the
    // short last row becomes 4, 3.
    EXPECT_EQ(ids(), (std::vector<std::vector<std::string>>{{"2", "1", "0"}, {"4", "3"}}));
    // Zero columns must not break the cutting: five circles then give five rows, as one column
    // would.
    drawer.columns.set(0);
    EXPECT_EQ(drawer.rows().size(), 5u);
}

} // namespace
} // namespace velmo
