// The collapse button following a bar panel on the manual main queue: when it becomes due, how it
// stays in place while the bar shows a card or a result, how a hide and a quick show keep its
// window, where it stands, and what hovering and tapping it do.

#include "Support/BarModelTesting.h"
#include "Support/PanelTesting.h"
#include "VelmoLogic/Bar/CollapseButtonFollower.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// Outlives the window double it describes: the follower owns the window, and the test reads its
// state here even after the follower has dropped it.
struct ButtonWindowRecord {
    Rect frame;
    bool visible = false;
    bool dark = false;
    int frontOrders = 0;
    int outOrders = 0;
};

class RecordingButtonWindow : public FloatingWindow {
public:
    explicit RecordingButtonWindow(ButtonWindowRecord& record) : record_(record) {}
    Rect frame() const override { return record_.frame; }
    void setFrame(const Rect& frame) override { record_.frame = frame; }
    void orderFront() override {
        record_.visible = true;
        ++record_.frontOrders;
    }
    void orderOut() override {
        record_.visible = false;
        ++record_.outOrders;
    }
    bool isVisible() const override { return record_.visible; }
    void setDarkAppearance(bool dark) override { record_.dark = dark; }
    bool darkAppearance() const override { return record_.dark; }
    // Fixed size for the frame arithmetic below: 42 less a margin of 10 on each side leaves the 22
    // point button.
    Size fittingSize() override { return {42, 42}; }

private:
    ButtonWindowRecord& record_;
};

// Stands in for the shared tip. Hides are recorded even when their tag is not the owner's, but
// only a matching tag or no tag clears the owner.
class RecordingTip : public HoverTip {
public:
    void show(Request request) override {
        // The owner is copied first, because the next line moves the request away.
        owner = request.owner;
        requests.push_back(std::move(request));
    }
    void hide(const std::optional<std::string>& tag) override {
        hides.push_back(tag);
        if (!tag || tag == owner) owner.reset();
    }
    std::optional<std::string> owner;
    std::vector<Request> requests;
    std::vector<std::optional<std::string>> hides;
};

class CollapseButtonFollowerTest : public testing::PanelTest {
protected:
    // The factory hands the test both ends of the window: its state through record, and the click
    // callback through tap, which stays empty until the follower builds a window. The record is
    // declared before the button and so is destroyed after it.
    CollapseButtonFollowerTest()
        : button({queue, clock, screens, tip}, [this](CollapseButtonModel&, std::function<void()> tapped) {
              tap = std::move(tapped);
              return std::make_unique<RecordingButtonWindow>(record);
          }) {}

    // A bar on screen that has appeared.
    void showBar() {
        show({600, 400, 100, 16});
        advanceMs(16);
        ASSERT_TRUE(panel->model()->effects.appeared.get());
    }

    // The delay is in seconds, so 0.1 means 100 ms on the queue. Each accepted tap adds one to
    // taps.
    void follow(double delay = 0, bool closesOnHover = false) {
        button.show(
            panel, closesOnHover, [this] { ++taps; }, delay);
    }

    // Needs both answers, because under a card or a result the window stays ordered in while
    // visibleFrame is empty.
    bool visible() const { return record.visible && button.visibleFrame().has_value(); }

    RecordingTip tip;
    ButtonWindowRecord record;
    std::function<void()> tap;
    CollapseButtonFollower button;
    int taps = 0;
};

} // namespace

// Steps come every 50 ms. With a delay of 100 ms the step at 50 is too early and the one at 100 is
// just due, which the split into 1 ns short and the last 1 ns pins down.
TEST_F(CollapseButtonFollowerTest, ADelayedButtonIsDueOnTheSecondStepNeverTheFirst) {
    showBar();
    follow(0.1);
    EXPECT_FALSE(record.visible) << "nothing happens inside show";
    advanceMs(50);
    EXPECT_FALSE(record.visible) << "the first step comes before the delay";
    EXPECT_FALSE(button.model().shown.get());
    queue.advance(std::chrono::milliseconds(50) - std::chrono::nanoseconds(1));
    EXPECT_FALSE(record.visible);
    queue.advance(std::chrono::nanoseconds(1));
    EXPECT_TRUE(record.visible);
    EXPECT_TRUE(button.model().shown.get());
    EXPECT_TRUE(visible());
    EXPECT_EQ(*button.visibleFrame(), record.frame.insetBy(10, 10));
}

// Covering clears only the model's shown flag, so the button can come back on a later step without
// another show or another order to the front.
TEST_F(CollapseButtonFollowerTest, ACardOrAResultHidesItInPlace) {
    showBar();
    follow();
    advanceMs(60);
    ASSERT_TRUE(visible());
    struct Case {
        const char* name;
        std::function<void(BarModel&)> cover;
        std::function<void(BarModel&)> uncover;
    };
    // The card case captures this by reference, so it has to live as long as the loop.
    const SnippetPreview snippet(ExtensionPackage("com.example.s", "S", "/nonexistent"), false);
    for (const Case& test :
         std::vector<Case>{{"card", [&](BarModel& model) { model.snippet.showCard(snippet); },
                            [](BarModel& model) { model.snippet.hideCard(); }},
                           {"result", [](BarModel& model) { model.resultText.set("Done"); },
                            [](BarModel& model) { model.resultText.set(std::nullopt); }}}) {
        test.cover(*panel->model());
        advanceMs(50);
        EXPECT_FALSE(button.model().shown.get()) << test.name;
        EXPECT_TRUE(record.visible) << test.name << ": the window stays";
        EXPECT_FALSE(button.visibleFrame()) << test.name;
        test.uncover(*panel->model());
        advanceMs(50);
        EXPECT_TRUE(visible()) << test.name << ": back without a new show";
    }
    // One order to the front for the first show and none for the two returns, so the window was
    // never taken out in between.
    EXPECT_EQ(record.frontOrders, 1);
}

// A hide fades for 180 ms before the window goes out, and a show within that time must cancel the
// pending removal. Here the show comes 100 ms after the hide and the check 200 ms later, well past
// the 180 ms mark, with no order out recorded.
TEST_F(CollapseButtonFollowerTest, HideAndAQuickShowKeepTheWindow) {
    showBar();
    follow();
    advanceMs(60);
    ASSERT_TRUE(visible());
    button.hide();
    EXPECT_FALSE(button.model().shown.get());
    EXPECT_EQ(tip.hides.back(), "collapse");
    advanceMs(100);
    follow();
    advanceMs(200);
    EXPECT_TRUE(visible());
    EXPECT_EQ(record.outOrders, 0);

    button.hide();
    advanceMs(179);
    EXPECT_TRUE(record.visible) << "faded, not yet out";
    advanceMs(1);
    EXPECT_FALSE(record.visible);
    EXPECT_FALSE(button.following());

    // A bar that starts to close hides the button at the next step.
    follow();
    advanceMs(60);
    ASSERT_TRUE(visible());
    // Only the bar's own state changes here, with no call to hide, so the follower has to notice
    // it while stepping.
    panel->model()->effects.dismissing.set(true);
    advanceMs(50);
    EXPECT_FALSE(button.model().shown.get());
    EXPECT_FALSE(button.following());
}

// The bar is centred at the bottom of its window: x is 900 + (400 - 200) / 2 = 1000 and y is 200 +
// 100 - 36 = 264, so its right end is at 1200.
TEST_F(CollapseButtonFollowerTest, StandsBesideTheBarInsideTheScreen) {
    showBar();
    screens.setScreens({{{0, 0, 1210, 800}, {0, 0, 1210, 800}}});
    panel->model()->currentBarWidth.set(200);
    window.frame = {900, 200, 400, 100};
    ASSERT_EQ(panel->barRect(), (Rect{1000, 264, 200, 36}));
    follow();
    advanceMs(50);
    // Beside the bar the button would span 1202 to 1224, past the screen's edge at 1210. It is
    // held 4 points inside, at 1210 - 4 - 22 = 1184, and as that overlaps the bar it moves 2
    // points above it: 264 - 2 - 22 = 240.
    EXPECT_EQ(record.frame.insetBy(10, 10), (Rect{1184, 240, 22, 22}));
    EXPECT_EQ(record.frame, (Rect{1174, 230, 42, 42}));

    // Right to left it stands before the bar's left end.
    testing::LanguageScope arabic(AppLanguage::ar);
    // The language is picked up on the next step, without a new show. On this side there is room,
    // so the button is centred on the bar's height: 264 + (36 - 22) / 2 = 271.
    advanceMs(50);
    EXPECT_TRUE(button.model().rtl.get());
    EXPECT_EQ(record.frame.insetBy(10, 10), (Rect{1000 - 2 - 22, 271, 22, 22}));
}

TEST_F(CollapseButtonFollowerTest, HoverAsksForTheTipAndMayTap) {
    showBar();
    follow(0, true);
    advanceMs(60);
    ASSERT_TRUE(visible());
    CollapseButtonModel& model = button.model();
    // The test plays the view's part: it sets the hover state and then reports the change through
    // the callback.
    model.hovering.set(true);
    model.onHover(true);
    ASSERT_EQ(tip.requests.size(), 1u);
    EXPECT_EQ(tip.requests[0].owner, "collapse");
    EXPECT_EQ(tip.requests[0].delayMs, 300);
    EXPECT_TRUE(tip.requests[0].preferAbove);
    EXPECT_EQ(tip.requests[0].near, record.frame.insetBy(10, 10));
    EXPECT_EQ(tip.requests[0].avoid, std::vector<Rect>{panel->barRect()});
    advanceMs(100);
    EXPECT_EQ(taps, 1) << "resting 0.1 s taps";
    EXPECT_EQ(tip.hides.back(), "collapse");

    // Leaving before 0.1 s cancels the hover tap.
    model.onHover(true);
    advanceMs(50);
    model.hovering.set(false);
    model.onHover(false);
    // Runs to 150 ms after the pointer came in, past the 100 ms at which the cancelled tap would
    // have fired.
    advanceMs(100);
    EXPECT_EQ(taps, 1);

    // A hover on a button not shown starts no tap; without closesOnHover only the tip comes.
    for (const bool closes : {true, false}) {
        follow(0, closes);
        model.hovering.set(true);
        model.onHover(true);
        advanceMs(40);
        EXPECT_EQ(taps, 1) << closes;
        model.hovering.set(false);
        model.onHover(false);
    }
    follow(0, false);
    advanceMs(60);
    model.hovering.set(true);
    model.onHover(true);
    // Long enough for both the 100 ms hover tap and the 300 ms tip delay, so an unchanged count
    // means that no tap was scheduled.
    advanceMs(400);
    EXPECT_EQ(taps, 1);

    // A click taps and takes the tip away.
    tap();
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(tip.hides.back(), "collapse");
}

// The avoid list is compared in order: the bar first, then the circles as the closure gives them,
// whether they stand above or below. A null closure and one that returns nothing both leave the
// bar alone.
TEST_F(CollapseButtonFollowerTest, TheTipKeepsClearOfTheBarAndTheIntentCircles) {
    showBar();
    follow();
    advanceMs(60);
    ASSERT_TRUE(visible());
    const Rect circle{700, 430, 30, 30};
    const Rect drawer{740, 430, 60, 90};
    struct Case {
        const char* name;
        std::function<std::optional<PopupPanel::CircleTips>()> circles;
        std::vector<Rect> after;
    };
    const std::vector<Case> cases = {
        {"no closure", nullptr, {}},
        {"no circles", [] { return std::nullopt; }, {}},
        {"circles above",
         [&] {
             return PopupPanel::CircleTips{{circle, drawer}, true};
         },
         {circle, drawer}},
        {"circles below",
         [&] {
             return PopupPanel::CircleTips{{circle}, false};
         },
         {circle}},
    };
    for (const Case& test : cases) {
        panel->tips.circleTips = test.circles;
        // Dropping the earlier requests lets the size check count this hover only.
        tip.requests.clear();
        button.model().hovering.set(true);
        button.model().onHover(true);
        ASSERT_EQ(tip.requests.size(), 1u) << test.name;
        std::vector<Rect> avoid{panel->barRect()};
        avoid.insert(avoid.end(), test.after.begin(), test.after.end());
        EXPECT_EQ(tip.requests[0].avoid, avoid) << test.name;
        button.model().hovering.set(false);
        button.model().onHover(false);
    }
    // The closures refer to circle and drawer on this function's stack, while the panel belongs to
    // the fixture and lives on, so it must not keep one.
    panel->tips.circleTips = nullptr;
}

} // namespace velmo
