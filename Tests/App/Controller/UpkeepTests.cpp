/*
 * Drives the controller's upkeep work on simulated time: the delayed automatic copy and its undo,
 * the paste offer after a click into a field, and the pausing and reloading of extensions that
 * hang. A test schedules or triggers something, moves the manual queues forward to just before and
 * then exactly to a deadline, and looks at the pasteboard, panel, notices or log. Loops over cases
 * destroy the controller between rounds while fixture parts such as the log and notices live on,
 * so rounds clear them or compare with an earlier count. The last fixture adds an extension
 * answered by a scripted host.
 */
#include "Locale/L10n.h"
#include "Support/DynamicFixture.h"
#include "Support/UpkeepFixture.h"

#include <algorithm>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// Counts whole lines that are equal, so the expected log text must be complete, prefix included.
int count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

const std::string skippedRecent = "[autoCopy] 자동 복사 건너뜀: 30초 안에 직접 복사한 내용을 지킴";
const std::string skippedSensitive = "[autoCopy] 자동 복사 건너뜀: 선택한 글에 민감 정보";

} // namespace

class AutoCopyTest : public UpkeepFixture {
protected:
    // Saves the setting first and then starts monitoring. The checks are EXPECT because ASSERT
    // returns without a value and cannot be used in a function that returns a reference.
    AppController& makeCopying() {
        auto& app = makeUpkeep();
        auto edited = app.session().settings();
        edited.autoCopyOnDrag = true;
        EXPECT_TRUE(app.session().saveSettings(edited));
        EXPECT_TRUE(app.selectionRoad().startMonitoring(false));
        return app;
    }
    // The value is in nanoseconds, which is why durations are converted with count() before they
    // are added to it.
    std::int64_t now() const { return clock.continuousNow(); }
};

// The copy falls due at the later of gesture end + 0.5 s and bar shown + 0.3 s, and only while
// nothing moved on: any input, a new context or another front application in between stops it.
TEST_F(AutoCopyTest, TheCopyFiresAtItsTimeUnlessSomethingMovedOn) {
    // Both times count from the end of the gesture. The meanwhile step runs after scheduling and
    // before the copy is due.
    struct Case {
        const char* name;
        std::chrono::milliseconds barAfterEnd;
        std::chrono::milliseconds due;
        std::function<void(AppController&)> meanwhile;
        bool copied;
        const char* text = "hello";
    };
    // With the bar at 100 ms the candidates are 500 and 100 + 300 = 400, so 500 wins; with the bar
    // at 400 ms it is 400 + 300 = 700. The other rows keep the first timing and differ in what
    // happens meanwhile or in the text.
    const Case cases[] = {
        {"bar at 0.1 s", 100ms, 500ms, {}, true},
        {"bar at 0.4 s", 400ms, 700ms, {}, true},
        {"a press meanwhile", 100ms, 500ms,
         [](AppController& app) {
             app.selectionRoad().dismissForClickOutside(Point{1, 1});
         },
         false},
        {"another application", 100ms, 500ms,
         [this](AppController&) {
             front.setFront(Platform::RunningApplication{77, "com.y", "Y", false});
         },
         false},
        {"a new context", 100ms, 500ms, [](AppController& app) { app.runs().noteContextChange("test"); },
         false},
        {"only blanks", 100ms, 500ms, {}, false, " \n\t "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier round may have changed the front application or filled the pasteboard, so
        // both are put back before the new controller starts.
        front.setFront(Platform::RunningApplication{4242, "com.x", "X", false});
        pasteboard.copyFromElsewhere({});
        auto& app = makeCopying();
        const auto end = now();
        app.upkeep().scheduleAutoCopy(c.text, false, end,
                                      end + std::chrono::nanoseconds(c.barAfterEnd).count());
        if (c.meanwhile) c.meanwhile(app);
        // Stopping 1 ms short proves that the copy is not early; the next millisecond reaches the
        // due time exactly. A stopped copy must also be gone by then, not merely late.
        main.advance(c.due - 1ms);
        EXPECT_EQ(pasteboardText(), "<none>");
        main.advance(1ms);
        EXPECT_EQ(pasteboardText(), c.copied ? c.text : "<none>");
        EXPECT_FALSE(app.upkeep().autoCopyPending());
        controller.reset();
    }
}

// A hand copy is protected for 30 s from when it was made: the watch hears of it at once, with no
// timer waiting meanwhile. A copy that replaced it can be undone for 3 s, and the restored contents
// count as a fresh hand copy.
TEST_F(AutoCopyTest, AHandCopyIsKeptForThirtySecondsAndAnUndoBringsItBack) {
    auto& app = makeCopying();
    // Startup work is drained first, so that anything still pending would be a timer that keeps
    // running.
    main.runAll();
    EXPECT_EQ(main.pendingCount(), 0u) << "something waits on a timer while the pasteboard rests";
    pasteboard.copyFromElsewhere({{{Platform::PasteboardType::plainText, "mine"}}});
    const auto seen = now();
    // Makes a copy fall due the given time after the hand copy. It moves to half a second before
    // that moment and schedules with gesture end and bar both now, so the 0.5 s rule decides: for
    // 29 s it schedules at 28.5 s.
    auto fireAt = [&](std::chrono::milliseconds after) {
        main.advance(
            std::chrono::nanoseconds(seen + std::chrono::nanoseconds(after).count() - 500'000'000 - now()));
        app.upkeep().scheduleAutoCopy("auto", false, now(), now());
        main.advance(500ms);
    };
    // One second inside the protected time: the hand copy stays, the skip is logged and no notice
    // appears.
    fireAt(29s);
    EXPECT_EQ(pasteboardText(), "mine");
    EXPECT_EQ(count(logged(), skippedRecent), 1);
    EXPECT_TRUE(parts.notice->shown.empty());

    // One second past it the copy goes through, and because it replaced the user's own text a
    // notice offers the undo.
    fireAt(31s);
    EXPECT_EQ(pasteboardText(), "auto");
    ASSERT_EQ(parts.notice->shown.size(), 1u);
    EXPECT_EQ(parts.notice->shown.front().text, L10n::t("notice.copied"));
    EXPECT_EQ(parts.notice->shown.front().actionTitle, L10n::t("notice.undo"));
    EXPECT_EQ(parts.notice->shown.front().shownFor, 3000ms);

    // 2.9 s is still inside the undo window; the notice's action is then called as a press on its
    // button would.
    main.advance(2900ms);
    parts.notice->action();
    EXPECT_EQ(pasteboardText(), "mine");
    EXPECT_EQ(count(logged(), "[autoCopy] 자동 복사 되돌림"), 1);

    // The restored contents are the user's fresh copy.
    app.upkeep().scheduleAutoCopy("again", false, now(), now());
    // The first hand copy is now over 34 s old, so this skip can come only from the restore having
    // started a new 30 s.
    main.advance(500ms);
    EXPECT_EQ(pasteboardText(), "mine");
    EXPECT_EQ(count(logged(), skippedRecent), 2);
}

TEST_F(AutoCopyTest, UndoAfterTheWindowOrAnotherWriteRestoresNothing) {
    struct Case {
        const char* name;
        std::chrono::milliseconds wait;
        bool writeMeanwhile;
    };
    // The window is open-ended: at exactly 3 s the undo already does nothing. In the second case
    // there is time left, but undoing would destroy a newer copy.
    const Case cases[] = {{"at 3 s", 3000ms, false}, {"after another copy", 1000ms, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pasteboard.copyFromElsewhere({{{Platform::PasteboardType::plainText, "mine"}}});
        auto& app = makeCopying();
        // The notices outlive the controller, so the previous round's must go before this round
        // expects exactly one.
        parts.notice->shown.clear();
        // Moves past the 30 s protection of "mine"; otherwise the automatic copy would be skipped
        // and there would be nothing to undo.
        main.advance(31s);
        app.upkeep().scheduleAutoCopy("auto", false, now(), now());
        main.advance(500ms);
        ASSERT_EQ(parts.notice->shown.size(), 1u);
        main.advance(c.wait);
        if (c.writeMeanwhile)
            pasteboard.copyFromElsewhere({{{Platform::PasteboardType::plainText, "newer"}}});
        // The contents are compared with themselves: "auto" in the first case, "newer" in the
        // second.
        const std::string before = pasteboardText();
        parts.notice->action();
        EXPECT_EQ(pasteboardText(), before);
        controller.reset();
    }
}

// Sensitive selections are skipped when due; a synthetic copy in flight is awaited; a second
// copy finds the program's own write and needs no undo.
TEST_F(AutoCopyTest, SensitiveSelectionsSkipAndAReaderCopyInFlightIsAwaited) {
    auto& app = makeCopying();
    // The second argument marks the selection as sensitive; the text itself plays no part in the
    // skip.
    app.upkeep().scheduleAutoCopy("secret", true, now(), now());
    main.advance(500ms);
    EXPECT_EQ(count(logged(), skippedSensitive), 1);
    EXPECT_EQ(pasteboardText(), "<none>");

    // The copy is due after 0.5 s but still held back at 1 s. Finishing the synthetic copy
    // releases it at once, with no further time passing.
    clicks.inFlight = true;
    app.upkeep().scheduleAutoCopy("first", false, now(), now());
    main.advance(1s);
    EXPECT_EQ(pasteboardText(), "<none>");
    clicks.finishCopy();
    EXPECT_EQ(pasteboardText(), "first");

    // "first" was written by the program itself, so it gets no 30 s protection and its loss needs
    // no undo notice.
    app.upkeep().scheduleAutoCopy("second", false, now(), now());
    main.advance(500ms);
    EXPECT_EQ(pasteboardText(), "second");
    EXPECT_TRUE(parts.notice->shown.empty());
}

// MARK: Focus-paste offer

TEST_F(UpkeepFixture, AClickIntoAFieldOffersPasteByTheRule) {
    // The starting point for the cases: the copies made below change one field each.
    const ClickProbe emptyField{true, false, false, false, Rect{100, 100, 400, 40}};
    const Point inField{120, 110};
    using Items = std::vector<Platform::PasteboardItemData>;
    const Items text = {{{Platform::PasteboardType::plainText, "paste me"}}};
    struct Case {
        const char* name;
        ClickProbe probe;
        Point point;
        SelectionGesture gesture;
        Items clipboard;
        std::function<void(VelmoSettings&)> edit;
        std::vector<Rect> ownWindows;
        bool offered;
    };
    ClickProbe withSelection = emptyField;
    withSelection.hasSelection = true;
    ClickProbe sameField = emptyField;
    sameField.sameElementAsBefore = true;
    ClickProbe secure = emptyField;
    secure.isSecure = true;
    ClickProbe atTop = emptyField;
    atTop.fieldFrame = Rect{100, 0, 400, 40};
    // The first row is the plain offer that the refused rows vary. An option click is offered over
    // a selection, where a plain click is not, but concealed contents stop both. The own window
    // spans 800 by 200 from the origin and so covers the click at (120, 110); the menu bar row
    // clicks at y = 10 in a field that starts at y = 0.
    const Case cases[] = {
        {"plain click into an empty field",
         emptyField,
         inField,
         SelectionGesture::focusClick,
         text,
         {},
         {},
         true},
        {"the same field again", sameField, inField, SelectionGesture::focusClick, text, {}, {}, false},
        {"a field with a selection",
         withSelection,
         inField,
         SelectionGesture::focusClick,
         text,
         {},
         {},
         false},
        {"only blanks to paste",
         emptyField,
         inField,
         SelectionGesture::focusClick,
         {{{Platform::PasteboardType::plainText, "  \n"}}},
         {},
         {},
         false},
        {"option click over a selection with an image",
         withSelection,
         inField,
         SelectionGesture::optionClick,
         {{{"public.png", "PNG"}}},
         {},
         {},
         true},
        {"concealed contents",
         emptyField,
         inField,
         SelectionGesture::focusClick,
         {{{Platform::PasteboardType::plainText, "pw"}, {Platform::PasteboardType::concealed, ""}}},
         {},
         {},
         false},
        {"concealed contents, option click",
         emptyField,
         inField,
         SelectionGesture::optionClick,
         {{{Platform::PasteboardType::plainText, "pw"}, {Platform::PasteboardType::concealed, ""}}},
         {},
         {},
         false},
        {"own window",
         emptyField,
         inField,
         SelectionGesture::focusClick,
         text,
         {},
         {Rect{0, 0, 800, 200}},
         false},
        {"menu bar band", atTop, Point{120, 10}, SelectionGesture::focusClick, text, {}, {}, false},
        {"secure field", secure, inField, SelectionGesture::focusClick, text, {}, {}, false},
        {"excluded application",
         emptyField,
         inField,
         SelectionGesture::focusClick,
         text,
         [](VelmoSettings& s) { s.excludedApps.insert("com.x"); },
         {},
         false},
        {"paste switched off",
         emptyField,
         inField,
         SelectionGesture::focusClick,
         text,
         [](VelmoSettings& s) { s.disabledActionIDs.insert("builtin.paste"); },
         {},
         false},
        {"focus paste off",
         emptyField,
         inField,
         SelectionGesture::focusClick,
         text,
         [](VelmoSettings& s) { s.focusPaste = false; },
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& app = makeUpkeep();
        if (c.edit) {
            auto edited = app.session().settings();
            c.edit(edited);
            ASSERT_TRUE(app.session().saveSettings(edited));
        }
        clicks.probe = c.probe;
        ownWindows.frames = c.ownWindows;
        pasteboard.copyFromElsewhere(c.clipboard);
        // Taken before the click, since an offer opens exactly one new context, while a refused
        // click must leave the current one untouched.
        const auto token = app.state().contextToken();
        app.selectionRoad().selectionEnded(c.point, c.gesture);
        settle();
        EXPECT_EQ(!panel().shown.empty(), c.offered);
        if (c.offered) {
            EXPECT_EQ(barIDs(0), (std::vector<std::string>{"builtin.paste"}));
            // The panel is anchored to a 2 by 2 square around the click: (120, 110) gives an
            // origin of (119, 109).
            EXPECT_EQ(panel().at, (Rect{c.point.x - 1, c.point.y - 1, 2, 2}));
            EXPECT_EQ(app.state().contextToken(), token + 1);
        } else {
            EXPECT_EQ(app.state().contextToken(), token);
        }
        // Offered or not, the decision is made from the probe and the pasteboard without reading
        // the selection.
        EXPECT_TRUE(reader.reads.empty());
        controller.reset();
    }
}

// MARK: Extension health

// The first hang reloads at once; a second within five minutes waits for the throttle and retries
// 300.1 s after the first reload.
TEST_F(UpkeepFixture, TwoHangsWithinFiveMinutesRetryAfterTheThrottle) {
    // Times from the first reload: the second hang comes at 100 s, the next 200 s reach 300.0 s,
    // 99 ms more reach 300.099 s, and the last millisecond reaches 300.1 s, when the retry runs.
    auto& app = makeUpkeep();
    const std::string reloading = "[com.example.js] 백그라운드에서 다시 적재를 시도합니다";
    hooks.clear();
    app.upkeep().pauseExtension("com.example.js");
    // The pause takes effect in the call itself; the reload that ends it waits for settle().
    EXPECT_EQ(app.upkeep().unhealthyExtensions().count("com.example.js"), 1u);
    EXPECT_EQ(hookCount("extensions"), 1);
    settle();
    EXPECT_TRUE(app.upkeep().unhealthyExtensions().empty());
    EXPECT_EQ(count(logged(), reloading), 1);

    main.advance(100s);
    app.upkeep().pauseExtension("com.example.js");
    app.upkeep().pauseExtension("com.example.js"); // already paused: nothing more
    EXPECT_EQ(count(logged(),
                    "[com.example.js] 자동 복구는 5분에 한 번만 시도합니다 — 허용되는 때 다시 시도합니다"),
              1);
    // The mark shows that a retry is already arranged for this extension.
    EXPECT_EQ(app.upkeep().retryScheduled(), (std::set<std::string>{"com.example.js"}));
    main.advance(200s);
    settle();
    EXPECT_EQ(count(logged(), reloading), 1);
    main.advance(99ms);
    settle();
    EXPECT_EQ(count(logged(), reloading), 1);
    main.advance(1ms);
    settle();
    EXPECT_EQ(count(logged(), reloading), 2);
    EXPECT_TRUE(app.upkeep().retryScheduled().empty());
    EXPECT_TRUE(app.upkeep().unhealthyExtensions().empty());
}

TEST_F(UpkeepFixture, ARetryForAnExtensionHealthyAgainOnlyClearsItsMark) {
    auto& app = makeUpkeep();
    // Uses up the immediate reload, so that the next pause has to schedule a retry.
    app.upkeep().pauseExtension("com.example.js");
    settle();
    app.upkeep().pauseExtension("com.example.js");
    app.session().reloadExtensionsNow(); // healthy again before the retry
    main.advance(301s);
    settle();
    EXPECT_TRUE(app.upkeep().retryScheduled().empty());
    // The single line is from the first pause: the retry at its time finds nothing unhealthy and
    // does not reload.
    EXPECT_EQ(count(logged(), "[com.example.js] 백그라운드에서 다시 적재를 시도합니다"), 1);
}

// Script-filled lists on a controller whose dynamic work runs when the test says: workers at once on
// the calling thread, deadlines on a manual queue over the fixture's clock. One extension with a
// script host, made anew by each `makeWith`: "Group" takes its submenu from script function 4, and
// the package has a dynamic list of its own or is a plain module.
class DynamicHealthFixture : public UpkeepFixture {
protected:
    DynamicHealthFixture() { road.population = &machinery; }
    // Members of this class are destroyed before those of the base, so the controller goes first
    // here, while the machinery it was given still exists.
    ~DynamicHealthFixture() override { controller.reset(); }

    AppController& makeWith(bool populates) {
        // The old controller is dropped before the package it worked with is replaced.
        controller.reset();
        auto& app = makeUpkeep();
        scripted = std::make_unique<DynamicFixture::ScriptedPackage>("com.example.dyn");
        // Function 4 is what the group names as its submenu, so opening "Group" yields one item,
        // "Made".
        scripted->answer(4, {DynamicFixture::urlAction("Made")});
        ExtensionAction group = DynamicFixture::noOp("Group");
        group.submenuFunction = 4;
        scripted->package->actions = {group};
        scripted->package->entitlements = {"Dynamic"};
        // Without its population the package has no dynamic list of its own, though it still has a
        // script host.
        if (!populates) scripted->package->population.reset();
        app.session().applyLoadedExtensions(
            {LoadedExtension(scripted->package->directory, LoadedExtension::Result(*scripted->package), 0,
                             false)},
            false);
        settle();
        return app;
    }
    // Runs the deadlines and the main queue, never the background queue.
    void runMainAndDeadlines() {
        // Either queue may put work on the other, so both run until a round does nothing. The plus
        // sign matters: unlike a logical or, it runs both sides in each round.
        while (deadlines->runAll() + main.runAll() > 0) {
        }
    }
    std::size_t scriptCalls() const { return scripted->record->calls().size(); }

    // Must be declared before the machinery, whose initializer copies this pointer; members are
    // initialized in order of declaration.
    std::shared_ptr<ManualQueue> deadlines = std::make_shared<ManualQueue>(clock);
    PopulationMachinery machinery{[](Task task) { task(); }, deadlines, &clock};
    std::unique_ptr<DynamicFixture::ScriptedPackage> scripted;
};

// A submenu's filling gives a pending release of dynamic state up to 0.3 s to finish first, then
// goes ahead whether or not it has.
TEST_F(DynamicHealthFixture, ASubmenuWaitsUpToAThirdOfASecondForAPendingRelease) {
    for (const bool releaseEnds : {true, false}) {
        SCOPED_TRACE(releaseEnds ? "the release ends at once" : "the release is still running");
        auto& app = makeWith(true);
        // A finished filling followed by the panel closing leaves a release of dynamic state on
        // the background queue, which this test runs only when it chooses.
        app.clicks().releasePolicy().beginPopulate();
        app.clicks().releasePolicy().endPopulate();
        parts.panel->onClosed();
        ASSERT_EQ(background.pendingCount(), 1u) << "a release waits on the background queue";
        const auto start = clock.continuousNow();
        const auto context = selection("some text").context;
        app.clicks().showActionSubmenu(app.session().extensionItems().at(0), ActionMatch::whole(context),
                                       context);
        runMainAndDeadlines();
        EXPECT_EQ(scriptCalls(), 0u) << "asked while the release runs";
        if (releaseEnds) {
            background.runAll();
        } else {
            // At 299 ms the script is still unasked; the next millisecond ends the wait although
            // the release has not run.
            deadlines->advance(299ms);
            runMainAndDeadlines();
            EXPECT_EQ(scriptCalls(), 0u);
            deadlines->advance(1ms);
        }
        runMainAndDeadlines();
        EXPECT_EQ(scriptCalls(), 1u);
        // A release that ends early costs no waiting at all: the filling goes ahead at the same
        // clock time.
        EXPECT_EQ(std::chrono::nanoseconds(clock.continuousNow() - start), releaseEnds ? 0ms : 300ms);
        ASSERT_EQ(panel().pushed.size(), 1u);
        EXPECT_EQ(panel().pushed[0].at(0).title, "Made");
        // Lets the release that was never run in the second round finish before the fixture goes
        // away.
        settle();
    }
}

// Before the bar's dynamic lists are asked for, every loaded extension whose host went bad is
// paused, also one without a list of its own: its actions leave the bar at once.
TEST_F(DynamicHealthFixture, TheBarsFillingPausesEveryExtensionWhoseHostWentBad) {
    const std::string paused =
        "[com.example.dyn] JavaScript 환경이 멈추거나 버려져 이 확장을 일시 중지합니다";
    for (const bool populates : {true, false}) {
        SCOPED_TRACE(populates ? "with a dynamic list" : "a plain module");
        auto& app = makeWith(populates);
        hooks.clear();
        // The log carries over from round to round, so the new line is counted against this
        // number.
        const int pausedBefore = count(logged(), paused);
        // Makes the host go bad before the bar asks for anything.
        scripted->host->retire();
        // Optional, to tell a callback given an empty list from one that was never called.
        std::optional<std::vector<ActionItem>> items;
        app.clicks().populateDynamicActions(selection("some text").context,
                                            [&](std::vector<ActionItem> made) { items = std::move(made); });
        runMainAndDeadlines();
        ASSERT_TRUE(items);
        EXPECT_TRUE(items->empty());
        EXPECT_EQ(app.upkeep().unhealthyExtensions(), (std::set<std::string>{"com.example.dyn"}));
        EXPECT_EQ(count(logged(), paused), pausedBefore + 1);
        EXPECT_EQ(hookCount("extensions"), 1);
        // The pause comes before the asking, so the retired host is not called even when the
        // package has a dynamic list.
        EXPECT_EQ(scriptCalls(), 0u);
    }
}

TEST_F(UpkeepFixture, DynamicListsNeverSeeSecretOptionValues) {
    // The options differ in declared type: secret for one, string for the other.
    writePackage(
        local, "Keyed.zozuvidozi", "com.example.keyed", 1,
        "options:\n  - identifier: token\n    type: secret\n  - identifier: plain\n    type: string\n");
    auto& app = makeUpkeep();
    auto edited = app.session().settings();
    // Both get a stored value, so a missing one below was left out on purpose and not simply
    // unset.
    edited.extensionOptions["com.example.keyed"].insert_or_assign("token", OptionValue::string("s3cret"));
    edited.extensionOptions["com.example.keyed"].insert_or_assign("plain", OptionValue::string("shown"));
    ASSERT_TRUE(app.session().saveSettings(edited));
    ASSERT_EQ(app.session().extensions().size(), 1u);
    const auto* package = app.session().extensions().front().package();
    ASSERT_NE(package, nullptr);
    const SelectionContext context("hello", std::nullopt, std::string("com.x"), std::string("X"), true, false,
                                   {});
    const auto invocation = app.upkeep().invocationInput(*package, ActionMatch::whole(context), context);
    // The secret's key is absent altogether rather than present with a blank value, while the
    // plain option arrives unchanged.
    EXPECT_EQ(invocation.options.count("token"), 0u);
    ASSERT_EQ(invocation.options.count("plain"), 1u);
    EXPECT_EQ(invocation.options.at("plain"), OptionValue::string("shown"));
    EXPECT_EQ(invocation.appIdentifier, "com.x");
}

} // namespace velmo
