#include "Base/Text.h"
#include "Sense/Facts/SensePatterns.h"
#include "Support/SenseClassifierTesting.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {
namespace {

// A text built to make a pattern try hard: a prefix, one piece repeated, and a suffix that a
// pattern may need after a long run (a unit after digits, a currency word, a closing mark).
struct Provocation {
    std::string prefix;
    std::string piece;
    std::string suffix;

    std::u16string build(std::size_t units) const {
        const std::u16string head = Text::toUTF16(prefix);
        const std::u16string repeated = Text::toUTF16(piece);
        const std::u16string tail = Text::toUTF16(suffix);
        std::u16string text = head;
        while (text.size() + repeated.size() + tail.size() <= units)
            text += repeated;
        return text + tail;
    }
    std::string name() const { return "\"" + prefix + "\" + \"" + piece + "\"… + \"" + suffix + "\""; }
};

std::vector<Provocation> provocations() {
    std::vector<Provocation> made;
    // Runs of digits with every separator, sign and unit a pattern of ours reads around a number.
    for (const char* piece :
         {"1", "1,",  "1.",  "1-",    "1 ",   "12 ", "1:",  "1/",  "1x",   "1 x ", "1°",  "1%",
          "0", "1분", "1分", "1時間", "1 km", "1kg", "1원", "1.5", "1,5 ", "-1",   "(1)", "+1"})
        made.push_back({"", piece, ""});
    // Near-misses after a long run: the run, then what the pattern wanted, one step short.
    for (const char* suffix : {"분", "分", "時間", "分钟", " 후", "원", " USD", " kg", " EST", "pm",
                               "°",  "x1", ".",    ",",    "-",   "월", "년",   "%",   "e",    "a"})
        for (const char* piece : {"1", "1,"})
            made.push_back({"", piece, suffix});
    // A long body after a prefix that opens a match.
    for (const char* prefix : {"$",        "₩",     "in ",    "dans ",   "بعد",
                               "#",        "@",     "0x",     "1Z",      "eyJ",
                               "ssh-rsa ", "ISBN ", "SSID: ", "WIFI:S:", "spotify:track:",
                               "/Users/",  "C:\\",  "v",      "at ",     "File \"",
                               "rgb(",     "KE ",   "GB82"})
        for (const char* piece : {"1", "a."})
            made.push_back({prefix, piece, ""});
    // Runs of closing marks after a number, then a letter that makes the token no number.
    for (const char* piece : {")", "]", "-", "."})
        made.push_back({"1", piece, "a"});
    // Words, identifiers, blanks and marks without numbers.
    for (const char* piece : {"a",  "a.", "a-", "a_", "aB", "A",   "A-",  "ab.", "a ",  " ", "  ",      "\n",
                              "\t", "가", "ㅋ", "!",  "~",  ".",   "=",   "(",   "[",   "/", "\\",      ":",
                              "a:", "@a", "a@", "Ａ", "a=", "ab/", "ff:", "a1",  "A1B", "x", "\xc2\xa0"})
        made.push_back({"", piece, ""});
    return made;
}

// The work of a pattern over the shorter text, rounded up to ICU's quanta of saved states, since
// ICU counts them only in whole quanta: a pattern that grows linearly then never looks worse.
std::uint64_t upperWork(const Regex::Work& work) {
    return (work.quanta + 1) * Regex::Work::stateSavesPerQuantum + work.startPositions;
}

std::uint64_t lowerWork(const Regex::Work& work) {
    return work.quanta * Regex::Work::stateSavesPerQuantum + work.startPositions;
}

struct Listed {
    std::string name;
    std::optional<Regex> regex;
};

// Every fixed pattern of the facts, the checks and the classifier, and the patterns of the locale
// tables that ship with the program.
std::vector<Listed> everyPattern() {
    std::vector<Listed> listed;
    for (const SensePattern& pattern : SensePattern::all())
        listed.push_back({pattern.text(), pattern.regex()});
    const auto bundle = Resources::coreBundle();
    const auto loaded =
        bundle ? SenseEvidenceEngine::loadResources(*bundle) : SenseEvidenceEngine::LoadedResources{};
    for (const SenseLocaleData& locale : loaded.locales) {
        std::vector<std::string> texts;
        for (const SensePhoneEntry& entry : locale.phone)
            if (entry.prefixPattern) texts.push_back(*entry.prefixPattern);
        for (const SensePostalEntry& entry : locale.postal)
            texts.push_back(entry.pattern);
        for (const std::string& text : texts) {
            auto made = Regex::make(text);
            listed.push_back(
                {locale.region + ": " + text, made ? std::optional<Regex>(*made) : std::nullopt});
        }
    }
    return listed;
}

TEST(SensePatternGrowth, NoPatternTakesMoreThanLinearWork) {
    constexpr std::size_t shortLength = 2000;
    constexpr std::size_t longLength = 20000;
    constexpr std::uint64_t allowedRatio = 15;
    const std::vector<Listed> patterns = everyPattern();
    ASSERT_GT(patterns.size(), 100u); // the list is filled before the program runs
    struct Texts {
        std::string name;
        std::u16string shorter;
        std::u16string longer;
    };
    std::vector<Texts> texts;
    for (const Provocation& provocation : provocations())
        texts.push_back({provocation.name(), provocation.build(shortLength), provocation.build(longLength)});
    for (const Listed& pattern : patterns) {
        ASSERT_TRUE(pattern.regex) << "does not compile: " << pattern.name;
        for (const Texts& text : texts) {
            const Regex::Work small = pattern.regex->workOfAllMatches(text.shorter, UINT64_MAX);
            const std::uint64_t limit = allowedRatio * upperWork(small);
            const Regex::Work large =
                pattern.regex->workOfAllMatches(text.longer, limit / Regex::Work::stateSavesPerQuantum + 1);
            EXPECT_TRUE(!large.stopped && lowerWork(large) <= limit)
                << pattern.name << "\n  over " << text.name << ": " << lowerWork(large) << " at "
                << longLength << " against " << upperWork(small) << " at " << shortLength;
        }
    }
}
} // namespace
} // namespace velmo
