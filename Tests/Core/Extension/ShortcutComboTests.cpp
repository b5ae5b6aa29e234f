/*
 * Pins the text forms of key combinations and the recording of double presses. Key codes and flag
 * bits become canonical words, which are parsed back to the same press or shown with this
 * keyboard's key names. Further tests decide which extension options hold a shortcut and step
 * DoublePressRecorder through its pending state. Times are passed in as plain numbers, so no test
 * waits for a real clock.
 */
#include "Extension/KeyCombo.h"
#include "Extension/ShortcutCombo.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

constexpr std::uint64_t shift = KeyComboParser::shift;
constexpr std::uint64_t control = KeyComboParser::control;
constexpr std::uint64_t option = KeyComboParser::option;
constexpr std::uint64_t command = KeyComboParser::command;
constexpr std::uint64_t numpad = KeyComboParser::numericPad;
// A flag bit that the text leaves out: key code 0 with it is still plain A.
constexpr std::uint64_t capsLock = 0x10000;

TEST(ShortcutComboTest, TextOfAPressedKey) {
    struct Case {
        std::uint16_t keyCode;
        std::uint64_t flags;
        std::string text;
    };
    // Modifier words come out as control, option, shift, command, whatever order the flags are
    // combined in. A key code without a name falls back to hexadecimal, so 65 becomes 0x41. The
    // numeric pad bit alone does not add the word numpad: key code 87 with it is numpad 5, but 123
    // with it is just left.
    const std::vector<Case> cases = {
        {0, 0, "A"},
        {0, control | command, "control command A"},
        {0, capsLock, "A"},
        {0, command | shift | option | control, "control option shift command A"},
        {87, numpad, "numpad 5"},
        {65, 0, "0x41"},
        {123, numpad, "left"},
        {36, shift, "shift return"},
        {96, 0, "f5"},
        {41, 0, ";"},
        {50, option, "option `"},
        {127, 0, "0x7f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutCombo::string(c.keyCode, c.flags), c.text) << c.keyCode << " " << c.flags;
}

TEST(ShortcutComboTest, ShownFormsNameTheKeysOfThisKeyboard) {
    // A recorded combination names the keys the user pressed (control is Ctrl, command is Super);
    // an extension's press names what it holds down (command and control both press Ctrl).
    struct Case {
        std::string text;
        // Empty when the text has no shown form: a wait step, an unknown key or an empty text. One
        // wait step is enough to leave a whole sequence without a form.
        std::optional<std::string> recorded;
        std::optional<std::string> posted;
    };
    // Names follow the order Ctrl, Alt, Shift, Super, not the order in the text, so command shift
    // a is recorded as Shift+Super+A. In the posted reading control and command fall together, and
    // control command c shows a single Ctrl. A shifted character is shown by its key, so shift !
    // becomes Shift+1.
    const std::vector<Case> cases = {
        {"control option command p", "Ctrl+Alt+Super+P", "Ctrl+Alt+P"},
        {"command shift a", "Shift+Super+A", "Ctrl+Shift+A"},
        {"cmd shift 4", "Shift+Super+4", "Ctrl+Shift+4"},
        {"control shift k", "Ctrl+Shift+K", "Ctrl+Shift+K"},
        {"control option left", "Ctrl+Alt+Left", "Ctrl+Alt+Left"},
        {"control command c", "Ctrl+Super+C", "Ctrl+C"},
        {"numpad 5", "Num+5", "Num+5"},
        {"option numpad 5", "Alt+Num+5", "Alt+Num+5"},
        {"shift return", "Shift+Return", "Shift+Return"},
        {"delete", "Backspace", "Backspace"},
        {"escape", "Esc", "Esc"},
        {"space", "Space", "Space"},
        {"f5", "F5", "F5"},
        {"shift !", "Shift+1", "Shift+1"},
        {"command C then command C", "Super+C, Super+C", "Ctrl+C, Ctrl+C"},
        {ShortcutCombo::doubled("option space"), "Alt+Space, Alt+Space", "Alt+Space, Alt+Space"},
        {"wait 200", std::nullopt, std::nullopt},
        {"command nothing", std::nullopt, std::nullopt},
        {"command C then wait 100", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortcutCombo::displayText(c.text, ShortcutCombo::ComboReading::recorded), c.recorded)
            << c.text;
        EXPECT_EQ(ShortcutCombo::displayText(c.text, ShortcutCombo::ComboReading::posted), c.posted)
            << c.text;
    }
    EXPECT_EQ(ShortcutCombo::doubled("option space"), "option space then option space");
}

TEST(ShortcutComboTest, RecordedModifiersKeepTheirStoredBits) {
    // Every modifier set survives the trip through the stored bits, and the bits are the words the
    // recorder has always written for those keys.
    for (unsigned mask = 0; mask < 16; ++mask) {
        // Each mask picks one subset of the four modifiers, from none at 0 to all at 15. This
        // relies on the enumerators having the values 0 to 3, since they serve as bit positions.
        Modifiers modifiers;
        for (const auto modifier : {Modifier::Shift, Modifier::Control, Modifier::Alt, Modifier::Super})
            if (mask & (1u << static_cast<unsigned>(modifier))) modifiers |= modifier;
        EXPECT_EQ(KeyComboParser::recordedModifiers(KeyComboParser::recordedFlags(modifiers)), modifiers)
            << mask;
    }
    EXPECT_EQ(ShortcutCombo::string(40, KeyComboParser::recordedFlags({Modifier::Control, Modifier::Alt})),
              "control option K");
    EXPECT_EQ(ShortcutCombo::string(40, KeyComboParser::recordedFlags({Modifier::Super, Modifier::Shift})),
              "shift command K");
    // The full set maps onto the full set, so this check cannot tell which modifier became which
    // bit. The two single checks below pin the exchange: Control gives the command bit and Super
    // gives the control bit.
    EXPECT_EQ(
        KeyComboParser::scriptFlags({Modifier::Control, Modifier::Alt, Modifier::Shift, Modifier::Super}),
        command | option | shift | control);
    EXPECT_EQ(KeyComboParser::scriptFlags(Modifier::Control), command);
    EXPECT_EQ(KeyComboParser::scriptFlags(Modifier::Super), control);
}

TEST(ShortcutComboTest, EveryRecordedTextReadsBackAsTheSamePress) {
    // Codes are compared instead of words, so two words for the same key would not break the round
    // trip.
    for (const auto& table : {KeyComboParser::namedKeys(), KeyComboParser::characterKeys()}) {
        for (const auto& [word, code] : table) {
            const auto text = ShortcutCombo::string(code, command | shift);
            const auto step = KeyComboParser::parse(text);
            ASSERT_TRUE(step && step->pressValue()) << text;
            EXPECT_EQ(step->pressValue()->keyCode, code) << text;
            // The mask leaves out further bits that parsing may set for a key and tests just the
            // two modifiers given.
            EXPECT_EQ(step->pressValue()->flags & (command | shift), command | shift) << text;
        }
    }
}

TEST(ShortcutOptionTest, WhichOptionsHoldAKeyboardShortcut) {
    struct Case {
        std::string identifier;
        ExtensionOption::Kind kind;
        std::string label;
        std::optional<std::string> description;
        bool multiline;
        bool shortcut;
    };
    using Kind = ExtensionOption::Kind;
    // Identifier, label and description can each mark a shortcut, in any letter case and with an
    // underscore between words. Some words count against it even beside a shortcut word, such as
    // shortcuts.app in a description or name in a label. Boolean and multiline options are refused
    // although their label says Hot key.
    const std::vector<Case> cases = {
        {"key", Kind::string, "Hot key", std::nullopt, false, true},
        {"hotkeys", Kind::string, "Keys", std::nullopt, false, true},
        {"hotKey", Kind::string, "Keys", std::nullopt, false, true},
        {"k", Kind::string, "Keyboard_Shortcut", std::nullopt, false, true},
        {"k", Kind::string, "Send with", std::string("a key combination"), false, true},
        {"k", Kind::string, "Combo", std::nullopt, false, true},
        {"k", Kind::string, "단축키", std::nullopt, false, true},
        {"name", Kind::string, "Shortcut name", std::nullopt, false, false},
        {"k", Kind::string, "Shortcut", std::string("runs shortcuts.app"), false, false},
        {"k", Kind::string, "Key", std::string("단축어 단축키"), false, false},
        {"k", Kind::boolean, "Hot key", std::nullopt, false, false},
        {"k", Kind::string, "Hot key", std::nullopt, true, false},
        {"k", Kind::string, "HOTKEY", std::nullopt, false, true},
        {"k", Kind::string, "Shortcuts", std::nullopt, false, false},
        {"k", Kind::string, "Language", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        ExtensionOption option(c.identifier, c.kind, c.label);
        option.description = c.description;
        option.multiline = c.multiline;
        EXPECT_EQ(ShortcutOption::isShortcut(option), c.shortcut) << c.identifier << " / " << c.label;
    }
}

// The first capture is held back until it is known whether the same combination follows.
TEST(DoublePressRecorderTest, CapturesAndExpiry) {
    using Outcome = DoublePressRecorder::Outcome;
    {
        DoublePressRecorder recorder;
        EXPECT_EQ(recorder.capture("command C", 1.0), Outcome::waiting());
        EXPECT_TRUE(recorder.isPending());
        EXPECT_EQ(recorder.capture("command C", 1.3), Outcome::commit("command C then command C"));
        EXPECT_FALSE(recorder.isPending());
    }
    {
        DoublePressRecorder recorder;
        EXPECT_EQ(recorder.capture("command C", 1.0), Outcome::waiting());
        // A different combination commits the one that was waiting. The new one does not become
        // pending itself, as the next check shows.
        EXPECT_EQ(recorder.capture("command V", 1.1), Outcome::commit("command C"));
        EXPECT_FALSE(recorder.isPending());
    }
    struct Case {
        // Time of the second capture in seconds; the first is at 1.0. With a window of 0.5, a
        // capture at 1.75 comes 0.75 s later and yields the single combination.
        double second;
        Outcome outcome;
    };
    // A window of 0.5 s: a gap of exactly the window is still a double press.
    for (const auto& c : std::vector<Case>{{1.5, Outcome::commit("command C then command C")},
                                           {1.75, Outcome::commit("command C")}}) {
        DoublePressRecorder recorder(0.5);
        recorder.capture("command C", 1.0);
        EXPECT_EQ(recorder.capture("command C", c.second), c.outcome) << c.second;
    }
    DoublePressRecorder recorder(0.5);
    recorder.capture("command C", 1.0);
    EXPECT_EQ(recorder.expire(1.49), std::nullopt);
    EXPECT_TRUE(recorder.isPending());
    // At exactly 1.5 the window counts as over for expire, while a capture at that same time still
    // makes a double press. Whichever call comes first at the boundary therefore decides the
    // result.
    EXPECT_EQ(recorder.expire(1.5), "command C");
    EXPECT_FALSE(recorder.isPending());
    recorder.capture("command C", 2.0);
    // Dropping the pending combination commits nothing, and the recorder was already reused after
    // expiring.
    recorder.reset();
    EXPECT_FALSE(recorder.isPending());
}

} // namespace

} // namespace velmo
