/*
 * Drives a shortcut recording with invented press times and a queue that moves when told, then
 * checks what is stored, shown and reported. A press enters the recording, waits in a 400 ms
 * window for a second one, and leaves through the commit callback as words such as "command C".
 * The first tests talk to the recording itself, a table checks the mapping between key symbols and
 * key codes, and the last tests send Qt events to the real control, which uses that mapping. The
 * hook that reports the start and end of a recording is static, so the fixture clears it when it
 * ends.
 */
#include "Extension/KeyCombo.h"
#include "Platform/Linux/LinuxKeySymbols.h"
#include "Support/BarModelTesting.h"
#include "Support/OffscreenApplication.h"
#include "Support/WidgetGestures.h"
#include "Velmo/Settings/ShortcutRecorderView.h"
#include "VelmoLogic/Settings/ShortcutRecorder.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace velmo {
namespace {
using testing::LanguageScope;
using namespace gestures;

using namespace std::chrono_literals;
// Zero is a real key code here (keyA), so a code of 0 must not be read as "no key".
constexpr std::uint16_t keyK = 40, keyC = 8, keyV = 9, keyA = 0, deleteKey = 51, escapeKey = 53;

// Collects the two outputs of a recording in order: commits holds the stored texts, hotKeyPauses
// holds true for a start and false for an end. Tests compare the whole vectors, so a surplus call
// fails them as well as a lacking one.
class ShortcutRecordingTest : public ::testing::Test {
protected:
    ShortcutRecordingTest() {
        ShortcutRecorder::setOnRecordingChange([this](bool paused) { hotKeyPauses.push_back(paused); });
        recording.onCommit = [this](const std::string& text) { commits.push_back(text); };
    }
    // The hook captures this fixture. The vectors are destroyed before the recording, so a
    // recording that ends during its own destruction would report into a dead vector if the hook
    // were still set.
    ~ShortcutRecordingTest() override { ShortcutRecorder::setOnRecordingChange(nullptr); }

    // Fixes the language, since the tests compare against literal English texts such as "No
    // shortcut".
    LanguageScope english{AppLanguage::en};
    Time::FakeClock clock;
    // The queue refers to the clock and the recording to the queue, so these three must stay
    // declared in this order.
    ManualQueue main{clock};
    ShortcutRecording recording{main};
    std::vector<std::string> commits;
    std::vector<bool> hotKeyPauses;
};

ShortcutRecording::Press pressed(std::uint16_t keyCode, Modifiers modifiers = {}) {
    return {keyCode, modifiers, false};
}

TEST_F(ShortcutRecordingTest, ASinglePressCommitsAfterTheWindowAndShowsTheKeysByTheirNames) {
    recording.start();
    EXPECT_TRUE(ShortcutRecorder::isRecording());
    EXPECT_TRUE(recording.display().accentBorder);
    EXPECT_EQ(recording.display().text, "Press keys…");
    // The false marks a first press, not the repeat of a held key. The last argument is the time
    // of the press in seconds; it is separate from the queue's clock, which has not moved.
    EXPECT_TRUE(recording.keyDown(pressed(keyK, Modifier::Super | Modifier::Shift), false, 1.0));
    EXPECT_TRUE(commits.empty());
    // The press stays pending for 399 ms and is committed at exactly 400 ms, so the limit itself
    // belongs to the commit.
    main.advance(399ms);
    EXPECT_TRUE(commits.empty());
    main.advance(1ms);
    // The stored words differ from the shown ones: Super is stored as "command" and shown as
    // "Super".
    EXPECT_EQ(commits, std::vector<std::string>{"shift command K"});
    const auto shown = recording.display();
    EXPECT_EQ(shown.text, "Shift+Super+K");
    EXPECT_EQ(shown.tooltip, "Shift+Super+K");
    EXPECT_TRUE(shown.clearVisible);
    EXPECT_FALSE(recording.recording());
    EXPECT_EQ(hotKeyPauses, (std::vector<bool>{true, false}));
}

TEST_F(ShortcutRecordingTest, SecondPressesCommitAtOnce) {
    struct Case {
        std::string name;
        std::uint16_t secondKey;
        Modifiers secondModifiers;
        double secondTime;
        std::string committed;
    };
    // The first press comes at 1.0, so 1.3 leaves a gap of 0.3 s, inside the window, and 1.45 a
    // gap of 0.45 s, past it. The queue does not move between the presses, so the late case has to
    // be told by the press times and not by the timer. With a press pending, escape and delete
    // lose their own meaning: the pending press is committed and the second key is dropped.
    const Case cases[] = {
        {"same combination within the window", keyC, Modifier::Super, 1.3, "command C then command C"},
        {"another combination", keyV, Modifier::Super, 1.1, "command C"},
        {"same combination too late", keyC, Modifier::Super, 1.45, "command C"},
        {"escape while a press is pending", escapeKey, {}, 1.1, "command C"},
        {"delete while a press is pending", deleteKey, {}, 1.1, "command C"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        commits.clear();
        // Removes the value of the previous case. Setting a value commits nothing, or the single
        // commit expected below would not be the first.
        recording.setValue("");
        recording.start();
        recording.keyDown(pressed(keyC, Modifier::Super), false, 1.0);
        recording.keyDown(pressed(test.secondKey, test.secondModifiers), false, test.secondTime);
        // The queue has not run yet, so a second press commits within keyDown itself.
        EXPECT_EQ(commits, std::vector<std::string>{test.committed});
        EXPECT_EQ(recording.value(), test.committed);
        EXPECT_FALSE(recording.recording());
        main.advance(1s); // the cancelled timer commits nothing more
        EXPECT_EQ(commits.size(), 1U);
    }
    recording.setValue("command C then command C");
    EXPECT_EQ(recording.display().text, "Super+C, Super+C");
}

TEST_F(ShortcutRecordingTest, PlainKeysFirstEscapeKeepsDeleteClearsALetterRecords) {
    recording.setValue("command K");
    recording.start();
    // Plain escape as the first key ends the recording, keeps the old value and commits nothing.
    recording.keyDown(pressed(escapeKey), false, 1.0);
    EXPECT_FALSE(recording.recording());
    EXPECT_EQ(recording.value(), "command K");
    EXPECT_TRUE(commits.empty());

    recording.start();
    // Plain delete as the first key is a change of value: it commits the empty text, which callers
    // must take as "no shortcut".
    recording.keyDown(pressed(deleteKey), false, 2.0);
    EXPECT_EQ(commits, std::vector<std::string>{""});
    EXPECT_EQ(recording.value(), "");
    EXPECT_FALSE(recording.display().clearVisible);

    recording.start();
    // With a modifier, delete is a key like the others and can be recorded. The A that follows
    // ends the wait and is itself dropped.
    recording.keyDown(pressed(deleteKey, Modifier::Super), false, 3.0);
    recording.keyDown(pressed(keyA), false, 3.1);
    EXPECT_EQ(commits.back(), "command delete");
    // Three recordings, three pairs: cancelling and clearing resume the hot key just as a commit
    // does.
    EXPECT_EQ(hotKeyPauses, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(ShortcutRecordingTest, AHeldKeyRecordsOnceAndStoppingCommitsThePendingPressLater) {
    recording.start();
    recording.keyDown(pressed(keyA), false, 1.0);
    // Both repeats fall within 0.1 s of the press. Taken as second presses, they would end the
    // recording with "A then A".
    recording.keyDown(pressed(keyA), true, 1.05);
    recording.keyDown(pressed(keyA), true, 1.1);
    EXPECT_TRUE(recording.recording());
    recording.stop(); // a click elsewhere
    // Stopping updates the value at once but hands the commit to the queue, so a reader of the
    // value is ahead of the listener until the queue runs.
    EXPECT_EQ(recording.value(), "A");
    EXPECT_TRUE(commits.empty()); // on the next turn of the main queue
    main.runAll();
    EXPECT_EQ(commits, std::vector<std::string>{"A"});
    // Moves past the 400 ms window, where the timer of the same press could otherwise commit it a
    // second time.
    main.advance(1s);
    EXPECT_EQ(commits.size(), 1U);
    EXPECT_FALSE(ShortcutRecorder::isRecording());
}

TEST_F(ShortcutRecordingTest, AValueThatIsNoKeyShowsAsTextAndKeysOutsideARecordingAreNotTaken) {
    recording.setValue("Open Notes");
    EXPECT_EQ(recording.display().style, ShortcutRecording::Display::Style::plain);
    EXPECT_EQ(recording.display().text, "Open Notes");
    // A false result tells the caller that the key was not taken and may go on to its usual
    // target.
    EXPECT_FALSE(recording.keyDown(pressed(keyA), false, 1.0));
    recording.clear();
    EXPECT_EQ(commits, std::vector<std::string>{""});
    EXPECT_EQ(recording.display().text, "No shortcut");
}

TEST_F(ShortcutRecordingTest, ARecordingThatGoesAwayResumesTheHotKey) {
    {
        // Has its own life inside the block, but shares the queue and the static hook with the
        // fixture. It ends with a press pending, so its timer is still due when the object is
        // gone.
        ShortcutRecording gone(main);
        gone.start();
        gone.keyDown(pressed(keyA), false, 1.0);
    }
    EXPECT_EQ(hotKeyPauses, (std::vector<bool>{true, false}));
    main.advance(1s); // its timer does nothing
}

TEST(LinuxKeySymbolsTest, KeySymbolsReadBackToTheKeysTheyCameFrom) {
    struct Case {
        unsigned long symbol;
        std::optional<Platform::LinuxKeySymbols::Key> key;
    };
    // Upper and lower case lead to the same key, because a symbol names a character and Shift is
    // not part of the result. The symbols 0xff08 and 0xffff must stay apart as key codes 51 and
    // 117.
    const Case cases[] = {
        {'k', Platform::LinuxKeySymbols::Key{keyK, false}},
        {'K', Platform::LinuxKeySymbols::Key{keyK, false}},
        {'!', Platform::LinuxKeySymbols::Key{18, false}}, // the 1 key
        {0xff08, Platform::LinuxKeySymbols::Key{deleteKey, false}},
        {0xffff, Platform::LinuxKeySymbols::Key{117, false}},
        {0xff1b, Platform::LinuxKeySymbols::Key{escapeKey, false}},
        {0xffb5, Platform::LinuxKeySymbols::Key{87, true}}, // keypad 5
        {0xffe1, std::nullopt},                             // Shift alone
        {0x20ac, std::nullopt},                             // a symbol no key of the table has
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.symbol);
        EXPECT_EQ(Platform::LinuxKeySymbols::key(test.symbol), test.key);
    }
    // Both ways agree for every key the program can post.
    for (const auto& [name, code] : KeyComboParser::namedKeys()) {
        // A key without a symbol is passed over; for the others the way back must lead to the same
        // code. The keypad flag is not compared.
        const auto symbol = Platform::LinuxKeySymbols::keySymbol(code);
        if (!symbol) continue;
        const auto key = Platform::LinuxKeySymbols::key(*symbol);
        ASSERT_TRUE(key) << name;
        EXPECT_EQ(key->keyCode, code) << name;
    }
}

// Puts the real control in a window next to a line edit. The view works on the same queue and hook
// as the inherited members, while the inherited recording stays idle, so the collected commits and
// pauses come from the view.
class ShortcutRecorderViewTest : public ShortcutRecordingTest {
protected:
    ShortcutRecorderViewTest() {
        // The layout makes the window the parent of both widgets, and so their owner: the raw
        // pointers below need no delete.
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(view);
        view->setOnCommit([this](const std::string& text) { commits.push_back(text); });
        window.resize(300, 100);
        window.show();
        // Qt gives keyboard focus to a widget in the active window, so activation has to be
        // processed before a test sets the focus.
        window.activateWindow();
        QApplication::processEvents();
    }

    void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        // sendEvent delivers before it returns and passes the application's event filters on the
        // way, so the result can be checked on the next line.
        QApplication::sendEvent(target, &event);
    }

    // Must stay ahead of the window: members are built in this order, and a QWidget needs an
    // application to exist.
    QApplication& application = offscreenApplication();
    QWidget window;
    QLineEdit* before = new QLineEdit;
    // The control gets the symbol lookup as a function. A symbol without a key, such as Shift
    // alone, gives nullopt.
    ShortcutRecorderView* view =
        new ShortcutRecorderView(main, [](unsigned long symbol) -> std::optional<SymbolKey> {
            const auto key = Platform::LinuxKeySymbols::key(symbol);
            if (!key) return std::nullopt;
            return SymbolKey{key->keyCode, key->numericPad};
        });
};

TEST_F(ShortcutRecorderViewTest, KeyboardFocusDoesNotRecordAndAClickSwallowsTheKeysOfEveryControl) {
    before->setFocus();
    QApplication::processEvents();
    press(before, Qt::Key_Tab, Qt::NoModifier);
    QApplication::processEvents();
    // Reaching the control with Tab must leave the hot key running; a click is what starts a
    // recording.
    view->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(view->isRecording());
    EXPECT_FALSE(ShortcutRecorder::isRecording());

    mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPointF(20, 10));
    EXPECT_TRUE(view->isRecording());
    EXPECT_FALSE(view->clearButton()->isVisible());
    // The line edit never sees the keys pressed while recording.
    press(before, Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier);
    // The repeat is swallowed too, and does not count as the second press of a double shortcut.
    press(before, Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier, true);
    EXPECT_EQ(before->text(), "");
    main.advance(400ms);
    EXPECT_EQ(commits, std::vector<std::string>{"shift command K"});
    EXPECT_FALSE(view->isRecording());
    EXPECT_EQ(view->label()->text(), "Shift+Super+K");
    EXPECT_TRUE(view->clearButton()->isVisibleTo(view));
    EXPECT_EQ(view->accessibleDescription(), "Shift+Super+K");
    EXPECT_EQ(hotKeyPauses, (std::vector<bool>{true, false}));

    view->clearButton()->click();
    EXPECT_EQ(commits.back(), "");
}

TEST_F(ShortcutRecorderViewTest, EveryTextOfTheControlNamesTheKeysAsTheKeyboardDoesWhileTheStoredWordsStay) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::string stored;
        QString shown;
    };
    const Case cases[] = {
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, "control option K", "Ctrl+Alt+K"},
        {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, "control shift K", "Ctrl+Shift+K"},
        {Qt::Key_P, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, "control option command P",
         "Ctrl+Alt+Super+P"},
        {Qt::Key_Return, Qt::ShiftModifier, "shift return", "Shift+Return"},
        {Qt::Key_F5, Qt::NoModifier, "f5", "F5"},
    };
    // The prompt is the one text that changes with the language; key names and stored words are
    // expected to be equal in both passes.
    const std::pair<AppLanguage, QString> languages[] = {{AppLanguage::en, "Press keys…"},
                                                         {AppLanguage::ko, "키를 누르세요…"}};
    for (const auto& [language, prompt] : languages) {
        // The view was built under English, so it has to look up the prompt when the recording
        // starts, not when it is built.
        LanguageScope scope{language};
        for (const auto& test : cases) {
            SCOPED_TRACE(test.stored);
            mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPointF(20, 10));
            // The prompt is coloured through markup, with the highlight colour taken from the
            // view's own palette.
            EXPECT_EQ(view->label()->text(),
                      QString("<span style=\"color:%1\">%2</span>")
                          .arg(view->palette().color(QPalette::Highlight).name(), prompt));
            press(view, test.key, test.modifiers);
            main.advance(400ms);
            ASSERT_FALSE(commits.empty());
            EXPECT_EQ(commits.back(), test.stored);
            EXPECT_EQ(view->value(), test.stored);
            EXPECT_EQ(view->label()->text(), test.shown);
            EXPECT_EQ(view->toolTip(), test.shown);
            EXPECT_EQ(view->accessibleDescription(), test.shown);

            // A stored value reads back the same way.
            view->setValue("");
            // Passing through the empty value first makes sure the texts below come from reading
            // the stored words, not from what the recording left on the label.
            view->setValue(test.stored);
            EXPECT_EQ(view->label()->text(), test.shown);
            EXPECT_EQ(view->toolTip(), test.shown);
        }
    }
}

TEST_F(ShortcutRecorderViewTest, AClickOutsideEndsTheRecordingAndAClickInsideChangesNothing) {
    mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPointF(20, 10));
    press(view, Qt::Key_C, Qt::MetaModifier);
    // Lands on the control again while a press is pending: the recording goes on and the press
    // keeps waiting.
    mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPointF(30, 10));
    EXPECT_TRUE(view->isRecording());
    const QPoint outside = before->mapToGlobal(QPoint(5, 5));
    // Carries the position in global coordinates as well as in those of the line edit, as a real
    // click does.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(outside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(before, &click);
    EXPECT_FALSE(view->isRecording());
    // As with a direct stop, the pending press is committed when the queue runs next.
    main.runAll();
    EXPECT_EQ(commits, std::vector<std::string>{"command C"});
    EXPECT_EQ(hotKeyPauses, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace velmo
