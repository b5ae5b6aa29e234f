#include "Extension/ShortcutCombo.h"

#include "Base/Modifier.h"
#include "Base/Text.h"
#include "Extension/KeyCombo.h"

#include <array>
#include <map>
#include <unicode/uchar.h>
#include <vector>

namespace velmo {

namespace {

using Reverse = std::map<std::uint16_t, std::string>;

Reverse reversed(const std::map<std::string, std::uint16_t>& table) {
    Reverse reverse;
    for (const auto& [word, code] : table)
        reverse.emplace(code, word);
    return reverse;
}

const Reverse& namedByCode() {
    static const Reverse table = reversed(KeyComboParser::namedKeys());
    return table;
}

const Reverse& characterByCode() {
    static const Reverse table = reversed(KeyComboParser::characterKeys());
    return table;
}

const Reverse& keypadByCode() {
    static const Reverse table = reversed(KeyComboParser::keypadKeys());
    return table;
}

// The desktop's names of the named keys whose name is not the stored word capitalised.
const std::map<std::string, std::string>& keyNames() {
    static const std::map<std::string, std::string> table = {
        {"return", "Return"},    {"tab", "Tab"},    {"space", "Space"},
        {"delete", "Backspace"}, {"escape", "Esc"}, {"left", "Left"},
        {"right", "Right"},      {"up", "Up"},      {"down", "Down"},
    };
    return table;
}

struct ModifierWord {
    std::uint64_t bit;
    const char* word;
};

// The stored words, in the order they are written.
constexpr std::array<ModifierWord, 4> modifierWords = {{
    {KeyComboParser::control, "control"},
    {KeyComboParser::option, "option"},
    {KeyComboParser::shift, "shift"},
    {KeyComboParser::command, "command"},
}};

std::string hexCode(std::uint16_t keyCode) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    do {
        hex.insert(hex.begin(), digits[keyCode % 16]);
        keyCode = static_cast<std::uint16_t>(keyCode / 16);
    } while (keyCode != 0);
    return "0x" + hex;
}

const std::string* find(const Reverse& table, std::uint16_t code) {
    auto found = table.find(code);
    return found == table.end() ? nullptr : &found->second;
}

std::optional<std::string> comboText(std::string_view text, ShortcutCombo::ComboReading reading) {
    auto step = KeyComboParser::parse(text);
    if (!step) return std::nullopt;
    const auto* press = step->pressValue();
    if (!press) return std::nullopt;
    const Modifiers modifiers = reading == ShortcutCombo::ComboReading::recorded
                                    ? KeyComboParser::recordedModifiers(press->flags)
                                    : KeyComboParser::postedModifiers(press->flags);
    const bool numericPad = (press->flags & KeyComboParser::numericPad) != 0;
    return ModifierNames::combination(modifiers, ShortcutCombo::keyName(press->keyCode, numericPad));
}

// The option's texts as lower-case words, each run of letters and digits split where a capital
// follows a small letter, with one blank around every word.
std::string wordForm(std::string_view text) {
    std::string spaced;
    bool previousLower = false;
    for (const char32_t c : Text::codePoints(text)) {
        const std::string character = Text::fromCodePoint(c);
        const bool upper = Text::isUppercaseProperty(c);
        const bool lower = Text::isLowercaseProperty(c);
        const bool letterOrDigit =
            u_isalpha(static_cast<UChar32>(c)) || (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
        if (!letterOrDigit) {
            spaced += ' ';
            previousLower = false;
            continue;
        }
        if (upper && previousLower) spaced += ' ';
        spaced += Text::lowercased(character);
        previousLower = lower;
    }
    const auto words = Text::splitWords(spaced, Text::Whitespace::blanksAndTabs);
    return " " + Text::joined(words, " ") + " ";
}

bool containsWord(const std::string& form, std::string_view phrase) {
    return form.find(wordForm(phrase)) != std::string::npos;
}

} // namespace

namespace ShortcutCombo {

std::string string(std::uint16_t keyCode, std::uint64_t flags) {
    std::vector<std::string> words;
    for (const auto& modifier : modifierWords)
        if (flags & modifier.bit) words.emplace_back(modifier.word);
    const std::string* keypad =
        (flags & KeyComboParser::numericPad) ? find(keypadByCode(), keyCode) : nullptr;
    if (keypad) {
        words.emplace_back("numpad");
        words.push_back(*keypad);
    } else if (const auto* named = find(namedByCode(), keyCode)) {
        words.push_back(*named);
    } else if (const auto* character = find(characterByCode(), keyCode)) {
        words.push_back(Text::uppercased(*character));
    } else {
        words.push_back(hexCode(keyCode));
    }
    return Text::joined(words, " ");
}

std::string keyName(std::uint16_t keyCode, bool numericPad) {
    if (numericPad) {
        if (const auto* keypad = find(keypadByCode(), keyCode)) return "Num+" + *keypad;
    }
    if (const auto* named = find(namedByCode(), keyCode)) {
        auto name = keyNames().find(*named);
        return name != keyNames().end() ? name->second : Text::uppercased(*named);
    }
    if (const auto* character = find(characterByCode(), keyCode)) return Text::uppercased(*character);
    return hexCode(keyCode);
}

std::optional<std::string> displayText(std::string_view text, ComboReading reading) {
    const auto steps = KeyComboParser::splitSequence(text);
    if (steps.size() < 2) return comboText(text, reading);
    std::vector<std::string> forms;
    for (const auto& step : steps) {
        auto form = comboText(step, reading);
        if (!form) return std::nullopt;
        forms.push_back(std::move(*form));
    }
    return Text::joined(forms, ", ");
}

std::string doubled(std::string_view text) {
    return std::string(text) + " then " + std::string(text);
}

} // namespace ShortcutCombo

namespace ShortcutOption {

bool isShortcut(const ExtensionOption& option) {
    if (option.kind != ExtensionOption::Kind::string || option.multiline) return false;
    const std::string text = option.identifier + "\n" + option.label + "\n" + option.description.value_or("");
    // The name of the Shortcuts app in Korean: such an option names a shortcut to run.
    if (text.find("단축어") != std::string::npos) return false;
    const std::string form = wordForm(text);
    static constexpr std::array<std::string_view, 10> shortcutsApp = {
        "shortcut name", "shortcut to run",  "name of the shortcut", "shortcuts app",  "shortcuts.app",
        "run shortcut",  "run the shortcut", "run a shortcut",       "apple shortcut", "단축어"};
    for (const auto phrase : shortcutsApp)
        if (containsWord(form, phrase)) return false;
    // "Keyboard shortcut" in Korean.
    if (text.find("단축키") != std::string::npos) return true;
    static constexpr std::array<std::string_view, 4> phrases = {"keyboard shortcut", "hot key", "key combo",
                                                                "key combination"};
    for (const auto phrase : phrases)
        if (containsWord(form, phrase)) return true;
    static constexpr std::array<std::string_view, 4> words = {"combo", "shortcut", "hotkey", "hotkeys"};
    for (const auto word : words)
        if (form.find(" " + std::string(word) + " ") != std::string::npos) return true;
    return false;
}

} // namespace ShortcutOption

DoublePressRecorder::Outcome DoublePressRecorder::capture(const std::string& text, double time) {
    if (!pending_) {
        pending_.emplace(text, time);
        return Outcome::waiting();
    }
    const auto [first, firstTime] = *pending_;
    pending_.reset();
    if (text != first || time - firstTime > window_) return Outcome::commit(first);
    return Outcome::commit(ShortcutCombo::doubled(first));
}

std::optional<std::string> DoublePressRecorder::expire(double time) {
    if (!pending_ || time - pending_->second < window_) return std::nullopt;
    auto text = std::move(pending_->first);
    pending_.reset();
    return text;
}

} // namespace velmo
