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
constexpr std::uint64_t capsLock = 0x10000;

TEST(ShortcutComboTest, TextOfAPressedKey) {
    struct Case {
        std::uint16_t keyCode;
        std::uint64_t flags;
        std::string text;
    };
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

TEST(ShortcutComboTest, SymbolForms) {
    struct Case {
        std::string text;
        std::optional<std::string> symbols;
    };
    const std::vector<Case> cases = {
        {"command shift a", "⇧⌘A"},
        {"cmd shift 4", "⇧⌘4"},
        {"control option left", "⌃⌥←"},
        {"numpad 5", "Num5"},
        {"option numpad 5", "⌥Num5"},
        {"shift return", "⇧↩"},
        {"f5", "F5"},
        {"command C then command C", "⌘C ⌘C"},
        {ShortcutCombo::doubled("option space"), "⌥␣ ⌥␣"},
        {"wait 200", std::nullopt},
        {"command nothing", std::nullopt},
        {"command C then wait 100", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutCombo::symbols(c.text), c.symbols) << c.text;
    EXPECT_EQ(ShortcutCombo::doubled("option space"), "option space then option space");
}

TEST(ShortcutComboTest, EveryRecordedTextReadsBackAsTheSamePress) {
    for (const auto& table : {KeyComboParser::namedKeys(), KeyComboParser::characterKeys()}) {
        for (const auto& [word, code] : table) {
            const auto text = ShortcutCombo::string(code, command | shift);
            const auto step = KeyComboParser::parse(text);
            ASSERT_TRUE(step && step->pressValue()) << text;
            EXPECT_EQ(step->pressValue()->keyCode, code) << text;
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
        EXPECT_EQ(recorder.capture("command V", 1.1), Outcome::commit("command C"));
        EXPECT_FALSE(recorder.isPending());
    }
    struct Case {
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
    EXPECT_EQ(recorder.expire(1.5), "command C");
    EXPECT_FALSE(recorder.isPending());
    recorder.capture("command C", 2.0);
    recorder.reset();
    EXPECT_FALSE(recorder.isPending());
}

} // namespace

} // namespace velmo
