#include "Extension/ConfigValue.h"
#include "Extension/KeyCombo.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <set>

namespace velmo {

// Readable failure output for steps and events.
void PrintTo(const KeyStep& step, std::ostream* out) {
    if (const auto* press = step.pressValue()) {
        *out << "press(" << press->keyCode << ", 0x" << std::hex << press->flags << std::dec << ")";
    } else {
        *out << "wait(" << step.waitValue()->milliseconds << ")";
    }
}

void PrintTo(const KeyEventStep& event, std::ostream* out) {
    *out << "{" << event.keyCode << (event.isDown ? " down" : " up") << (event.isModifier ? " modifier" : "")
         << " 0x" << std::hex << event.flags << std::dec << "}";
}

namespace {

using KeyComboParser::command;
using KeyComboParser::control;
using KeyComboParser::numericPad;
using KeyComboParser::option;
using KeyComboParser::shift;

KeyStep press(std::uint16_t code, std::uint64_t flags = 0) {
    return KeyStep::press(code, flags);
}
KeyStep wait(std::int64_t milliseconds) {
    return KeyStep::wait(milliseconds);
}

struct TextCase {
    const char* text;
    std::optional<KeyStep> expected;
};

TEST(KeyComboParserTest, ReadsOneCombinationOrWait) {
    const TextCase cases[] = {
        {"cmd v", press(9, command)},
        {"Command Shift Z", press(6, command | shift)},
        {"opt ctrl =", press(24, option | control)},
        {"control option shift command q", press(12, control | option | shift | command)},
        {"cmd cmd c", press(8, command)},
        {"  cmd\t shift\n z ", press(6, command | shift)},
        // Upper-case letters name the same key; shifted symbols add Shift.
        {"A", press(0)},
        {"a", press(0)},
        {"cmd !", press(18, command | shift)},
        {"ctrl :", press(41, control | shift)},
        {"~", press(50, shift)},
        {"\"", press(39, shift)},
        {"\\", press(42)},
        // The keypad is looked up first only after "numpad".
        {"numpad 5", press(87, numericPad)},
        {"5", press(23)},
        {"numpad a", press(0, numericPad)},
        {"numpad +", press(69, numericPad)},
        {"+", press(24, shift)},
        {"numpad !", press(18, numericPad | shift)},
        // Hexadecimal key codes below 128.
        {"0x24", press(36)},
        {"0X24", press(36)},
        {"cmd 0x7f", press(127, command)},
        {"0x+a", press(10)},
        {"0x80", std::nullopt},
        {"0x", std::nullopt},
        {"0x-1", std::nullopt},
        {"0xzz", std::nullopt},
        // Named keys, any case.
        {"Return", press(36)},
        {"ESCAPE", press(53)},
        {"F12", press(111)},
        {"shift tab", press(48, shift)},
        {"delete", press(51)},
        {"f17", press(64)},
        {"enter", std::nullopt},
        {"home", std::nullopt},
        {"hyper a", std::nullopt},
        {"cmd é", std::nullopt},
        {"cmd ab", std::nullopt},
        // Waits: two words, a decimal integer of 0 or more; the parser does not shorten them.
        {"wait 500", wait(500)},
        {"WAIT 20000", wait(20000)},
        {"wait +7", wait(7)},
        {"wait 0", wait(0)},
        {"wait -5", std::nullopt},
        {"wait 1.5", std::nullopt},
        {"wait 0x10", std::nullopt},
        {"wait 99999999999999999999", std::nullopt},
        {"wait 5 ms", std::nullopt},
        {"wait", std::nullopt},
        {"", std::nullopt},
        {" \t\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyComboParser::parse(std::string_view(c.text)), c.expected) << "text: " << c.text;
    }
}

TEST(KeyComboParserTest, SplitsSequencesAtThen) {
    const struct {
        const char* text;
        std::vector<std::string> parts;
    } cases[] = {
        {"cmd c then cmd v", {"cmd c", "cmd v"}},
        {"cmd c THEN cmd v", {"cmd c", "cmd v"}},
        {"  cmd \t c\nthen   cmd v  ", {"cmd c", "cmd v"}},
        {"cmd c then", {"cmd c", ""}},
        {"then", {"", ""}},
        {"a then then b", {"a", "", "b"}},
        {"athen b", {"athen b"}},
        {"", {""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyComboParser::splitSequence(c.text), c.parts) << "text: " << c.text;
    }
}

TEST(KeyComboParserTest, ReadsSequencesWithPausesBetweenPresses) {
    const struct {
        const char* text;
        std::optional<std::vector<KeyStep>> expected;
    } cases[] = {
        {"cmd c", std::vector<KeyStep>{press(8, command)}},
        {"wait 20", std::vector<KeyStep>{wait(20)}},
        {"cmd c then cmd v", std::vector<KeyStep>{press(8, command), wait(100), press(9, command)}},
        {"cmd c then wait 300 then cmd v",
         std::vector<KeyStep>{press(8, command), wait(300), press(9, command)}},
        {"wait 10 then wait 20", std::vector<KeyStep>{wait(10), wait(20)}},
        {"wait 10 then a then b", std::vector<KeyStep>{wait(10), press(0), wait(100), press(11)}},
        {"cmd c then", std::nullopt},
        {"then", std::nullopt},
        {"a then then b", std::nullopt},
        {"a then enter", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyComboParser::parseSequence(c.text), c.expected) << "text: " << c.text;
    }
}

ConfigValue keyDict(std::optional<ConfigValue> code, std::optional<ConfigValue> modifiers = std::nullopt) {
    ConfigValue::Dict entries;
    if (code) entries["keycode"] = *code;
    if (modifiers) entries["modifiers"] = *modifiers;
    return ConfigValue::dict(std::move(entries));
}

TEST(KeyComboParserTest, ReadsConfigurationValues) {
    const struct {
        const char* name;
        ConfigValue value;
        std::optional<KeyStep> expected;
    } cases[] = {
        // An integer is a key code, a text is read as written: 0 is the A key, "0" the zero key.
        {"integer 0", ConfigValue::integer(0), press(0)},
        {"integer 127", ConfigValue::integer(127), press(127)},
        {"integer 128", ConfigValue::integer(128), std::nullopt},
        {"integer -1", ConfigValue::integer(-1), std::nullopt},
        {"text 0", ConfigValue::string("0"), press(29)},
        {"text cmd v", ConfigValue::string("cmd v"), press(9, command)},
        {"double 5", ConfigValue::floating(5.0), press(23)},
        {"double 2.5", ConfigValue::floating(2.5), std::nullopt},
        {"dict with modifiers", keyDict(ConfigValue::integer(36), ConfigValue::integer(0x100101)),
         press(36, command)},
        {"dict keeps only modifier bits", keyDict(ConfigValue::integer(1), ConfigValue::integer(0x7FFFFFFF)),
         press(1, 0x3E0000)},
        {"dict negative modifiers", keyDict(ConfigValue::integer(36), ConfigValue::integer(-1)), press(36)},
        {"dict without modifiers", keyDict(ConfigValue::integer(36)), press(36)},
        {"dict unreadable modifiers", keyDict(ConfigValue::integer(36), ConfigValue::string("cmd")),
         press(36)},
        {"dict text key code", keyDict(ConfigValue::string("0x24"), ConfigValue::string("131072")),
         press(36, shift)},
        {"dict key code 200", keyDict(ConfigValue::integer(200)), std::nullopt},
        {"dict key code -1", keyDict(ConfigValue::integer(-1)), std::nullopt},
        {"dict without key code", keyDict(std::nullopt, ConfigValue::integer(0x100000)), std::nullopt},
        {"dict key name", keyDict(ConfigValue::string("return")), std::nullopt},
        {"flag", ConfigValue::boolean(true), std::nullopt},
        {"list", ConfigValue::array({ConfigValue::string("cmd v")}), std::nullopt},
        {"null", ConfigValue::null(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyComboParser::parse(c.value), c.expected) << c.name;
    }
}

TEST(KeyComboParserTest, StepsOfAValueReadTextsAsSequences) {
    const struct {
        const char* name;
        ConfigValue value;
        std::optional<std::vector<KeyStep>> expected;
    } cases[] = {
        {"text sequence", ConfigValue::string("cmd c then cmd v"),
         std::vector<KeyStep>{press(8, command), wait(100), press(9, command)}},
        {"refused text", ConfigValue::string("cmd c then"), std::nullopt},
        {"integer", ConfigValue::integer(36), std::vector<KeyStep>{press(36)}},
        {"dict", keyDict(ConfigValue::integer(9), ConfigValue::integer(0x100000)),
         std::vector<KeyStep>{press(9, command)}},
        // A double is one combination, never a sequence.
        {"double", ConfigValue::floating(7.0), std::vector<KeyStep>{press(26)}},
        {"list", ConfigValue::array({ConfigValue::integer(1)}), std::nullopt},
        {"null", ConfigValue::null(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyComboParser::steps(c.value), c.expected) << c.name;
    }
}

// The tables are transcribed by hand: catch a typo that maps two characters to one key, a
// shifted character whose key is missing, or a code outside the range the sender accepts.
TEST(KeyComboParserTest, KeyTablesAreConsistent) {
    EXPECT_EQ(KeyComboParser::namedKeys().size(), 29u);
    EXPECT_EQ(KeyComboParser::characterKeys().size(), 47u);
    EXPECT_EQ(KeyComboParser::shiftedCharacters().size(), 21u);
    EXPECT_EQ(KeyComboParser::keypadKeys().size(), 16u);

    for (const auto* table :
         {&KeyComboParser::namedKeys(), &KeyComboParser::characterKeys(), &KeyComboParser::keypadKeys()}) {
        std::set<std::uint16_t> codes;
        for (const auto& [name, code] : *table) {
            EXPECT_LT(code, 128) << name;
            EXPECT_TRUE(codes.insert(code).second) << "two names for key code " << code << ": " << name;
        }
    }
    for (const auto& [typed, key] : KeyComboParser::shiftedCharacters()) {
        EXPECT_TRUE(KeyComboParser::characterKeys().count(key)) << typed << " -> " << key;
    }
}

TEST(KeyStepTimingTest, ClampsWaits) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {-1, 0},
        {0, 0},
        {500, 500},
        {10000, 10000},
        {10001, 10000},
        {std::numeric_limits<std::int64_t>::min(), 0},
        {std::numeric_limits<std::int64_t>::max(), 10000},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(KeyStepTiming::clampedMilliseconds(input), expected) << input;
    }
}

TEST(KeyEventSequenceTest, BuildsModifierEventsAroundTheKey) {
    constexpr std::uint64_t nc = KeyEventSequence::nonCoalesced;
    constexpr std::uint64_t shiftBits = shift | 0x2;
    constexpr std::uint64_t commandBits = command | 0x8;
    constexpr std::uint64_t controlBits = control | 0x1;
    constexpr std::uint64_t optionBits = option | 0x20;

    const struct {
        const char* name;
        std::uint16_t keyCode;
        std::uint64_t flags;
        std::vector<KeyEventStep> events;
    } cases[] = {
        {"no modifiers", 36, 0, {{36, true, false, nc}, {36, false, false, nc}}},
        {"command shift v",
         9,
         command | shift,
         {
             {56, true, true, nc | shiftBits},
             {55, true, true, nc | shiftBits | commandBits},
             {9, true, false, nc | shiftBits | commandBits},
             {9, false, false, nc | shiftBits | commandBits},
             {55, false, true, nc | shiftBits},
             {56, false, true, nc},
         }},
        // Modifiers go down as control, option, shift, command whatever the bits; other bits such
        // as the keypad flag stay on every event.
        {"all modifiers on the keypad",
         87,
         command | shift | option | control | numericPad,
         {
             {59, true, true, numericPad | nc | controlBits},
             {58, true, true, numericPad | nc | controlBits | optionBits},
             {56, true, true, numericPad | nc | controlBits | optionBits | shiftBits},
             {55, true, true, numericPad | nc | controlBits | optionBits | shiftBits | commandBits},
             {87, true, false, numericPad | nc | controlBits | optionBits | shiftBits | commandBits},
             {87, false, false, numericPad | nc | controlBits | optionBits | shiftBits | commandBits},
             {55, false, true, numericPad | nc | controlBits | optionBits | shiftBits},
             {56, false, true, numericPad | nc | controlBits | optionBits},
             {58, false, true, numericPad | nc | controlBits},
             {59, false, true, numericPad | nc},
         }},
        {"option only, non-coalesced already set",
         0,
         option | nc,
         {
             {58, true, true, nc | optionBits},
             {0, true, false, nc | optionBits},
             {0, false, false, nc | optionBits},
             {58, false, true, nc},
         }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyEventSequence::build(c.keyCode, c.flags), c.events) << c.name;
    }
}

} // namespace

} // namespace velmo
