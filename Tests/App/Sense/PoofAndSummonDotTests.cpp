/*
 * Checks the poof animation and the summon dot without real windows or real time: a fake clock
 * drives a manual queue, and recording windows write each call into a plain record. A test shows
 * the presenter or the panel, moves the queue by exact steps and reads the record on both sides of
 * a deadline. The fixture owns the record and the window only refers to it, so a test can still
 * read it after resetting the presenter or the panel.
 */
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimSoundPlayer.h"
#include "Sense/Display/SenseDot.h"
#include "Support/GeometryTesting.h"
#include "VelmoLogic/Bar/PoofPresenter.h"
#include "VelmoLogic/Sense/SummonDotPanel.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

struct PoofRecord {
    // Counts window constructions, which is how a test sees that a second show reuses the first
    // window.
    int made = 0;
    std::vector<std::string> hosted;
    int starts = 0;
    Rect frame;
    bool visible = false;
    bool hasView = false;
};

class RecordingPoofWindow : public PoofWindow {
public:
    explicit RecordingPoofWindow(PoofRecord& record) : record_(record) { ++record_.made; }
    void host(const BarItem& item, bool, bool) override {
        record_.hosted.push_back(item.id);
        record_.hasView = true;
    }
    void startPuff() override { ++record_.starts; }
    void setFrame(const Rect& frame) override { record_.frame = frame; }
    void orderFront() override { record_.visible = true; }
    void orderOutAndClear() override {
        record_.visible = false;
        record_.hasView = false;
    }

private:
    PoofRecord& record_;
};

class PoofPresenterTest : public ::testing::Test {
protected:
    BarItem item(std::string id) {
        BarItem made;
        made.id = std::move(id);
        return made;
    }

    // The order of these members matters: the queue is built on the clock, and the presenter,
    // declared last, is destroyed before the record its window writes to.
    Time::FakeClock clock;
    ManualQueue queue{clock};
    Platform::SimDesktopPreferences preferences;
    Platform::SimSoundPlayer sounds;
    PoofRecord record;
    std::shared_ptr<PoofPresenter> presenter = PoofPresenter::create(
        {queue, preferences, sounds}, [this] { return std::make_unique<RecordingPoofWindow>(record); });
};

TEST_F(PoofPresenterTest, ShowsCentredStartsAfterThirtyMillisecondsAndHidesAfterHalfASecond) {
    EXPECT_FALSE(presenter->hasWindow());
    presenter->show(item("copy"), false, true, {500, 300});
    // An 80-point square centred on the given point: 500 - 40 = 460 and 300 - 40 = 260.
    EXPECT_EQ(record.frame, (Rect{460, 260, 80, 80}));
    EXPECT_TRUE(record.visible);
    EXPECT_EQ(record.starts, 0);
    queue.advance(29ms);
    EXPECT_EQ(record.starts, 0);
    queue.advance(1ms);
    EXPECT_EQ(record.starts, 1);
    // 29 + 1 + 469 = 499 ms since the show, one short of the hide.
    queue.advance(469ms);
    EXPECT_TRUE(record.visible);
    queue.advance(1ms);
    EXPECT_FALSE(record.visible);
    EXPECT_FALSE(record.hasView);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"trash-empty"});
}

TEST_F(PoofPresenterTest, ASecondShowMovesTheOneWindowAndOnlyItsHideCounts) {
    presenter->show(item("copy"), false, true, {500, 300});
    queue.advance(200ms);
    presenter->show(item("search"), false, true, {100, 100});
    EXPECT_EQ(record.made, 1);
    EXPECT_EQ(record.frame, (Rect{60, 60, 80, 80}));
    EXPECT_EQ(record.hosted, (std::vector<std::string>{"copy", "search"}));
    // The first show's hide, 0.5 s after it, finds a newer show.
    queue.advance(300ms);
    EXPECT_TRUE(record.visible);
    // Both puffs ran: the first at 30 ms, the second at 200 + 30 = 230 ms.
    EXPECT_EQ(record.starts, 2);
    // The second show came at 200 ms, so its hide is due at 700 ms; 200 + 300 + 199 = 699 is still
    // too early.
    queue.advance(199ms);
    EXPECT_TRUE(record.visible);
    queue.advance(1ms);
    EXPECT_FALSE(record.visible);
    EXPECT_EQ(presenter->serial(), 2);
}

TEST_F(PoofPresenterTest, SoundFollowsTheEventSoundSettingAtEachShow) {
    preferences.sounds = false;
    presenter->show(item("copy"), false, true, {500, 300});
    EXPECT_TRUE(sounds.played.empty());
    // The same presenter picks up the change, so the setting must be read at each show and not
    // once at creation.
    preferences.sounds = true;
    presenter->show(item("copy"), false, true, {500, 300});
    EXPECT_EQ(sounds.played.size(), 1u);
}

TEST_F(PoofPresenterTest, TheLatestSoundPlaysOnUntilANewerSoundOrThePresentersEnd) {
    presenter->show(item("copy"), false, true, {500, 300});
    queue.advance(1s);
    EXPECT_TRUE(sounds.stopped.empty()) << "the hide leaves the sound to its end";
    presenter->show(item("copy"), false, true, {500, 300});
    EXPECT_EQ(sounds.stopped, std::vector<std::uint32_t>{1});
    // A silent show keeps the sound before it.
    preferences.sounds = false;
    presenter->show(item("copy"), false, true, {500, 300});
    EXPECT_EQ(sounds.stopped, std::vector<std::uint32_t>{1});
    presenter.reset();
    // The second audible show played sound 2, which nothing had stopped until the presenter went.
    EXPECT_EQ(sounds.stopped, (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(PoofPresenterTest, APresenterGoneHidesNothing) {
    presenter->show(item("copy"), false, true, {500, 300});
    // Gone at 0 ms, before the start at 30 ms falls due: the queued steps must cope with a
    // presenter that no longer exists.
    presenter.reset();
    queue.advance(1s);
    EXPECT_EQ(record.starts, 0);
}

struct DotRecord {
    Rect frame;
    bool visible = false;
    int fades = 0;
    int orderOuts = 0;
    std::function<void()> action;
};

class RecordingDotWindow : public SummonDotWindow {
public:
    explicit RecordingDotWindow(DotRecord& record) : record_(record) {}
    void setAction(std::function<void()> action) override { record_.action = std::move(action); }
    void setFrame(const Rect& frame) override { record_.frame = frame; }
    void orderFrontFadingIn(double) override {
        record_.visible = true;
        ++record_.fades;
    }
    void orderOut() override {
        record_.visible = false;
        ++record_.orderOuts;
    }
    bool isVisible() const override { return record_.visible; }

private:
    DotRecord& record_;
};

class SummonDotPanelTest : public ::testing::Test {
protected:
    Time::FakeClock clock;
    ManualQueue queue{clock};
    DotRecord record;
    std::shared_ptr<SummonDotPanel> dot =
        SummonDotPanel::create(queue, std::make_unique<RecordingDotWindow>(record));
    const Rect visible{0, 0, 1440, 875};
};

TEST_F(SummonDotPanelTest, ShowsBesideTheSelectionAndHidesFiveSecondsAfterTheLatestShow) {
    dot->show({600, 500, 200, 18}, visible);
    // The expected frame comes from SenseDot::frame itself, so this checks what the panel passes
    // on, not the geometry.
    EXPECT_EQ(record.frame, SenseDot::frame({600, 500, 200, 18}, false, visible, {14, 14}, 6, 2));
    EXPECT_TRUE(record.visible);
    queue.advance(3s);
    dot->show({100, 100, 50, 18}, visible);
    EXPECT_EQ(record.fades, 2);
    // The first show's hide was cancelled.
    queue.advance(2s);
    EXPECT_TRUE(record.visible);
    // The second show came at 3 s, so its hide is due at 8 s: 3 + 2 + 2.999 = 7.999 s still shows
    // the dot.
    queue.advance(2999ms);
    EXPECT_TRUE(record.visible);
    queue.advance(1ms);
    EXPECT_FALSE(record.visible);
    EXPECT_EQ(record.orderOuts, 1);
    // A hide of a dot already away does nothing.
    dot->hide();
    EXPECT_EQ(record.orderOuts, 1);
}

TEST_F(SummonDotPanelTest, EachPointingOrClickRunsOnSummonWhileThePanelLives) {
    // The action is in place as soon as the panel is created, before any show.
    ASSERT_TRUE(record.action);
    // Not set: nothing happens.
    record.action();
    int summons = 0;
    dot->onSummon = [&] { ++summons; };
    dot->show({600, 500, 200, 18}, visible);
    record.action();
    record.action();
    EXPECT_EQ(summons, 2);
    dot->hide();
    EXPECT_FALSE(record.visible);
    // The hide queued by the show falls due in this time and must not order the window out a
    // second time.
    queue.advance(10s);
    EXPECT_EQ(record.orderOuts, 1);
    // A panel that is gone summons nothing, and its pending hide ends without effect.
    dot->show({600, 500, 200, 18}, visible);
    // A copy, so that the action can still be called once the panel is gone.
    auto action = record.action;
    dot.reset();
    action();
    queue.advance(10s);
    EXPECT_EQ(summons, 2);
}

} // namespace

} // namespace velmo
