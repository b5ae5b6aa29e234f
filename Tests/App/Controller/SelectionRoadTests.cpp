/*
 * Plays selection gestures, clicks, shell runs and their effects through an AppController built on
 * recording fakes, then checks what was read, shown, logged and posted. A typical test queues
 * reader.next, ends a gesture or summons the bar, calls settle() so that the pending work
 * finishes, and looks at the panel, notices, sense calls, keys and opened addresses.
 * ReadAheadFixture puts a SelectionReader over a simulated desktop instead and moves time with
 * main.advance; RunFixture installs a shell action and waits for its end with runUntil. Settings,
 * arguments and extension files are written before makeRoad(). Several recorders keep growing
 * through a test, so loops clear them or compare with a size taken earlier.
 */
#include "Extension/KeyCombo.h"
#include "Locale/L10n.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Support/RoadFixture.h"

#include <algorithm>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// Row 2 of the decision table holds this key, and the debug line of row 3 calls it ⌥.
constexpr Modifiers option = Modifier::Alt;

// Compares whole strings, so "hide" does not match "hide+pending", and a log line with another
// token or pid is not counted.
int count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// MARK: Entry, dismissal, summon

TEST_F(RoadFixture, StartingTenTimesWatchesOnceWithOneObserver) {
    auto& app = makeRoad();
    desktop.trusted = false;
    // Without trust the call must fail and leave nothing behind: no input watch and no observer
    // that a later successful start would double.
    EXPECT_FALSE(app.selectionRoad().startMonitoring(true));
    EXPECT_FALSE(input.started());
    EXPECT_TRUE(desktop.observers.empty());
    desktop.trusted = true;
    // Repeated starts all answer true but must not register again. With a second observer one
    // activation would raise the context token twice, and the check for token + 1 below would
    // fail.
    for (int call = 0; call < 10; ++call)
        EXPECT_TRUE(app.selectionRoad().startMonitoring(false));
    EXPECT_TRUE(input.started());
    EXPECT_EQ(desktop.observers.size(), 1u);
    EXPECT_EQ(app.selectionRoad().activationObservers(), 1);

    reader.next = selection("hello");
    // Goes through the monitor's callback, not the road's own method, so it also shows that
    // starting connected the two.
    monitor.onSelectionEnded(Point{10, 10}, SelectionGesture::drag);
    settle();
    EXPECT_EQ(reader.reads.size(), 1u);
    const auto token = app.state().contextToken();
    // Calls the registered observer by hand, as the desktop does when another application is
    // activated. One activation moves the context on by one and hides the bar.
    desktop.observers.front()();
    EXPECT_EQ(app.state().contextToken(), token + 1);
    EXPECT_FALSE(panel().visible);
}

// Which gestures are taken: a press on the program's own surfaces, the pointer over the bar and
// the reorder grace each stop one; select-all is the keyboard's and ignores the press flag.
TEST_F(RoadFixture, GesturesTakenOrDropped) {
    // One gesture on a fresh controller: `before` sets up what could stop it, `handled` says
    // whether it is read, and `flagAfter` is the press flag once it is over.
    struct Case {
        const char* name;
        std::function<void(AppController&)> before;
        SelectionGesture gesture;
        bool handled;
        // A drag uses the flag up, so it is false after the first case. Select-all leaves it as it
        // was, so it is still true after the second.
        bool flagAfter;
    };
    const Case cases[] = {
        {"press on the bar, then a drag",
         [this](AppController& app) {
             panel().visible = true;
             app.selectionRoad().dismissForClickOutside(Point{150, 120});
         },
         SelectionGesture::drag, false, false},
        {"press on the bar, then select-all",
         [this](AppController& app) {
             panel().visible = true;
             app.selectionRoad().dismissForClickOutside(Point{150, 120});
             // With the bar hidden again, the press flag is the one thing left that could stop the
             // select-all.
             panel().visible = false;
         },
         SelectionGesture::selectAll, true, true},
        {"press on a sense surface, then a drag",
         [this](AppController& app) {
             sense.hit = true;
             app.selectionRoad().dismissForClickOutside(Point{5, 5});
             // The surface no longer reports a hit when the drag ends, so the drag is dropped
             // because of the press remembered from before.
             sense.hit = false;
         },
         SelectionGesture::drag, false, false},
        {"select-all with the pointer over the bar",
         [this](AppController&) {
             panel().visible = true;
             // Select-all ignores the press flag but not the pointer: over a visible bar it is
             // dropped too.
             screens.mouse = {150, 120};
         },
         SelectionGesture::selectAll, false, false},
        {"drag 0.7 s after a reorder",
         [this](AppController&) {
             // The grace is measured on the panel's clock from this stamp. A drag after 700 ms is
             // dropped and one after 900 ms is taken, so the limit lies between the two; the exact
             // value is not pinned here.
             panel().model().press.reorderEndedAt = panel().clock.monotonicNow();
             panel().clock.advance(700ms);
         },
         SelectionGesture::drag, false, false},
        {"drag 0.9 s after a reorder",
         [this](AppController&) {
             panel().model().press.reorderEndedAt = panel().clock.monotonicNow();
             panel().clock.advance(900ms);
         },
         SelectionGesture::drag, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader outlives the controller of one round, so its record is emptied for the count
        // below to be 0 or 1.
        reader.reads.clear();
        // Moves the pointer away from the bar again, because an earlier case leaves it at 150,120
        // and would stop the gestures after it.
        screens.mouse = {900, 900};
        auto& app = makeRoad();
        reader.next = selection("hello");
        c.before(app);
        // Taken after `before`, since the press in it may count as input as well; what is measured
        // is the gesture alone.
        const auto serial = app.state().inputSerial();
        app.selectionRoad().selectionEnded(Point{10, 10}, c.gesture);
        settle();
        EXPECT_EQ(reader.reads.size(), c.handled ? 1u : 0u);
        // A gesture that is taken raises the input serial by one; a dropped one must leave it
        // alone, as nothing new was begun.
        EXPECT_EQ(app.state().inputSerial(), serial + (c.handled ? 1 : 0));
        EXPECT_EQ(app.selectionRoad().pressStartedOnSelf(), c.flagAfter);
    }
}

TEST_F(RoadFixture, ANewGestureSupersedesTheOneBeforeAndASummonRaisesNoSerial) {
    auto& app = makeRoad();
    reader.next = selection("hello");
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    // Follows without settle() in between, so the first gesture's read is still pending and has to
    // be given up. Only the point 2,2 is read, and one bar appears instead of two.
    app.selectionRoad().selectionEnded(Point{2, 2}, SelectionGesture::drag);
    settle();
    EXPECT_EQ(reader.reads, (std::vector<std::optional<Point>>{Point{2, 2}}));
    ASSERT_EQ(panel().shown.size(), 1u);

    const auto serial = app.state().inputSerial();
    // A summon has no gesture behind it: the read gets no point, the input serial stays, and the
    // bar comes at the full level.
    app.selectionRoad().summonBar();
    settle();
    EXPECT_EQ(app.state().inputSerial(), serial);
    EXPECT_EQ(reader.reads.back(), std::nullopt);
    EXPECT_EQ(panel().shown.size(), 2u);
    EXPECT_EQ(app.state().shown().level, SenseLevel::full);
}

TEST_F(RoadFixture, ClicksOutsideAndSwitchesDismissWithTheirReasons) {
    auto& app = makeRoad();
    panel().visible = true;
    app.selectionRoad().dismissForClickOutside(std::nullopt);
    app.selectionRoad().dismissForAppActivation();
    // The activation before has hidden the bar, so it is set visible by hand for the click inside
    // to have something to hit.
    panel().visible = true;
    app.selectionRoad().dismissForClickOutside(Point{150, 120}); // inside: the bar stays
    EXPECT_TRUE(panel().visible);
    EXPECT_EQ(app.state().inputSerial(), 2);
    EXPECT_EQ(sense.calls, (std::vector<std::string>{"hide+pending", "hide"}));
    // One step for the click outside and one for the activation; the click inside keeps the
    // context, so work started from the bar stays valid.
    EXPECT_EQ(app.state().contextToken(), 2);
}

TEST_F(RoadFixture, SelectionsOfExcludedAppsAreLeftAloneAndHugeOnesAreToldAsTooLarge) {
    // Written before makeRoad() so that the controller starts with the exclusion in force.
    writeFile(VelmoPaths::settingsURL(local), R"({"excludedApps": ["com.secret"]})");
    auto& app = makeRoad();
    front.setFront(Platform::RunningApplication{7, "com.secret", "S", false});
    reader.next = selection("hello");
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    settle();
    EXPECT_TRUE(reader.reads.empty());

    // Has the same process number, 7, as the excluded application. Only the identifier and name
    // differ, so an exclusion kept by process would wrongly catch this one.
    const Platform::RunningApplication other{7, "com.x", "X", false};
    front.setFront(other);
    // Too large for the bar: the user is told at the pointer instead.
    reader.next = SelectionRead::tooLargeText();
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    settle();
    EXPECT_EQ(reader.reads.size(), 1u);
    // The read is of the application the exclusions were checked against.
    EXPECT_EQ(reader.fronts.back(), other);
    EXPECT_TRUE(panel().shown.empty());
    // Neither the excluded selection nor the oversized one opened a context, so the token still
    // has its first value.
    EXPECT_EQ(app.state().contextToken(), 0);
    ASSERT_EQ(parts.notice->shown.size(), 1u);
    EXPECT_EQ(parts.notice->shown.back().text, L10n::t("notice.selectionTooLarge"));

    // Switched off: nothing is read until it is switched on again.
    reader.next = selection("hello");
    ASSERT_TRUE(app.selectionRoad().setEnabled(false));
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    settle();
    // Still the single read of the oversized text; the gesture made while switched off added none.
    EXPECT_EQ(reader.reads.size(), 1u);
    ASSERT_TRUE(app.selectionRoad().setEnabled(true));
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    settle();
    EXPECT_EQ(panel().shown.size(), 1u);
}

// MARK: Reading while the gesture settles

// The road over the program's own reader on the in-memory desktop: a field of the front
// application whose selection the tests set, and gestures played through the selection watch.
class ReadAheadFixture : public RoadFixture {
protected:
    ReadAheadFixture() {
        Platform::SimAccessibility::Node node;
        node.role = Platform::AccessibleRole::entry;
        // The cases select by offsets with an open end: "apple" is 0 to 5 and "river" is 6 to 11.
        node.text = "apple river window";
        node.valueSettable = true;
        node.frame = Rect{100, 280, 400, 40};
        field = accessibility.add("/field", node);
        // The field has the focus and also lies under the pointer: 240,310 is inside the frame
        // that runs from 100,280 to 500,320.
        accessibility.setFocused(field);
        simScreens.setMouseLocation({240, 310});
    }
    // Builds the controller as makeRoad() would be used elsewhere, but with the road services that
    // read through the simulated accessibility tree.
    AppController& makeReadingRoad() {
        auto base = environment();
        base.road = &readingRoad;
        controller = std::make_unique<AppController>(local, SyncEditGate{}, cloud, base);
        recordChanges(false);
        settle();
        // Needed here because the gestures arrive as raw input events. Without the watch, drag()
        // would reach nobody.
        EXPECT_TRUE(controller->selectionRoad().startMonitoring(false));
        return *controller;
    }
    // The application selects a word of its field, and takes the primary selection as it does.
    void selectWord(Platform::TextSpan span, Rect bounds) {
        // Sets the field's selection and the primary selection together, under 4242, the process
        // the cases put in front. For the span 6 to 11 the length is 5, so the primary selection
        // gets "river".
        auto& node = accessibility.node(field);
        node.selection = span;
        node.selectionBounds = bounds;
        primary.select(4242, node.text.substr(static_cast<std::size_t>(span.start),
                                              static_cast<std::size_t>(span.length())));
    }
    // Delivers press, move and release without advancing the clock, so the whole settle delay
    // still lies ahead when it returns.
    void drag(Point from, Point to) {
        using Platform::InputEventType;
        input.deliver({InputEventType::leftMouseDown, from, 1, {}});
        input.deliver({InputEventType::leftMouseDragged, to, 0, {}});
        input.deliver({InputEventType::leftMouseUp, to, 1, {}});
    }
    // The reads of the field's selection so far.
    long fieldReads() const {
        // The list of paths grows over all rounds, so the count has meaning only against one taken
        // earlier in the same round.
        const auto& paths = accessibility.readPaths();
        return std::count(paths.begin(), paths.end(), "/field");
    }

    Platform::AccessibleElement field;
    Platform::SimSpellChecker speller;
    // Members are built in the order they are declared: speller has to come before source, which
    // is made with it, and source before readingRoad, which takes it.
    ReaderSelectionSource source{SelectionReader::make({accessibility, front, pasteboard, primary, simScreens,
                                                        speller, keySender, main, clock, "org.velmo.Velmo"})};
    SelectionRoadServices readingRoad{monitor, source,    desktop,  front,  pasteboard, applications,
                                      opener,  keySender, builtins, runner, nullptr,    nullptr};
};

// What is read while a drag settles is shown at its end without a second read, and only while
// nothing it stood on moved: otherwise the end reads anew and shows what a read then gives, as
// without the read ahead. Only reads are made ahead: a selection that needs the copy key gets it at
// the end.
TEST_F(ReadAheadFixture, TheReadMadeWhileTheGestureSettlesStandsOnlyWhileNothingMoved) {
    // `scrolled` is the river rectangle moved from y 300 to y 200. A bar placed at 300 after a
    // scroll would give away that the early read was shown.
    const Rect river{200, 300, 40, 20}, apple{100, 300, 50, 20}, scrolled{200, 200, 40, 20};
    // Control and C carrying the program's own marker. Even a key the program posted itself ends
    // the validity of an early read, since it too may change what the application shows.
    const auto ownKey = Platform::InputEvent{
        Platform::InputEventType::keyDown, {}, 0, Modifier::Control, KeySender::keyC, KeySender::eventMarker};
    struct Case {
        const char* name;
        // While the settle still runs, after the read ahead.
        std::function<void()> meanwhile;
        std::string text;
        Rect rect;
        // Whether the field must be read again once the settle is over: false where the early read
        // may be shown as it is.
        bool endReads;
        std::string app = "com.x";
        bool pasteboardHasText = false;
        // Instead of the word the drag selects: a field that gives its selection only to a copy key.
        bool copyKey = false;
    };
    const Case cases[] = {
        {"nothing moved", [] {}, "river", river, false},
        {"the application selects anew",
         [&] {
             selectWord({0, 5}, apple);
         },
         "apple", apple, true},
        {"another program copies",
         [&] {
             // The selection is untouched, but the context also tells whether the pasteboard has
             // text. The early read saw it empty, so showing that read would report false where
             // true is expected.
             pasteboard.copyFromElsewhere({{{Platform::PasteboardType::plainText, "copied"}}});
         },
         "river", river, true, "com.x", true},
        {"the program's own key, and the text scrolls",
         [&] {
             input.deliver(ownKey);
             // Without the move an early and a late read would give the same rectangle, and only
             // the read count would tell them apart.
             accessibility.node(field).selectionBounds = scrolled;
         },
         "river", scrolled, true},
        {"a key of the user's, and the text scrolls",
         [&] {
             input.deliver({Platform::InputEventType::keyDown, {}, 0, {}, 4});
             accessibility.node(field).selectionBounds = scrolled;
         },
         "river", scrolled, true},
        {"another application in front",
         [&] {
             // The focused field stays the same, so the text is still "river", but the context
             // must name the application now in front, com.y.
             front.setFront(Platform::RunningApplication{4343, "com.y", "Y", false});
         },
         "river", river, true, "com.y"},
        {"a newer drag before the end",
         [&] {
             // The new drag starts its own settle. Advancing inside this step brings its early
             // read before the count of reads is taken, so the end needs no further read and shows
             // "apple". The first drag must not show a bar of its own.
             drag({110, 310}, {150, 310});
             selectWord({0, 5}, apple);
             main.advance(SelectionMonitor::settleDelay - SelectionMonitor::readAheadLead);
         },
         "apple", apple, false},
        {"a selection only the copy key gives",
         [] {},
         "by the key",
         {239, 309, 2, 2},
         true,
         "com.x",
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        front.setFront(Platform::RunningApplication{4242, "com.x", "X", false});
        // Starts each round with an empty pasteboard, so that pasteboardHasText is false unless
        // the round itself puts text there.
        pasteboard.clearContents();
        auto& app = makeReadingRoad();
        // Remembered because the panel may already hold bars; the round is checked by what it
        // adds.
        const auto shownBefore = panel().shown.size();
        drag({210, 310}, {240, 310});
        if (c.copyKey) {
            accessibility.node(field).selection = Platform::TextSpan{0, 0};
            // With no bounds from the field the bar goes to the pointer, where the drag ended:
            // 240,310 becomes the 2 by 2 square at 239,309 that the case expects.
            accessibility.node(field).selectionBounds.reset();
            // The application's answer to the key the settle's end presses.
            main.asyncAfter(SelectionMonitor::settleDelay + 30ms, [this] {
                // Comes 30 ms after the settle's end, as a real application answers only once it
                // has received the key. The one second advanced further down reaches it.
                pasteboard.copyFromElsewhere({{{Platform::PasteboardType::plainText, "by the key"}}});
            });
        } else {
            selectWord({6, 11}, river);
        }
        // Stops at the moment of the early read, with readAheadLead still to go, so `meanwhile`
        // falls between that read and the end.
        main.advance(SelectionMonitor::settleDelay - SelectionMonitor::readAheadLead);
        c.meanwhile();
        // A key acts on the user's application, so none may be sent while the gesture could still
        // be replaced. The loop does not clear the poster itself, and the case that needs the copy
        // key stands last.
        EXPECT_TRUE(poster.posted().empty()) << "a key before the settle's end";
        const auto readsBeforeEnd = fieldReads();
        // Covers exactly the remaining lead, which brings the settle to its end.
        main.advance(SelectionMonitor::readAheadLead);
        settle();
        main.advance(1s);
        settle();
        EXPECT_EQ(fieldReads() > readsBeforeEnd, c.endReads);
        // Exactly one new bar in each case, including the one with two drags.
        ASSERT_EQ(panel().shown.size(), shownBefore + 1);
        const auto& shown = app.state().shown().context;
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text, c.text);
        EXPECT_EQ(shown->appBundleID, c.app);
        EXPECT_EQ(shown->pasteboardHasText, c.pasteboardHasText);
        EXPECT_EQ(panel().at, c.rect);
    }
}

// MARK: The first decision

TEST_F(RoadFixture, TheNineRowsOfTheFirstDecision) {
    using Stage = SenseFirstLook::Stage;
    // One row sets the settings, keys, gesture and the sense's first look, and names the level,
    // leading items and debug line that must follow.
    struct Row {
        int number;
        bool senseOn;
        Modifiers held;
        // Empty means that the bar is summoned instead of a gesture ending.
        std::optional<SelectionGesture> gesture;
        bool alwaysBar;
        SenseFirstLook look;
        bool answerOnly;
        SenseLevel level;
        std::vector<std::string> firstItems; // the leading ids of what is shown; empty: nothing
        std::string trace;                   // the first debug line; empty: none
    };
    // The first looks are given by hand. The selected text is the same in all rows, so the
    // differences come from these values and the settings, not from what the text contains.
    const SenseFirstLook undecided{Stage::undecided, SenseChipKind::math, true};
    const SenseFirstLook guard{Stage::guardData, SenseChipKind::math, true};
    const SenseFirstLook counting{Stage::chip, SenseChipKind::count, true};
    const SenseFirstLook math{Stage::chip, SenseChipKind::math, true};
    const auto drag = SelectionGesture::drag;
    const std::string mathReason = "결과: Mac이 바로 답을 앎(계산)";
    // The rows run in order of precedence. With the sense off the plain bar comes even though a
    // math answer is known. Alt or a summon asks for the full bar, with a chip in front if there
    // is one; an always-bar application gets the plain bar. Sensitive data then shows the mask
    // chip alone. Rows 6 and 7, like 8 and 9, differ only in answerOnly: a count is shown as a
    // chip or not at all, a math answer as a chip alone or ahead of the bar.
    const Row rows[] = {
        {1, false, {}, drag, false, math, false, SenseLevel::full, {"builtin.cut"}, "결과: 평소 바"},
        {2,
         true,
         option,
         drag,
         false,
         math,
         false,
         SenseLevel::full,
         {"chip.answer.math", "builtin.cut"},
         mathReason + " → 답 칩 + 평소 바"},
        {2,
         true,
         {},
         std::nullopt,
         false,
         guard,
         false,
         SenseLevel::full,
         {"chip.mask", "builtin.cut"},
         "결과: 민감한 정보(카드·키·주민번호 등)를 찾음, 밖으로 보내지 않음 → 「가리기」 칩만 보여 줌"},
        {3,
         true,
         {},
         drag,
         true,
         undecided,
         false,
         SenseLevel::full,
         {"builtin.cut"},
         "결과: ⌥를 누르고 선택했거나 ⌘A 전체 선택, 또는 「항상 바」 앱 → 평소 바 (판단 안 함)"},
        {4,
         true,
         {},
         drag,
         false,
         guard,
         false,
         SenseLevel::chip,
         {"chip.mask"},
         "결과: 민감한 정보(카드·키·주민번호 등)를 찾음, 밖으로 보내지 않음 → 「가리기」 칩만 보여 줌"},
        {5, true, {}, drag, false, undecided, false, SenseLevel::none, {}, ""},
        {6,
         true,
         {},
         drag,
         false,
         counting,
         true,
         SenseLevel::chip,
         {"chip.answer.count"},
         "결과: Mac이 바로 답을 앎(글자 수) → 답 칩만 보여 줌"},
        {7, true, {}, drag, false, counting, false, SenseLevel::none, {}, ""},
        {8,
         true,
         {},
         drag,
         false,
         math,
         true,
         SenseLevel::chip,
         {"chip.answer.math"},
         mathReason + " → 답 칩만 보여 줌"},
        {9,
         true,
         {},
         drag,
         false,
         math,
         false,
         SenseLevel::full,
         {"chip.answer.math", "builtin.cut"},
         mathReason + " → 답 칩 + 평소 바"},
    };
    arguments = {"--debug-sense"};
    for (const auto& row : rows) {
        SCOPED_TRACE("row " + std::to_string(row.number));
        // Row 3, for example, writes {"sense": {"enabled": true, "answerOnly": false,
        // "alwaysBarApps": ["com.x"]}}. The file is replaced for each row before the controller is
        // built.
        writeFile(VelmoPaths::settingsURL(local),
                  std::string(R"({"sense": {"enabled": )") + (row.senseOn ? "true" : "false") +
                      R"(, "answerOnly": )" + (row.answerOnly ? "true" : "false") +
                      R"(, "alwaysBarApps": [)" + (row.alwaysBar ? R"("com.x")" : "") + "]}}");
        // A fresh recorder, so that the sessions and calls counted below belong to this row alone.
        sense = RecordingSense{};
        sense.firstLook = row.look;
        desktop.held = row.held;
        auto& app = makeRoad();
        reader.next = selection("4 words in a row");
        if (row.gesture) {
            app.selectionRoad().selectionEnded(Point{1, 1}, *row.gesture);
        } else {
            app.selectionRoad().summonBar();
        }
        settle();
        EXPECT_EQ(app.state().shown().level, row.level);
        if (row.firstItems.empty()) {
            EXPECT_TRUE(panel().shown.empty());
            // Nothing to show yet, as in rows 5 and 7: the selection is handed to a sense session
            // instead. The rows that show something start none.
            EXPECT_EQ(sense.sessions.size(), 1u);
        } else {
            ASSERT_EQ(panel().shown.size(), 1u);
            auto ids = barIDs(0);
            // Compares the beginning of the bar only. The minimum matters because resize would
            // fill a bar that is too short with empty ids.
            ids.resize(std::min(ids.size(), row.firstItems.size()));
            EXPECT_EQ(ids, row.firstItems);
            // A chip always has its label; the full bar follows the user's setting.
            EXPECT_EQ(panel().labels.at(0),
                      row.level == SenseLevel::chip || app.session().settings().showLabels);
            EXPECT_TRUE(sense.sessions.empty());
        }
        const auto& trace = parts.debugWindow->shown;
        if (row.trace.empty()) {
            EXPECT_TRUE(trace.empty());
        } else {
            ASSERT_FALSE(trace.empty());
            EXPECT_NE(trace.back().find(row.trace), std::string::npos) << trace.back();
        }
        // Only the rows that end as a chip are logged with the sense; the full bar and an
        // undecided selection are not.
        EXPECT_EQ(count(sense.calls, "log"), row.level == SenseLevel::chip ? 1 : 0);
        // The debug window's record is kept across controllers, so it is emptied by hand.
        // Otherwise a row that expects no line would see the one before it.
        parts.debugWindow->shown.clear();
    }
}

TEST_F(RoadFixture, AGuardedSelectionDisablesOutboundActionsAndItsCaseKeepsNoText) {
    writeFile(VelmoPaths::settingsURL(local), R"({"sense": {"enabled": true}})");
    arguments = {"--debug-sense"};
    // The guard comes from this first look; the digits selected below are not what triggers it.
    sense.firstLook = {SenseFirstLook::Stage::guardData, SenseChipKind::math, true};
    auto& app = makeRoad();
    reader.next = selection("4111 1111 1111 1111");
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    settle();
    ASSERT_EQ(sense.cases.size(), 1u);
    // The decision is kept without the text it was made on, so sensitive data does not end up in
    // the recorded case.
    EXPECT_EQ(sense.cases[0].text, std::nullopt);
    EXPECT_EQ(sense.cases[0].decision, "guard");
    // Expanding the chip shows the full list: the search goes out and is disabled there.
    panel().model().hover.onChipExpand();
    EXPECT_EQ(count(sense.calls, "expand"), 1);
    // Expanding is reported to the sense once and does not turn the recorded level into full.
    EXPECT_EQ(app.state().shown().level, SenseLevel::chip);
}

// MARK: Clicks and built-ins

// The bar stands above or below the selection; the copy notice goes under both, so that it never
// covers the selected text (under means a larger y).
TEST_F(RoadFixture, TheCopyNoticeGoesUnderTheBarAndTheSelectionAlike) {
    struct Case {
        const char* name;
        Rect bar;
    };
    // The selection is 200,300 80x20 (see `selection`).
    const Case cases[] = {{"bar above the selection", {150, 230, 200, 60}},
                          {"bar below the selection", {150, 330, 200, 60}}};
    auto& app = makeRoad();
    for (const Case& c : cases) {
        // Sets where the bar stands without laying it out, so both positions can be tried with the
        // same selection.
        panel().occupied = c.bar;
        reader.next = selection("hello world");
        app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
        settle();
        for (const auto& item : panel().shown.back())
            if (item.id == "builtin.copy") item.perform();
        settle();
        ASSERT_FALSE(parts.notice->shown.empty()) << c.name;
        // The anchor has to span the bar and the selection. For the bar above, the bar ends at 290
        // and the selection at 320, so it must reach from 230 to 320; for the bar below it must
        // reach from 300 to 390.
        const Rect anchor = parts.notice->shown.back().anchor;
        EXPECT_GE(anchor.maxY(), 320) << c.name << ": the notice would cover the selection";
        EXPECT_GE(anchor.maxY(), c.bar.maxY()) << c.name << ": the notice would cover the bar";
        EXPECT_LE(anchor.minY(), std::min(c.bar.minY(), 300.0)) << c.name;
    }
}

TEST_F(RoadFixture, PicksAreRecordedPerApplicationNewestLast) {
    auto& app = makeRoad();
    reader.next = selection("hello world");
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    settle();
    ASSERT_EQ(panel().shown.size(), 1u);
    // Works on the first bar that was shown. An id that is not there does nothing, so the counts
    // further down also show that all three clicks landed.
    auto click = [this](const std::string& id) {
        for (const auto& item : panel().shown.at(0)) {
            if (item.id == id) item.perform();
        }
        settle();
    };
    click("builtin.copy");
    click("builtin.search");
    // Copy is picked a second time: it moves to the end instead of being listed twice, which gives
    // search, copy and not copy, search, copy.
    click("builtin.copy");
    EXPECT_EQ(
        defaults.value("velmo.sense.recents"),
        std::optional<JSONValue>(JSONValue(R"({"byApp":{"com.x":["builtin.search","builtin.copy"]}})")));
    EXPECT_EQ(opener.requests.size(), 1u);
    ASSERT_FALSE(parts.notice->shown.empty());
    EXPECT_EQ(parts.notice->shown.back().text, L10n::t("notice.copied"));
    EXPECT_EQ(count(panel().calls, "success"), 3);

    // A pick in an application without an identifier runs but is not recorded.
    reader.next = selection("other", true, std::nullopt);
    app.selectionRoad().summonBar();
    settle();
    panel().shown.back().front().perform();
    // The map still has com.x alone; no entry under an empty name was added.
    EXPECT_EQ(app.state().recents().byApp.size(), 1u);
}

// The bar's Copy writes the known text itself, so no key reaches a terminal; Copy and Cut confirm
// with the check mark (and Copy with "Copied") only what the clipboard holds afterwards.
TEST_F(RoadFixture, TheBarsCopyAndCutConfirmOnlyWhatTheClipboardHolds) {
    auto& app = makeRoad();
    const Platform::RunningApplication xterm{31, "xterm", "XTerm", false};
    const Platform::RunningApplication editor{4242, "com.x", "X", false};
    struct Case {
        const char* name;
        Platform::RunningApplication front;
        const char* item;
        bool clipboardKeepsNothing;
        // What the recording reader reports as cut; empty means that nothing came. Text other than
        // the selection counts as a failure too, as the "hello" case shows.
        std::optional<std::string> cutBrings;
        const char* feedback;
        // The cuts leave "before" here even when they succeed, because their result comes from the
        // reader's `copied` value and not through the pasteboard.
        const char* clipboard;
    } cases[] = {
        {"copy in xterm", xterm, "builtin.copy", false, std::nullopt, "success", "hello world"},
        {"copy in an editor", editor, "builtin.copy", false, std::nullopt, "success", "hello world"},
        {"copy the clipboard does not keep", xterm, "builtin.copy", true, std::nullopt, "failure", "<none>"},
        {"cut that reached the clipboard", editor, "builtin.cut", false, "hello world", "success", "before"},
        {"cut that never came", editor, "builtin.cut", false, std::nullopt, "failure", "before"},
        {"cut that brought other text", editor, "builtin.cut", false, "hello", "failure", "before"},
    };
    for (const auto& testCase : cases) {
        front.setFront(testCase.front);
        // Known contents from elsewhere, so that a copy which did not write is told apart from one
        // that did.
        pasteboard.copyFromElsewhere({{{Platform::PasteboardType::plainText, "before"}}});
        pasteboard.setUnanswered(testCase.clipboardKeepsNothing
                                     ? std::set<std::string>{Platform::PasteboardType::plainText}
                                     : std::set<std::string>{});
        reader.copied = testCase.cutBrings;
        reader.next = selection("hello world");
        app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
        settle();
        // Notices, keys and panel calls pile up over the cases, so their sizes before the click
        // are the baseline for what it adds.
        const auto notices = parts.notice->shown.size();
        const auto keys = poster.posted().size();
        const auto feedbacks = panel().calls.size();
        bool clicked = false;
        for (const auto& item : panel().shown.back()) {
            if (item.id == testCase.item) {
                item.perform();
                clicked = true;
            }
        }
        settle();
        ASSERT_TRUE(clicked) << testCase.name;
        const std::vector<std::string> calls(panel().calls.begin() + static_cast<std::ptrdiff_t>(feedbacks),
                                             panel().calls.end());
        EXPECT_EQ(count(calls, testCase.feedback), 1) << testCase.name;
        // The opposite mark must be absent as well: a success shown first and then turned into a
        // failure would be a false confirmation.
        EXPECT_EQ(count(calls, std::string(testCase.feedback) == "success" ? "failure" : "success"), 0)
            << testCase.name;
        const bool copied = std::string(testCase.item) == "builtin.copy" && !testCase.clipboardKeepsNothing;
        // Only a kept copy adds a notice. The cuts and the copy that was not kept show their mark
        // and nothing more.
        EXPECT_EQ(parts.notice->shown.size(), notices + (copied ? 1 : 0)) << testCase.name;
        if (copied) {
            EXPECT_EQ(parts.notice->shown.back().text, L10n::t("notice.copied"));
        }
        // Holds in all cases. Copy already has the text, so it needs no key that a terminal could
        // take for something else.
        EXPECT_EQ(poster.posted().size(), keys) << testCase.name;
        EXPECT_EQ(pasteboardText(), testCase.clipboard) << testCase.name;
    }
}

// An extension's copy step earns "Copied" and its check mark only when the copy came.
TEST_F(RoadFixture, AnExtensionsCopyStepIsConfirmedByTheClipboard) {
    auto& app = makeRoad();
    for (const std::optional<std::string>& brings :
         {std::optional<std::string>("hello"), std::optional<std::string>()}) {
        reader.copied = brings;
        reader.next = selection("hello");
        app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
        settle();
        const auto notices = parts.notice->shown.size();
        const auto feedbacks = panel().calls.size();
        std::optional<bool> answer;
        // The success effect stands behind the copy step, so it must wait for the copy and be
        // dropped when nothing comes.
        app.runs().deliverBridgeEffects({AfterEffect::pressCopy(), AfterEffect::success()}, nullptr,
                                        app.state().contextToken(), false, 4242,
                                        [&](bool applied) { answer = applied; });
        settle();
        // The script is told whether its effects were applied, so a copy that brought nothing
        // answers false.
        EXPECT_EQ(answer, brings.has_value());
        // "Copied" when the copy came; otherwise the failure notice says that nothing came.
        ASSERT_EQ(parts.notice->shown.size(), notices + 1);
        if (!brings) {
            EXPECT_NE(parts.notice->shown.back().text.find(L10n::t("bar.failed.copy")), std::string::npos);
        }
        const std::vector<std::string> calls(panel().calls.begin() + static_cast<std::ptrdiff_t>(feedbacks),
                                             panel().calls.end());
        EXPECT_EQ(count(calls, brings ? "success" : "failure"), 1);
        // Without the copy, the success effect that follows must not draw its own mark over the
        // failure.
        EXPECT_EQ(count(calls, brings ? "failure" : "success"), 0);
    }
}

TEST_F(RoadFixture, OptionClickOnSearchOpensTheChoicesAndAnEmptySearchFails) {
    auto& app = makeRoad();
    reader.next = selection("hello");
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    settle();
    desktop.held = option;
    // The context is empty on purpose to the outcome: with Alt held the choices open before the
    // text matters.
    app.clicks().runBuiltinAction(BuiltinKind::search, selection("").context, false);
    ASSERT_EQ(panel().pushed.size(), 1u);
    EXPECT_EQ(panel().pushed[0].size(), 11u); // ten engines and "search.more"
    EXPECT_EQ(panel().pushed[0].back().id, "search.more");
    EXPECT_EQ(
        std::count_if(panel().pushed[0].begin(), panel().pushed[0].end(),
                      [](const BarItem& item) { return item.colorButton && item.colorButton->checked; }),
        1);
    // The open list is replaced where it stands and keeps its way back, instead of being pushed a
    // second time.
    app.clicks().refreshSearchChoices();
    EXPECT_EQ(panel().calls.back(), "replace with back");

    desktop.held = {};
    // Two spaces count as no text: the failure mark comes first, then the bar is dismissed when
    // the mark is done.
    app.clicks().runBuiltinAction(BuiltinKind::search, selection("  ").context, false);
    EXPECT_EQ(panel().calls.back(), "finish current dismiss");
    EXPECT_EQ(panel().calls.at(panel().calls.size() - 2), "failure");
}

TEST_F(RoadFixture, ABuiltinTheDesktopCannotOpenShowsTheFailureAndWhy) {
    auto& app = makeRoad();
    reader.next = selection("hello world");
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    settle();
    // The opener still records the request but answers with this reason, so one request and no
    // success mark are expected.
    opener.refusal = "Operation not supported";
    for (const auto& item : panel().shown.at(0)) {
        if (item.id == "builtin.search") item.perform();
    }
    settle();
    EXPECT_EQ(opener.requests.size(), 1u);
    EXPECT_EQ(count(panel().calls, "success"), 0);
    EXPECT_EQ(count(panel().calls, "failure"), 1);
    ASSERT_EQ(parts.notice->shown.size(), 1u);
    EXPECT_EQ(parts.notice->shown[0].text,
              L10n::f("notice.actionFailed", {std::string("Operation not supported")}));
    EXPECT_EQ(parts.notice->shown[0].symbol, "xmark.circle.fill");
}

// MARK: Runs

// A script's request to open something the desktop refuses: the mark turns into a failure with the
// reason beside the bar, and the run ends as a failure even when the script says it succeeded.
TEST_F(RoadFixture, AnOpeningARunAskedForThatIsRefusedFailsTheRun) {
    auto& app = makeRoad();
    reader.next = selection("hello");
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    settle();
    opener.refusal = "Operation not supported";
    const auto token = app.state().contextToken();
    std::optional<bool> answer;
    // There is no settle() after this call: the refusal is known and the answer given before it
    // returns. The success effect behind the refused opening is dropped.
    app.runs().deliverBridgeEffects(
        {AfterEffect::openURL("dict://hello", std::nullopt, true), AfterEffect::success()}, nullptr, token,
        true, 4242, [&](bool applied) { answer = applied; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(*answer);
    EXPECT_EQ(count(panel().calls, "success"), 0);
    EXPECT_EQ(count(panel().calls, "failure"), 1);
    ASSERT_EQ(parts.notice->shown.size(), 1u);
    EXPECT_EQ(parts.notice->shown[0].text,
              L10n::f("notice.actionFailed", {std::string("Operation not supported")}));

    // Carries the same token as the effects above, which ties the run to the opening that was
    // refused.
    const RunDirector::RunStart run{token,
                                    4242,
                                    ExtensionAction("Look", ExtensionActionKind::NoOp{}),
                                    "run.js",
                                    ActionMatch("hello", "hello"),
                                    selection("hello").context};
    app.runs().deliverOutcome(ActionOutcome::success(), run, [] {});
    EXPECT_EQ(count(panel().calls, "success"), 0);
    // One failure from the refused opening and one from the run's end, although the run reported
    // success.
    EXPECT_EQ(count(panel().calls, "failure"), 2);
}

class RunFixture : public RoadFixture {
protected:
    // The script is placed between single quotes in YAML, so it must not contain a single quote
    // itself. `extra` goes straight behind the action's last key and therefore needs four spaces
    // of indentation to belong to that action.
    AppController& withShellAction(const std::string& script, const std::string& extra = "") {
        writeFile(VelmoPaths::extensionsURL(local) / "Run.zozuvidozi" / "Config.yaml",
                  "identifier: run.sh\nname: Run\nactions:\n  - title: Go\n    shellscript: '" + script +
                      "'\n    interpreter: /bin/sh\n    shellmode: none\n" + extra);
        auto& app = makeRoad();
        reader.next = selection("hello");
        app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
        settle();
        return app;
    }
    // Finds the action by title in the first bar and does not settle, so a test can look at the
    // run under way or click twice in a row.
    void clickGo() {
        for (const auto& item : panel().shown.at(0)) {
            if (item.title == "Go") item.perform();
        }
    }
};

TEST_F(RunFixture, AShellActionsOutputIsPastedIntoTheSelection) {
    auto& app = withShellAction("printf \"%s!\" \"$DURADOR_TEXT\"", "    after: paste-result\n");
    clickGo();
    settle();
    // settle() finishes the queued work but not the shell process, so the run is still open and
    // its end has to be waited for.
    EXPECT_TRUE(app.runs().isRunning());
    ASSERT_TRUE(runUntil([&] { return !app.runs().isRunning(); }));
    // The script adds "!" to the selected "hello". The result is put on the pasteboard first and
    // then pasted with the V key, marked as the program's own.
    EXPECT_EQ(pasteboardText(), "hello!");
    const auto posted = poster.posted();
    EXPECT_TRUE(std::any_of(posted.begin(), posted.end(), [](const auto& post) {
        return post.step.keyCode == KeySender::keyV && post.marker == KeySender::eventMarker;
    }));
    const auto lines = logged();
    // Token 1 is the first context of this controller, opened by the one selection, and 4242 is
    // the application it was made in.
    EXPECT_EQ(count(lines, "[run.sh] 액션 클릭: Go (token=1, 앞 앱 pid=4242)"), 1);
    EXPECT_EQ(count(lines, "[run.sh] 실행 시작: Go kind=shellScript"), 1);
    EXPECT_EQ(count(lines, "[run.sh] 실행 결과: Go success"), 1);
}

// A context change is logged, with its reason, while a run is under way and only then.
TEST_F(RunFixture, ContextChangesAreLoggedWhileARunIsUnderWay) {
    auto& app = withShellAction("exit 0");
    // No run is under way yet, so this must not reach the log; the same goes for "after" once the
    // run has ended.
    app.runs().noteContextChange("before");
    clickGo();
    ASSERT_TRUE(app.runs().isRunning());
    const auto token = app.state().contextToken();
    panel().visible = true;
    app.selectionRoad().dismissForClickOutside(std::nullopt);
    app.selectionRoad().dismissForAppActivation();
    ASSERT_TRUE(runUntil([&] { return !app.runs().isRunning(); }));
    app.runs().noteContextChange("after");
    const auto lines = logged();
    // Builds the expected line: if the token was 1 at the click, the click outside logs token→2
    // and the activation token→3.
    const auto changed = [&](const std::string& reason, std::int64_t to) {
        return count(lines, "[Context] 실행 중 문맥 변경: " + reason + " (token→" + std::to_string(to) + ")");
    };
    EXPECT_EQ(changed("click-outside", token + 1), 1);
    EXPECT_EQ(changed("app-activated", token + 2), 1);
    // A total of two shows that neither "before" nor "after" was written.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("[Context]"); }),
              2);
}

TEST_F(RunFixture, ASecondClickOnTheSameBarWaitsForTheFirstRun) {
    auto& app = withShellAction("exit 0");
    clickGo();
    // Comes while the first run is still going, so it must not start a second one: the start line
    // appears once.
    clickGo();
    ASSERT_TRUE(runUntil([&] { return !app.runs().isRunning(); }));
    EXPECT_EQ(count(logged(), "[run.sh] 실행 시작: Go kind=shellScript"), 1);
    EXPECT_EQ(app.state().recents().byApp.at("com.x").size(), 1u); // both clicks count as picks
}

TEST_F(RunFixture, TheRunSeesTheHeldKeysInTheFlagBitsScriptsKnow) {
    auto& app = withShellAction("printf %s \"$DURADOR_MODIFIER_FLAGS\"", "    after: copy-result\n");
    desktop.held = Modifier::Shift | Modifier::Control;
    clickGo();
    ASSERT_TRUE(runUntil([&] { return !app.runs().isRunning(); }));
    // Held Control is passed as the command bit, not as a control bit. With shift this is 131072 +
    // 1048576, so the script prints 1179648 in decimal.
    EXPECT_EQ(pasteboardText(), std::to_string(0x20000 /* shift */ | 0x100000 /* command */));
}

TEST_F(RunFixture, AFailedRunLeavesItsMessageBesideTheBar) {
    auto& app = withShellAction("echo no such thing >&2; exit 1");
    clickGo();
    ASSERT_TRUE(runUntil([&] { return !app.runs().isRunning(); }));
    EXPECT_EQ(count(panel().calls, "failure"), 1);
    ASSERT_EQ(parts.notice->shown.size(), 1u);
    // The script's error output is looked for inside the notice, which may put words of its own
    // around it.
    EXPECT_NE(parts.notice->shown[0].text.find("no such thing"), std::string::npos);
    EXPECT_EQ(parts.notice->shown[0].symbol, "xmark.circle.fill");
}

TEST_F(RunFixture, ExitTwoAsksForTheSettings) {
    auto& app = withShellAction("exit 2");
    clickGo();
    ASSERT_TRUE(runUntil([&] { return !app.runs().isRunning(); }));
    // Exit status 2 is not treated as an ordinary failure: the settings of the extension are asked
    // for by its identifier, though the bar still shows the failure mark.
    EXPECT_EQ(count(hooks, "needsSettings run.sh"), 1);
    EXPECT_EQ(count(logged(), "[run.sh] 실행 결과: Go needsSettings"), 1);
    EXPECT_EQ(count(panel().calls, "failure"), 1);
}

TEST_F(RunFixture, AMissingApplicationIsAskedForInsteadOfRunning) {
    // The link's scheme is in capitals; it must be accepted and later opened exactly as written.
    auto& app = withShellAction(
        "exit 0", "    apps:\n      - name: Tool\n        link: HTTPS://tool.example\n"
                  "        checkInstalled: true\n        bundleIdentifiers: [a.tool, b.tool]\n");
    clickGo();
    settle();
    EXPECT_FALSE(app.runs().isRunning());
    ASSERT_EQ(panel().results.size(), 1u);
    EXPECT_EQ(panel().results[0], L10n::f("bar.appRequired", {std::string("Tool")}));
    ASSERT_TRUE(panel().resultTap);
    // The message in the bar is itself the way to the application: tapping it opens the link.
    panel().resultTap();
    EXPECT_EQ(opener.requests.back().url, "HTTPS://tool.example");

    // One of the two listed identifiers is enough. The same button then runs, so the check is made
    // at each click and not once when the bar is built.
    applications.install("b.tool", "Tool");
    clickGo();
    settle();
    EXPECT_TRUE(app.runs().isRunning());
    ASSERT_TRUE(runUntil([&] { return !app.runs().isRunning(); }));
}

TEST_F(RunFixture, OptionOrANoOpKindOpensTheSubmenuInsteadOfRunning) {
    auto& app = withShellAction(
        "exit 0", "    submenu:\n      - title: First\n        url: https://one.example/{text}\n"
                  "      - title: Second\n        url: https://two.example/{text}\n");
    const auto& go = *std::find_if(panel().shown.at(0).begin(), panel().shown.at(0).end(),
                                   [](const BarItem& item) { return item.title == "Go"; });
    EXPECT_EQ(go.tooltip, L10n::f("bar.holdForAlternates", {std::string("Go")}));
    // The keys are looked at when the button is clicked, so the bar that is already shown can open
    // the submenu now and run the script further down.
    desktop.held = option;
    clickGo();
    settle();
    EXPECT_FALSE(app.runs().isRunning());
    ASSERT_EQ(panel().pushed.size(), 1u);
    std::vector<std::string> titles;
    for (const auto& item : panel().pushed[0])
        titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"First", "Second"}));
    // A submenu item acts by its own definition: the second one opens its address, and the
    // parent's script stays out of it.
    panel().pushed[0][1].perform();
    settle();
    EXPECT_TRUE(opener.requests.back().url.starts_with("https://two.example/"));

    desktop.held = {};
    clickGo();
    settle();
    EXPECT_TRUE(app.runs().isRunning());
    ASSERT_TRUE(runUntil([&] { return !app.runs().isRunning(); }));
}

// MARK: Effects

TEST_F(RoadFixture, EffectsAfterTheUserMovedOnKeepOnlyWhatIsStillSafe) {
    auto& app = makeRoad();
    reader.next = selection("hello");
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    settle();
    const auto start = app.state().contextToken();
    // Makes `start` an outdated token, as if the user had clicked elsewhere after the script
    // began.
    app.runs().noteContextChange("click-outside");
    std::optional<bool> answer;
    // Two of the five survive while the same application is in front. The first paste becomes a
    // mere copy of "X", and the keys are still sent. The second paste is dropped, or "Y" would
    // have replaced "X", and so are the text and the success mark. The answer is false because not
    // everything was applied.
    app.runs().deliverBridgeEffects(
        {AfterEffect::pasteText("X", false), AfterEffect::pasteText("Y", true),
         AfterEffect::pressKeys({KeyStep::press(11, KeyComboParser::command)}, KeyComboTarget::app),
         AfterEffect::showText("shown"), AfterEffect::success()},
        nullptr, start, false, 4242, [&](bool applied) { answer = applied; });
    // Gives keys and other timed steps the time to run before the checks.
    main.advance(1s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(*answer);
    EXPECT_EQ(pasteboardText(), "X");
    EXPECT_TRUE(panel().results.empty());
    EXPECT_EQ(count(panel().calls, "success"), 0);
    EXPECT_FALSE(poster.posted().empty());
    EXPECT_EQ(count(logged(), "[Deliver] 효과 전달: 5개 중 2개 적용(문맥 변경=true, 앞 앱 유지=true)"), 1);
    ASSERT_FALSE(parts.notice->shown.empty());
    EXPECT_EQ(parts.notice->shown.back().text, L10n::t("notice.copiedLate"));
    EXPECT_EQ(parts.notice->shown.back().shownFor, 4000ms);

    // Another application in front: only copies survive.
    front.setFront(Platform::RunningApplication{99, "com.y", "Y", false});
    // The first delivery did send keys, so the second is checked by comparing sizes.
    const auto keysBefore = poster.posted().size();
    // The effects belong to process 4242 but 99 is in front now. Keys would land in the wrong
    // application, so one of the two effects remains: the paste, again as a copy.
    app.runs().deliverBridgeEffects(
        {AfterEffect::pasteText("Z", false),
         AfterEffect::pressKeys({KeyStep::press(11, KeyComboParser::command)}, KeyComboTarget::app)},
        nullptr, start, false, 4242, [&](bool applied) { answer = applied; });
    main.advance(1s);
    EXPECT_EQ(pasteboardText(), "Z");
    EXPECT_EQ(poster.posted().size(), keysBefore);
    EXPECT_EQ(count(logged(), "[Deliver] 효과 전달: 2개 중 1개 적용(문맥 변경=true, 앞 앱 유지=false)"), 1);
}

TEST_F(RoadFixture, ReappearClosesTheBarAndSummonsItAgain) {
    auto& app = makeRoad();
    reader.next = selection("hello");
    app.selectionRoad().selectionEnded(Point{1, 1}, SelectionGesture::drag);
    settle();
    bool done = false;
    app.runs().applyEffects({AfterEffect::reappear()}, false, app.state().contextToken(), 4242, false,
                            nullptr, [&](bool) { done = true; });
    // The effect counts as applied as soon as the bar is closed; the summon that follows is not
    // waited for.
    EXPECT_TRUE(done);
    EXPECT_EQ(panel().calls.back(), "dismiss");
    // The new summon comes 150 ms after the closing: at 149 ms there is still the one old read,
    // and one millisecond later the second is made, without a point because no gesture asked for
    // it.
    main.advance(149ms);
    EXPECT_EQ(reader.reads.size(), 1u);
    main.advance(1ms);
    settle();
    EXPECT_EQ(reader.reads.size(), 2u);
    EXPECT_EQ(reader.reads.back(), std::nullopt);
}

} // namespace

} // namespace velmo
