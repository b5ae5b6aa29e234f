// The shared hover tip on a manual main queue over in-memory screens and a window double: who owns
// it, when a request shows, how the text is shortened and where the tip goes.

#include "Base/Queue.h"
#include "Platform/Sim/SimScreens.h"
#include "VelmoLogic/Bar/FloatingHoverTip.h"

#include <chrono>
#include <gtest/gtest.h>

namespace velmo {

namespace {

// Shared with the window double so that the test can read it while the tip owns the window. The
// made count shows whether a window is reused, and the fitting size is a 100 x 22 capsule with
// margins of 6 at the sides and 9 above and below.
struct TipWindowRecord {
    Rect frame;
    bool visible = false;
    bool dark = false;
    int made = 0;
    Size fitting{112, 40};
};

class RecordingTipWindow : public FloatingWindow {
public:
    explicit RecordingTipWindow(TipWindowRecord& record) : record_(record) {}
    Rect frame() const override { return record_.frame; }
    void setFrame(const Rect& frame) override { record_.frame = frame; }
    void orderFront() override { record_.visible = true; }
    void orderOut() override { record_.visible = false; }
    bool isVisible() const override { return record_.visible; }
    void setDarkAppearance(bool dark) override { record_.dark = dark; }
    bool darkAppearance() const override { return record_.dark; }
    Size fittingSize() override { return record_.fitting; }

private:
    TipWindowRecord& record_;
};

class HoverTipTest : public ::testing::Test {
protected:
    HoverTipTest() {
        // The usable area starts at y 25, which matters when a tip has no room above its anchor.
        screens.setScreens({{{0, 0, 1440, 900}, {0, 25, 1440, 875}}});
        tip = FloatingHoverTip::create(queue, screens, [this](HoverTipModel&) {
            ++window.made;
            return std::make_unique<RecordingTipWindow>(window);
        });
    }

    // The anchor's middle is at x 711, and its top and bottom are at 478 and 500. The placement
    // checks start from these numbers.
    HoverTip::Request request(std::string owner, std::string text, std::int64_t delayMs = 0) {
        HoverTip::Request made;
        made.owner = std::move(owner);
        made.text = std::move(text);
        made.near = {700, 478, 22, 22};
        made.delayMs = delayMs;
        return made;
    }

    void advanceMs(std::int64_t ms) { queue.advance(std::chrono::milliseconds(ms)); }

    bool showing(const std::string& text) {
        return window.visible && tip->model().shown.get() && tip->model().text.get() == text;
    }

    // The queue takes the clock by reference, so the clock comes first. The tip comes last and is
    // destroyed first, while the record its window writes to still exists.
    Time::FakeClock clock;
    ManualQueue queue{clock};
    Platform::SimScreens screens;
    TipWindowRecord window;
    std::shared_ptr<FloatingHoverTip> tip;
};

} // namespace

// Ownership passes at the moment of the request, but the screen changes only when the request's
// delay ends. Between the two, the tip on screen can belong to an owner that may no longer hide
// it.
TEST_F(HoverTipTest, ARequestShowsOnALaterTurnAndOnlyForItsOwner) {
    tip->show(request("bar", "Copy"));
    EXPECT_EQ(window.made, 0) << "nothing is drawn inside the request";
    EXPECT_EQ(tip->owner(), "bar");
    queue.runAll();
    EXPECT_TRUE(showing("Copy"));
    EXPECT_EQ(window.made, 1);

    // A second request before the first one's delay cancels it.
    tip->show(request("collapse", "First", 300));
    advanceMs(200);
    tip->show(request("collapse", "Second", 300));
    // Now at 400 ms, past the 300 ms at which "First" was due, while "Second" is due at 200 + 300
    // = 500 ms.
    advanceMs(200);
    EXPECT_TRUE(showing("Copy")) << "the tip on screen stays until the new one shows";
    advanceMs(100);
    EXPECT_TRUE(showing("Second"));
    advanceMs(1000);
    EXPECT_TRUE(showing("Second"));

    // "plus" takes the tip over while "collapse" is still on screen.
    tip->show(request("plus", "Find", 300));
    tip->hide("collapse");
    EXPECT_TRUE(showing("Second")) << "the collapse hide no longer owns the tip";
    advanceMs(300);
    EXPECT_TRUE(showing("Find"));
    tip->hide("collapse");
    EXPECT_TRUE(showing("Find"));
    tip->hide("plus");
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(tip->owner());
    EXPECT_EQ(window.made, 1) << "the window is kept";

    // A hide with a tag when nobody owns the tip does nothing; one without a tag always hides.
    tip->hide("plus");
    tip->show(request("intent.2", "Circle", 300));
    // Cancels a request that is still waiting, so nothing comes up when its 300 ms have passed.
    tip->hide();
    advanceMs(300);
    EXPECT_FALSE(window.visible);
}

// A longer text keeps its first 23 characters, loses the spaces at the end of those and gets an
// ellipsis as the 24th at most. "Copy the text as plain " is 23 with its last space, which goes.
// The Korean line has 25 characters but far more bytes, so the count must not be made in bytes.
TEST_F(HoverTipTest, TextIsShortenedTo24Characters) {
    struct Case {
        const char* text;
        const char* shown;
    };
    for (const Case& test : std::vector<Case>{
             {"Copy the text as plain one line", "Copy the text as plain…"},
             {"Exactly twenty-four char", "Exactly twenty-four char"},
             {"Twenty-five characters!!!", "Twenty-five characters!…"},
             {"Ends in spaces         here", "Ends in spaces…"},
             {"한국어 텍스트도 한 줄로 짧게 잘립니다 정말로", "한국어 텍스트도 한 줄로 짧게 잘립니다 정…"}}) {
        tip->show(request("bar", test.text));
        queue.runAll();
        EXPECT_EQ(tip->model().text.get(), test.shown) << test.text;
    }
}

TEST_F(HoverTipTest, PlacesBesideTheAnchorClearOfWhatItAvoids) {
    // Capsule 100 x 22 inside a window of 112 x 40.
    auto below = request("bar", "Tip");
    below.preferAbove = false;
    tip->show(below);
    queue.runAll();
    // The capsule is centred on 711 and starts 6 points under the anchor, at 506. The margins then
    // put the window at 655, 497.
    EXPECT_EQ(window.frame, (Rect{711 - 50 - 6, 478 + 22 + 6 - 9, 112, 40}));
    EXPECT_FALSE(tip->model().above.get());

    // A blocked side moves the tip 4 points past the obstacle, on the same side.
    auto blocked = request("collapse", "Tip");
    // Above the anchor the capsule would end at 478 - 6 = 472, inside the obstacle that spans 450
    // to 480. It ends at 446 instead.
    blocked.avoid = {{600, 450, 300, 30}};
    tip->show(blocked);
    queue.runAll();
    EXPECT_EQ(window.frame.y + 9 + 22, 450 - 4);
    EXPECT_TRUE(tip->model().above.get());

    // No room above: the tip goes below and says so.
    auto top = request("collapse", "Tip");
    // Above this anchor the capsule would start at 28 - 6 - 22 = 0, higher than the usable area's
    // top at 25.
    top.near = {700, 28, 22, 22};
    tip->show(top);
    queue.runAll();
    EXPECT_FALSE(tip->model().above.get());
    EXPECT_EQ(window.frame.y + 9, 28 + 22 + 6);

    // The theme chooses the window's appearance.
    auto midnight = request("bar", "Tip");
    midnight.theme = BarAppearance::Theme::midnight;
    tip->show(midnight);
    queue.runAll();
    EXPECT_TRUE(window.dark);
}

// An anchor at x 4000 lies on neither screen, so another has to be chosen: the active window's,
// then the pointer's, then the primary. The first case puts window and pointer on different
// screens to prove the order, and the last puts the pointer outside both.
TEST_F(HoverTipTest, AnAnchorOffEveryScreenKeepsTheTipOnTheMainScreen) {
    const Rect primary{0, 0, 1440, 900}, second{1440, 100, 1280, 800};
    screens.setScreens({{primary, {0, 25, 1440, 875}}, {second, {1440, 100, 1280, 800}}});
    auto far = request("bar", "Tip");
    far.near = {4000, 478, 22, 22};
    const struct {
        const char* name;
        std::optional<Rect> activeWindow;
        Point pointer;
        Rect expectedScreen;
    } cases[] = {
        {"the active window's screen, not the pointer's", Rect{1600, 400, 500, 400}, {100, 800}, second},
        {"without an active window, the pointer's", std::nullopt, {1500, 800}, second},
        {"with neither, the primary", std::nullopt, {-10, 910}, primary},
    };
    for (const auto& c : cases) {
        screens.setActiveWindowFrame(c.activeWindow);
        screens.setMouseLocation(c.pointer);
        tip->show(far);
        queue.runAll();
        // The window's centre is tested, which tells the screens apart without fixing the exact
        // place.
        EXPECT_TRUE(c.expectedScreen.contains(Point{window.frame.midX(), window.frame.midY()})) << c.name;
    }
}

TEST_F(HoverTipTest, NoScreenShowsNothing) {
    screens.setScreens({});
    tip->show(request("bar", "Tip"));
    queue.runAll();
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(tip->model().shown.get());
}

} // namespace velmo
