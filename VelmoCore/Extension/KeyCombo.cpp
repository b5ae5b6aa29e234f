#include "Extension/KeyCombo.h"

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "Extension/ConfigValue.h"

#include <algorithm>
#include <array>

namespace velmo {

namespace KeyComboParser {

namespace {

// Every key code a text or value can name lies below this.
constexpr std::int64_t keyCodeLimit = 128;
// The flag bits a configuration dictionary may set: command, option, control, shift, numeric pad.
constexpr std::uint64_t dictionaryModifierMask = 0x3E0000;

std::optional<std::uint16_t> lookUp(const std::map<std::string, std::uint16_t>& table,
                                    const std::string& key) {
    auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

std::optional<std::uint64_t> modifierFlag(const std::string& word) {
    const std::string lower = Text::lowercased(word);
    if (lower == "command" || lower == "cmd") return command;
    if (lower == "option" || lower == "opt") return option;
    if (lower == "control" || lower == "ctrl") return control;
    if (lower == "shift") return shift;
    if (lower == "numpad") return numericPad;
    return std::nullopt;
}

// The code of the key named by the last word of a combination; `flags` gains Shift for a
// shifted symbol.
std::optional<std::uint16_t> keyCode(const std::string& word, bool keypadFirst, std::uint64_t& flags) {
    const std::string lower = Text::lowercased(word);
    if (lower.rfind("0x", 0) == 0) {
        auto number = Numbers::parseHexInt64(std::string_view(lower).substr(2));
        if (number && *number >= 0 && *number < keyCodeLimit) return static_cast<std::uint16_t>(*number);
    }
    if (auto named = lookUp(namedKeys(), lower)) return named;
    if (Text::graphemeCount(word) != 1) return std::nullopt;
    // `lower` is the one character in lower case: upper-case letters name the same key.
    if (keypadFirst) {
        if (auto keypad = lookUp(keypadKeys(), lower)) return keypad;
    }
    if (auto plain = lookUp(characterKeys(), lower)) return plain;
    auto shifted = shiftedCharacters().find(lower);
    if (shifted == shiftedCharacters().end()) return std::nullopt;
    auto code = lookUp(characterKeys(), shifted->second);
    if (code) flags |= shift;
    return code;
}

std::vector<std::string> words(std::string_view text) {
    return Text::splitWords(text, Text::Whitespace::whiteSpaceAndNewlines);
}

} // namespace

namespace {

struct FlagOf {
    Modifier modifier;
    std::uint64_t flag;
};

constexpr std::array<FlagOf, 4> recordedTable = {{
    {Modifier::Control, control},
    {Modifier::Alt, option},
    {Modifier::Shift, shift},
    {Modifier::Super, command},
}};

constexpr std::array<FlagOf, 4> scriptTable = {{
    {Modifier::Control, command},
    {Modifier::Alt, option},
    {Modifier::Shift, shift},
    {Modifier::Super, control},
}};

std::uint64_t flagsBy(const std::array<FlagOf, 4>& table, Modifiers modifiers) {
    std::uint64_t flags = 0;
    for (const auto& entry : table)
        if (modifiers.contains(entry.modifier)) flags |= entry.flag;
    return flags;
}

} // namespace

std::uint64_t recordedFlags(Modifiers modifiers) {
    return flagsBy(recordedTable, modifiers);
}

Modifiers recordedModifiers(std::uint64_t flags) {
    Modifiers modifiers;
    for (const auto& entry : recordedTable)
        if (flags & entry.flag) modifiers |= entry.modifier;
    return modifiers;
}

Modifiers postedModifiers(std::uint64_t flags) {
    Modifiers modifiers;
    if (flags & (command | control)) modifiers |= Modifier::Control;
    if (flags & option) modifiers |= Modifier::Alt;
    if (flags & shift) modifiers |= Modifier::Shift;
    return modifiers;
}

std::uint64_t scriptFlags(Modifiers modifiers) {
    return flagsBy(scriptTable, modifiers);
}

const std::map<std::string, std::uint16_t>& namedKeys() {
    static const std::map<std::string, std::uint16_t> table = {
        {"return", 36}, {"tab", 48},   {"space", 49}, {"delete", 51}, {"escape", 53}, {"left", 123},
        {"right", 124}, {"down", 125}, {"up", 126},   {"f1", 122},    {"f2", 120},    {"f3", 99},
        {"f4", 118},    {"f5", 96},    {"f6", 97},    {"f7", 98},     {"f8", 100},    {"f9", 101},
        {"f10", 109},   {"f11", 103},  {"f12", 111},  {"f13", 105},   {"f14", 107},   {"f15", 113},
        {"f16", 106},   {"f17", 64},   {"f18", 79},   {"f19", 80},    {"f20", 90},
    };
    return table;
}

const std::map<std::string, std::uint16_t>& characterKeys() {
    // Positions of the US (ANSI) layout.
    static const std::map<std::string, std::uint16_t> table = {
        {"a", 0},   {"s", 1},  {"d", 2},  {"f", 3},  {"h", 4},  {"g", 5},  {"z", 6},  {"x", 7},
        {"c", 8},   {"v", 9},  {"b", 11}, {"q", 12}, {"w", 13}, {"e", 14}, {"r", 15}, {"y", 16},
        {"t", 17},  {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"6", 22}, {"5", 23}, {"=", 24},
        {"9", 25},  {"7", 26}, {"-", 27}, {"8", 28}, {"0", 29}, {"]", 30}, {"o", 31}, {"u", 32},
        {"[", 33},  {"i", 34}, {"p", 35}, {"l", 37}, {"j", 38}, {"'", 39}, {"k", 40}, {";", 41},
        {"\\", 42}, {",", 43}, {"/", 44}, {"n", 45}, {"m", 46}, {".", 47}, {"`", 50},
    };
    return table;
}

const std::map<std::string, std::string>& shiftedCharacters() {
    static const std::map<std::string, std::string> table = {
        {"!", "1"},  {"@", "2"}, {"#", "3"},  {"$", "4"}, {"%", "5"}, {"^", "6"}, {"&", "7"},
        {"*", "8"},  {"(", "9"}, {")", "0"},  {"_", "-"}, {"+", "="}, {"{", "["}, {"}", "]"},
        {"|", "\\"}, {":", ";"}, {"\"", "'"}, {"<", ","}, {">", "."}, {"?", "/"}, {"~", "`"},
    };
    return table;
}

const std::map<std::string, std::uint16_t>& keypadKeys() {
    static const std::map<std::string, std::uint16_t> table = {
        {".", 65}, {"*", 67}, {"+", 69}, {"/", 75}, {"-", 78}, {"=", 81}, {"0", 82}, {"1", 83},
        {"2", 84}, {"3", 85}, {"4", 86}, {"5", 87}, {"6", 88}, {"7", 89}, {"8", 91}, {"9", 92},
    };
    return table;
}

std::vector<std::string> splitSequence(std::string_view text) {
    std::vector<std::vector<std::string>> groups(1);
    for (auto& word : words(text)) {
        if (Text::lowercased(word) == "then") {
            groups.emplace_back();
        } else {
            groups.back().push_back(std::move(word));
        }
    }
    std::vector<std::string> parts;
    parts.reserve(groups.size());
    for (const auto& group : groups) {
        std::string part;
        for (const auto& word : group) {
            if (!part.empty()) part += ' ';
            part += word;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

std::optional<KeyStep> parse(std::string_view text) {
    const auto list = words(text);
    if (list.empty()) return std::nullopt;

    if (list.size() == 2 && Text::lowercased(list[0]) == "wait") {
        auto milliseconds = Numbers::parseDecimalInt64(list[1]);
        if (milliseconds && *milliseconds >= 0) return KeyStep::wait(*milliseconds);
    }

    std::uint64_t flags = 0;
    bool keypadFirst = false;
    for (std::size_t index = 0; index + 1 < list.size(); ++index) {
        auto flag = modifierFlag(list[index]);
        if (!flag) return std::nullopt;
        flags |= *flag;
        if (*flag == numericPad) keypadFirst = true;
    }
    auto code = keyCode(list.back(), keypadFirst, flags);
    if (!code) return std::nullopt;
    return KeyStep::press(*code, flags);
}

std::optional<std::vector<KeyStep>> parseSequence(std::string_view text) {
    const auto parts = splitSequence(text);
    if (parts.size() == 1) {
        auto step = parse(text);
        if (!step) return std::nullopt;
        return std::vector<KeyStep>{*step};
    }
    std::vector<KeyStep> result;
    for (const auto& part : parts) {
        auto step = parse(part);
        if (!step) return std::nullopt;
        if (step->pressValue() && !result.empty() && result.back().pressValue()) {
            result.push_back(KeyStep::wait(pressGapMilliseconds));
        }
        result.push_back(*step);
    }
    return result;
}

std::optional<KeyStep> parse(const ConfigValue& value) {
    if (value.dictValue()) {
        const ConfigValue* code = value["keycode"];
        auto number = code ? code->intValue() : std::nullopt;
        if (!number || *number < 0 || *number >= keyCodeLimit) return std::nullopt;
        std::uint64_t flags = 0;
        if (const ConfigValue* modifiers = value["modifiers"]) {
            if (auto bits = modifiers->intValue()) {
                flags = static_cast<std::uint64_t>(std::max<std::int64_t>(*bits, 0)) & dictionaryModifierMask;
            }
        }
        return KeyStep::press(static_cast<std::uint16_t>(*number), flags);
    }
    if (const std::int64_t* number = value.intPayload()) {
        if (*number < 0 || *number >= keyCodeLimit) return std::nullopt;
        return KeyStep::press(static_cast<std::uint16_t>(*number), 0);
    }
    // Texts, and doubles by their text form; flags, lists and null have none.
    if (auto text = value.stringValue()) return parse(std::string_view(*text));
    return std::nullopt;
}

std::optional<std::vector<KeyStep>> steps(const ConfigValue& value) {
    if (const std::string* text = value.stringPayload()) return parseSequence(*text);
    auto step = parse(value);
    if (!step) return std::nullopt;
    return std::vector<KeyStep>{*step};
}

} // namespace KeyComboParser

namespace KeyStepTiming {

std::int64_t clampedMilliseconds(std::int64_t milliseconds) {
    return std::clamp<std::int64_t>(milliseconds, 0, maxWaitMilliseconds);
}

} // namespace KeyStepTiming

namespace KeyEventSequence {

namespace {

struct Modifier {
    std::uint16_t keyCode;
    std::uint64_t mask;
    // The device-dependent bit of the left-hand key.
    std::uint64_t device;
};

// The order in which modifiers go down; they come up in reverse.
constexpr std::array<Modifier, 4> modifiers = {{
    {59, KeyComboParser::control, 0x1},
    {58, KeyComboParser::option, 0x20},
    {56, KeyComboParser::shift, 0x2},
    {55, KeyComboParser::command, 0x8},
}};

} // namespace

std::vector<KeyEventStep> build(std::uint16_t keyCode, std::uint64_t flags) {
    std::vector<const Modifier*> active;
    std::uint64_t base = flags;
    for (const auto& modifier : modifiers) {
        base &= ~modifier.mask;
        if (flags & modifier.mask) active.push_back(&modifier);
    }
    base |= nonCoalesced;

    std::vector<KeyEventStep> events;
    events.reserve(active.size() * 2 + 2);
    // held[i]: the bits of the first i active modifiers.
    std::vector<std::uint64_t> held(1, 0);
    for (const Modifier* modifier : active) {
        held.push_back(held.back() | modifier->mask | modifier->device);
        events.push_back({modifier->keyCode, true, true, base | held.back()});
    }
    events.push_back({keyCode, true, false, base | held.back()});
    events.push_back({keyCode, false, false, base | held.back()});
    for (std::size_t index = active.size(); index > 0; --index) {
        events.push_back({active[index - 1]->keyCode, false, true, base | held[index - 1]});
    }
    return events;
}

} // namespace KeyEventSequence

} // namespace velmo
