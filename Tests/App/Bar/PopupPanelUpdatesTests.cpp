/*
 * Checks what can happen to a bar that is already up: closing, changed and pushed items,
 * collapsing, results, feedback and tooltips. Delayed effects belong to the bar or page that
 * started them, so several cases start a delay, bring in something newer and then run past the old
 * deadline. showUp shows a bar and lets it settle first, because the panel ignores pushes and
 * results until the bar has appeared. Tables run their rows on one panel, so state that a show
 * does not renew, such as the reduce motion preference, is put back by hand.
 */
#include "Bar/CollapseButton.h"
#include "Extension/ExtensionPackage.h"
#include "Library/InstallSummary.h"
#include "Support/GeometryTesting.h"
#include "Support/PanelTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

const Rect selection{600, 382, 200, 18};

// The shared hover tip: records what the panel asks of it and keeps its owner as the real one does.
class RecordingHoverTip : public HoverTip {
public:
    void show(Request request) override {
        // Read before the request is moved into the list, after which its owner text may be gone.
        owner = request.owner;
        shows.push_back(std::move(request));
    }
    void hide(const std::optional<std::string>& tag) override {
        // Recorded ahead of the ownership check, so the list also holds requests that changed
        // nothing.
        hides.push_back(tag);
        // A tagged hide works for the current owner alone: with owner collapse, hiding bar leaves
        // the tip up. Without a tag the tip goes, whoever owns it.
        if (tag && owner != tag) return;
        owner.reset();
    }

    std::optional<std::string> owner;
    std::vector<std::optional<std::string>> hides;
    std::vector<Request> shows;
};

// The members are public because the case tables reach them through a PanelUpdatesTest reference,
// which C++ would refuse to the derived test classes if they were protected.
class PanelUpdatesTest : public testing::PanelTest {
public:
    PanelUpdatesTest() {
        panel->onClosed = [this] { ++closed; };
        panel->tips.setHoverTip(tip);
    }

    // A bar that is up: shown, settled, without the avoid pass.
    void showUp(BarAppearance look = quiet()) {
        panel->show(items(), false, look, selection);
        // 16 ms is the settle, after which the model's appeared flag is set.
        advanceMs(16);
    }

    // Without the avoid pass there are no checks on the queue and no moves to get clear, so the
    // frames and timers seen here come from the operation under test.
    static BarAppearance quiet() {
        BarAppearance look;
        look.avoidOtherBars = false;
        return look;
    }

    std::vector<std::string> itemIDs() const {
        std::vector<std::string> ids;
        for (const auto& item : panel->model()->items.get())
            ids.push_back(item.id);
        return ids;
    }

    void showCard() { panel->showSnippetCard(SnippetPreview(package, false)); }

    int closed = 0;
    std::shared_ptr<RecordingHoverTip> tip = std::make_shared<RecordingHoverTip>();
    ExtensionPackage package{"com.example.snippet", "Snippet", "/nonexistent/snippet"};
};

TEST_F(PanelUpdatesTest, CloseWaitsTheModelsCloseDurationThenCallsOnClosedOnce) {
    struct Case {
        const char* name;
        bool anchored;
        bool shrink;
        bool reduce;
        std::int64_t waitMs;
    };
    // An anchor outranks shrinking, and reduce motion outranks both: the last row has the same
    // anchor and shrink as the first but closes in 80 ms instead of 180.
    for (const Case& c :
         {Case{"collapse anchor", true, true, false, 180}, Case{"shrink", false, true, false, 160},
          Case{"no shrink", false, false, false, 80}, Case{"reduce motion", true, true, true, 80}}) {
        SCOPED_TRACE(c.name);
        BarAppearance look = quiet();
        look.shrinkOnDismiss = c.shrink;
        showUp(look);
        preferences.reduce = c.reduce;
        // The anchor has to go with the next show. The following row expects 160 ms without
        // touching it, and a leftover anchor would make that 180.
        if (c.anchored) panel->model()->effects.collapseAnchor.set(Point{10, 10});
        closed = 0;
        panel->dismiss();
        EXPECT_TRUE(panel->model()->effects.dismissing.get());
        EXPECT_FALSE(panel->model()->effects.appeared.get());
        // A second dismissal while closing does nothing.
        panel->dismiss();
        advanceMs(c.waitMs - 1);
        EXPECT_TRUE(window.visible);
        EXPECT_EQ(closed, 0);
        advanceMs(1);
        EXPECT_FALSE(window.visible);
        EXPECT_FALSE(panel->model()->effects.dismissing.get());
        EXPECT_EQ(closed, 1);
        // Runs well past the end, since the repeated dismissal must not leave a second close
        // behind.
        advanceMs(1000);
        EXPECT_EQ(closed, 1);
        preferences.reduce = false;
    }
    // A hidden panel has nothing to close.
    panel->dismiss();
    advanceMs(1000);
    EXPECT_EQ(closed, 1);
}

TEST_F(PanelUpdatesTest, DismissEndsGesturesAndHidesOnlyTheBarsTip) {
    showUp();
    auto& model = *panel->model();
    // Puts the press state in the middle of a drag without a real press; dismiss has to clear all
    // four fields.
    model.press.holdActive = true;
    model.press.suppressAction = true;
    model.press.ghostIndex = 2;
    model.press.reorder.set(BarModel::Reorder{"item1", 1, 2, {}, {}, false, 0});
    tip->owner = "collapse";
    // Emptied because the show may have asked for hides already, and the one from dismiss has to
    // stand alone.
    tip->hides.clear();
    const int hides = collapse.hides;
    panel->dismiss();
    EXPECT_FALSE(model.press.holdActive);
    EXPECT_FALSE(model.press.suppressAction);
    EXPECT_FALSE(model.press.ghostIndex.has_value());
    EXPECT_FALSE(model.press.reorder.get().has_value());
    EXPECT_EQ(collapse.hides, hides + 1);
    EXPECT_EQ(tip->hides, (std::vector<std::optional<std::string>>{"bar"}));
    // The hide carried the tag bar, so a tip owned by collapse outlives the bar.
    EXPECT_EQ(tip->owner, "collapse");
}

TEST_F(PanelUpdatesTest, AShowDuringTheCloseKeepsThePanelAndDropsThatClose) {
    showUp();
    panel->dismiss();
    // Still inside the close, so its end is waiting on the queue when the new bar is shown.
    advanceMs(100);
    panel->show(items(2), false, quiet(), selection);
    advanceMs(500);
    EXPECT_TRUE(window.visible);
    // Being visible could also follow from an order out and a new order front; the count rules
    // that out.
    EXPECT_EQ(window.orderOuts, 0);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(panel->model()->effects.appeared.get());
    // The new bar's own close completes.
    panel->dismiss();
    advanceMs(500);
    EXPECT_EQ(closed, 1);
}

TEST_F(PanelUpdatesTest, UpdateItemsInPlaceOverAResultOrACard) {
    showUp();
    panel->updateItems({testing::panelItem("a"), testing::panelItem("b"), testing::panelItem("c")},
                       {"b", "c"}, std::nullopt);
    EXPECT_EQ(itemIDs(), (std::vector<std::string>{"a", "b", "c"}));
    // b is the first of the new ids b and c, and its index among the items is 1. The next update
    // names no new ids and gets 0.
    EXPECT_EQ(panel->model()->expansion.expandFirstNew.get(), 1);
    panel->updateItems({testing::panelItem("d")}, {}, true);
    EXPECT_EQ(panel->model()->expansion.expandFirstNew.get(), 0);
    EXPECT_TRUE(panel->model()->showLabels.get());
    EXPECT_FALSE(panel->model()->hasBack.get());

    // Over a result: nothing.
    panel->showResult("42", nullptr);
    panel->updateItems({testing::panelItem("e")}, {}, std::nullopt);
    EXPECT_EQ(itemIDs(), (std::vector<std::string>{"d"}));

    // Over a card: it flips back at once, the items come 360 ms later (150 ms under reduce
    // motion), and none come when a new bar was shown meanwhile.
    struct Case {
        bool reduce;
        std::int64_t waitMs;
        bool newBar;
    };
    for (const Case& c : {Case{false, 360, false}, Case{true, 150, false}, Case{false, 360, true}}) {
        SCOPED_TRACE(c.waitMs);
        // A new show clears the result left above, over which the update would be dropped.
        showUp();
        preferences.reduce = c.reduce;
        showCard();
        ASSERT_TRUE(panel->model()->snippet.cardShown.get());
        EXPECT_EQ(panel->model()->snippet.cardFlip.get(), 180);
        panel->updateItems({testing::panelItem("f")}, {}, std::nullopt);
        EXPECT_EQ(panel->model()->snippet.cardFlip.get(), 0);
        // Just the flip starts at once. The card stays in the model until the wait is over, so
        // there is something to show while it turns.
        EXPECT_TRUE(panel->model()->snippet.cardShown.get());
        // The wait is still running when this bar takes over, and the item it held back must not
        // replace item0 and item1.
        if (c.newBar) panel->show(items(2), false, quiet(), selection);
        advanceMs(c.waitMs - 1);
        EXPECT_NE(itemIDs(), std::vector<std::string>{"f"});
        advanceMs(1);
        if (c.newBar) {
            EXPECT_EQ(itemIDs(), (std::vector<std::string>{"item0", "item1"}));
        } else {
            EXPECT_EQ(itemIDs(), std::vector<std::string>{"f"});
            EXPECT_FALSE(panel->model()->snippet.cardShown.get());
            EXPECT_FALSE(panel->model()->snippet.card.get().has_value());
        }
        preferences.reduce = false;
    }
}

TEST_F(PanelUpdatesTest, PushPushBackBack) {
    panel->show(items(), false, quiet(), selection);
    // Not before the bar has appeared.
    panel->pushItems({testing::panelItem("early")});
    EXPECT_EQ(panel->stackDepth(), 0u);
    advanceMs(16);
    const std::int64_t start = panel->generation();
    // With an empty stack, back must not raise the generation, because a newer generation cancels
    // delayed work such as the hiding of a result.
    panel->back();
    EXPECT_EQ(panel->generation(), start);

    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> ids;
        bool hasBack;
        std::size_t depth;
    };
    // Each row starts from what the one before left: the first items, n1, n2, then back through n1
    // to the first items, where hasBack turns off.
    const std::vector<Step> steps{
        {"push", [&] { panel->pushItems({testing::panelItem("n1")}); }, {"n1"}, true, 1},
        {"push", [&] { panel->pushItems({testing::panelItem("n2")}); }, {"n2"}, true, 2},
        {"back", [&] { panel->back(); }, {"n1"}, true, 1},
        {"back", [&] { panel->back(); }, {"item0", "item1", "item2"}, false, 0},
    };
    std::int64_t generation = start;
    std::int64_t pages = panel->model()->pageGeneration.get();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(itemIDs(), step.ids);
        EXPECT_EQ(panel->model()->hasBack.get(), step.hasBack);
        EXPECT_EQ(panel->stackDepth(), step.depth);
        // Going back counts up just as pushing does, so returning to earlier items still makes a
        // new generation and a new page.
        EXPECT_EQ(panel->generation(), ++generation);
        EXPECT_EQ(panel->model()->pageGeneration.get(), ++pages);
    }
    // A new bar starts with no stack.
    panel->pushItems({testing::panelItem("n3")});
    showUp();
    EXPECT_EQ(panel->stackDepth(), 0u);
    // The model's Back button reaches the panel.
    panel->pushItems({testing::panelItem("n4")});
    panel->model()->onBack();
    EXPECT_EQ(panel->stackDepth(), 0u);
}

TEST_F(PanelUpdatesTest, CollapseFollowsTheMotionAndANewerOneStopsIt) {
    showUp();
    const Rect start = window.frame;
    panel->collapseToItems({testing::panelItem("x"), testing::panelItem("y")}, false);
    EXPECT_EQ(panel->collapseRun(), 1);
    // Zero time runs what is already due, which is enough to mark the motion as begun.
    queue.advance(std::chrono::nanoseconds(0));
    EXPECT_TRUE(panel->model()->expansion.collapseMotion.get());
    advanceMs(20);
    EXPECT_EQ(itemIDs(), (std::vector<std::string>{"x", "y"}));
    // Taken once x and y are in, because place works from the model as it is now; earlier it would
    // give the frame for the old row.
    const Rect target = panel->place({0, 25, 1440, 875}, {}).frame;
    ASSERT_FALSE(window.placed.empty());
    EXPECT_EQ(window.placed.back(), start);
    // One frame every 16 ms on the cubic curve: at 48 ms the progress is 0.32 cubed.
    advanceMs(48);
    // 48 of 150 ms is 0.32, and cubed that is about 0.033, so three frames in the window has
    // covered just over 3 percent of the way.
    EXPECT_EQ(window.placed.back(), CollapseMotion::interpolate(start, target, 0.32 * 0.32 * 0.32));
    // A second collapse stops the first at its next frame.
    const std::size_t framesBefore = window.placed.size();
    panel->collapseToItems({testing::panelItem("z")}, false);
    // The first motion sees the newer run at its next frame and stops without placing it. The
    // second has not placed one yet either, so the count stands still.
    advanceMs(16);
    EXPECT_EQ(window.placed.size(), framesBefore);
    advanceMs(1000);
    EXPECT_EQ(itemIDs(), std::vector<std::string>{"z"});
    EXPECT_EQ(window.frame, panel->place({0, 25, 1440, 875}, {}).frame);
    EXPECT_FALSE(panel->model()->expansion.collapseMotion.get());

    // Under reduce motion the frame stays at the start until the end, then jumps.
    preferences.reduce = true;
    window.placed.clear();
    panel->collapseToItems({testing::panelItem("p"), testing::panelItem("q"), testing::panelItem("r")},
                           false);
    advanceMs(20);
    const Rect reducedStart = window.placed.back();
    advanceMs(144);
    // 144 ms is nine frames of 16 and still short of 150, so the frames so far have to equal the
    // start. The tenth, at 160, is past the end and jumps to the target.
    for (const Rect& frame : window.placed)
        EXPECT_EQ(frame, reducedStart);
    advanceMs(16);
    EXPECT_EQ(window.frame, panel->place({0, 25, 1440, 875}, {}).frame);
    EXPECT_FALSE(panel->model()->expansion.collapseMotion.get());
}

TEST_F(PanelUpdatesTest, CollapseDoesNothingOverACardAResultOrAClose) {
    struct Case {
        const char* name;
        std::function<void(PanelUpdatesTest&)> arrange;
    };
    const std::vector<Case> cases{
        {"card", [](PanelUpdatesTest& t) { t.showCard(); }},
        {"result", [](PanelUpdatesTest& t) { t.panel->showResult("done", nullptr); }},
        {"closing", [](PanelUpdatesTest& t) { t.panel->dismiss(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showUp();
        c.arrange(*this);
        // An accepted collapse raises this number, so an equal one afterwards shows that the call
        // was turned down, not stopped on its way.
        const auto run = panel->collapseRun();
        const auto ids = itemIDs();
        panel->collapseToItems({testing::panelItem("x")}, false);
        advanceMs(200);
        EXPECT_EQ(panel->collapseRun(), run);
        EXPECT_EQ(itemIDs(), ids);
        // Lets the result's own hiding and the close finish before the next row shows a bar.
        advanceMs(5000);
    }
}

TEST_F(PanelUpdatesTest, ResultsHideThemselvesUnlessANewerGenerationCame) {
    struct Case {
        const char* name;
        bool tap;
        std::function<void(PanelUpdatesTest&)> meanwhile;
        std::int64_t hidesAfterMs; // 0: stays
    };
    // A tap action doubles the time from 2500 to 5000 ms. The second result has one and comes 100
    // ms in, so it hides 5100 ms after the first, whose own deadline at 2500 must pass without
    // effect.
    const std::vector<Case> cases{
        {"with a tap action", true, nullptr, 5000},
        {"without one", false, nullptr, 2500},
        {"push", false, [](PanelUpdatesTest& t) { t.panel->pushItems({testing::panelItem("n")}); }, 0},
        {"second result", false, [](PanelUpdatesTest& t) { t.panel->showResult("again", [] {}); },
         5000 + 100},
        {"new bar", false, [](PanelUpdatesTest& t) { t.showUp(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showUp();
        closed = 0;
        std::function<void()> tap;
        if (c.tap) tap = [] {};
        panel->showResult("42", tap);
        EXPECT_EQ(panel->model()->resultText.get(), "42");
        if (c.meanwhile) {
            advanceMs(100);
            c.meanwhile(*this);
        }
        // Time already spent since the first result. For the second result the wait below is 5100
        // - 100 - 1 = 4999 ms, and one more millisecond reaches the deadline.
        const std::int64_t already = c.meanwhile ? 100 + (c.name == std::string("new bar") ? 16 : 0) : 0;
        if (c.hidesAfterMs) {
            advanceMs(c.hidesAfterMs - already - 1);
            EXPECT_FALSE(panel->model()->effects.dismissing.get());
            advanceMs(1);
            EXPECT_TRUE(panel->model()->effects.dismissing.get());
        } else {
            // Longer than both hiding times, so a deadline left over from the first result would
            // show itself here.
            advanceMs(6000);
            EXPECT_FALSE(panel->model()->effects.dismissing.get());
            EXPECT_TRUE(window.visible);
        }
        advanceMs(1000);
    }
    // Not before the bar has appeared.
    panel->show(items(), false, quiet(), selection);
    panel->showResult("early", nullptr);
    EXPECT_FALSE(panel->model()->resultText.get().has_value());
}

TEST_F(PanelUpdatesTest, FeedbackEndsAfterItsTime) {
    showUp();
    // The second argument decides whether the bar closes when the mark ends; the mark lasts 300 ms
    // either way.
    panel->showFeedback(BarFeedback::success, false);
    EXPECT_EQ(panel->model()->feedback.get(), BarFeedback::success);
    advanceMs(299);
    EXPECT_EQ(panel->model()->feedback.get(), BarFeedback::success);
    advanceMs(1);
    EXPECT_FALSE(panel->model()->feedback.get().has_value());
    EXPECT_FALSE(panel->model()->effects.dismissing.get());

    panel->showFeedback(BarFeedback::failure, true);
    advanceMs(300);
    EXPECT_TRUE(panel->model()->effects.dismissing.get());
    advanceMs(500);
    EXPECT_EQ(closed, 1);

    // A new bar within the 0.3 s: its layout clears the mark and the old end does nothing.
    showUp();
    panel->showFeedback(BarFeedback::success, true);
    advanceMs(100);
    showUp();
    EXPECT_FALSE(panel->model()->feedback.get().has_value());
    // Set on the model directly, so this mark has no end of its own. The old end is due 184 ms
    // from here, at 300 - 100 - 16, and would clear the mark or close the bar if it still acted.
    panel->model()->setFeedback(BarFeedback::failure);
    advanceMs(500);
    EXPECT_FALSE(panel->model()->effects.dismissing.get());
    EXPECT_EQ(panel->model()->feedback.get(), BarFeedback::failure);
}

TEST_F(PanelUpdatesTest, RouteTipAnswers) {
    showUp();
    const Rect bar = panel->barRect();
    std::optional<PopupPanel::CircleTips> circles;
    // Captures the local by reference, so a row changes the answer by assigning circles.
    panel->tips.circleTips = [&] { return circles; };

    // No text: only a tip of the bar's is hidden.
    tip->owner = "collapse";
    EXPECT_FALSE(panel->tips.route(std::nullopt, 0));
    EXPECT_EQ(tip->owner, "collapse");
    EXPECT_EQ(tip->hides.back(), "bar");

    struct Case {
        const char* name;
        std::optional<PopupPanel::CircleTips> circles;
        bool taken;
    };
    // The panel takes the tip over in one situation: the circles sit above the bar and there is
    // room below it. In the other rows route returns false and leaves the tip alone.
    const std::vector<Case> cases{
        {"no circles", std::nullopt, false},
        {"circles below", PopupPanel::CircleTips{{{bar.minX(), bar.maxY() + 10, 40, 40}}, false}, false},
        {"circles above, room below", PopupPanel::CircleTips{{{bar.minX(), bar.minY() - 50, 40, 40}}, true},
         true},
        // Everything under the bar is taken: the tip could only go above.
        {"no room below", PopupPanel::CircleTips{{{0, bar.maxY(), 1440, 900 - bar.maxY()}}, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        circles = c.circles;
        // A foreign owner and an empty list make a stray show or hide visible in the rows that are
        // not taken.
        tip->owner = "collapse";
        tip->shows.clear();
        EXPECT_EQ(panel->tips.route(std::string("Translate"), 12), c.taken);
        if (!c.taken) {
            EXPECT_EQ(tip->owner, "collapse");
            EXPECT_TRUE(tip->shows.empty());
            continue;
        }
        EXPECT_EQ(tip->owner, "bar");
        ASSERT_EQ(tip->shows.size(), 1u);
        const HoverTip::Request& shown = tip->shows[0];
        EXPECT_EQ(shown.delayMs, 0);
        EXPECT_EQ(shown.owner, "bar");
        EXPECT_EQ(shown.text, "Translate");
        EXPECT_FALSE(shown.preferAbove);
        // The tip points at a strip 36 wide and as high as the bar. Its middle lies 12 right of
        // the window's middle, the offset given to route, and 18 is half its width.
        EXPECT_EQ(shown.near, (Rect{12 + window.frame.midX() - 18, bar.minY(), 36, bar.height}));
        EXPECT_EQ(shown.avoid, c.circles->frames);
    }
    // The model's tooltip hook reaches the panel.
    tip->owner = "bar";
    // The tip is now the bar's own, so the call without text that left collapse alone clears it.
    EXPECT_FALSE(panel->model()->hover.tipRoute(std::nullopt, 0));
    EXPECT_FALSE(tip->owner.has_value());
}

} // namespace

} // namespace velmo
