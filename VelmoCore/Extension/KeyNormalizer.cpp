#include "Extension/KeyNormalizer.h"

#include "Base/Text.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace velmo {

namespace KeyNormalizer {
namespace {

// Alias values without their blanks, so that canonical needs no second pass over them.
struct Tables {
    AliasTable aliases;
    std::map<std::string, std::string, std::less<>> joinedValues;
    std::size_t longestAlias = 0;
    std::size_t mostAliasWords = 0;
};

const Tables& tables() {
    static const Tables instance = [] {
        Tables made;
        made.aliases = {
            {"apple script", "applescript"},
            {"apple script call", "applescript call"},
            {"apple script file", "applescript file"},
            {"blocked apps", "excluded apps"},
            {"dur ador version", "durador version"},
            {"flip horizontal", "flip x"},
            {"flip vertical", "flip y"},
            {"id", "identifier"},
            {"image file", "icon"},
            {"java script", "javascript"},
            {"java script file", "javascript file"},
            {"js", "javascript"},
            {"lang", "language"},
            {"mac os version", "macos version"},
            {"params", "parameters"},
            {"pass html", "capture html"},
            {"preserve image color", "preserve color"},
            {"regular expression", "regex"},
            {"required os version", "macos version"},
            {"required software version", "durador version"},
            {"script interpreter", "interpreter"},
        };
        for (const auto& [written, replacement] : made.aliases) {
            std::string joined;
            for (char c : replacement)
                if (c != ' ') joined += c;
            made.joinedValues.emplace(written, std::move(joined));
            made.longestAlias = std::max(made.longestAlias, written.size());
            made.mostAliasWords =
                std::max(made.mostAliasWords,
                         static_cast<std::size_t>(std::count(written.begin(), written.end(), ' ')) + 1);
        }
        return made;
    }();
    return instance;
}

// --- Character classes over grapheme clusters ---------------------------------------------------

bool isSeparator(std::string_view character) {
    return character == " " || character == "_" || character == "-" || character == "\t";
}

bool isASCIIUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isASCIILower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isASCIISeparator(char c) {
    return c == ' ' || c == '_' || c == '-' || c == '\t';
}

bool isUpperCase(std::string_view character) {
    if (character.size() == 1) return isASCIIUpper(character[0]);
    if (auto points = Text::codePoints(character); points.size() == 1 && Text::isUppercaseProperty(points[0]))
        return true;
    return Text::canonicallyEqual(Text::uppercased(character), character) &&
           !Text::canonicallyEqual(Text::lowercased(character), character);
}

bool isLowerCase(std::string_view character) {
    if (character.size() == 1) return isASCIILower(character[0]);
    if (auto points = Text::codePoints(character); points.size() == 1 && Text::isLowercaseProperty(points[0]))
        return true;
    return Text::canonicallyEqual(Text::lowercased(character), character) &&
           !Text::canonicallyEqual(Text::uppercased(character), character);
}

bool isNumber(std::string_view character) {
    if (character.size() == 1) return isASCIIDigit(character[0]);
    auto points = Text::codePoints(character);
    return !points.empty() && Text::hasNumericType(points[0]);
}

// --- ASCII path -------------------------------------------------------------------------------
// In ASCII every byte is one character except CR LF, and treating CR and LF apart gives the same
// words: neither is upper case, lower case, a number or a separator.

// Calls `emit(start, end)` with the byte range of each word of an ASCII key.
template <typename Emit> void splitASCII(std::string_view key, Emit emit) {
    constexpr std::size_t none = std::string_view::npos;
    std::size_t wordStart = none;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (isASCIISeparator(c)) {
            if (wordStart != none) emit(wordStart, i);
            wordStart = none;
            continue;
        }
        if (wordStart == none) {
            wordStart = i;
            continue;
        }
        if (isASCIIUpper(c)) {
            char previous = key[i - 1]; // words are contiguous, so this is the word's last character
            bool nextIsLower = i + 1 < key.size() && isASCIILower(key[i + 1]);
            if (isASCIILower(previous) || isASCIIDigit(previous) || (isASCIIUpper(previous) && nextIsLower)) {
                emit(wordStart, i);
                wordStart = i;
            }
        }
    }
    if (wordStart != none) emit(wordStart, key.size());
}

std::vector<std::string> wordsASCII(std::string_view key) {
    std::vector<std::string> result;
    splitASCII(key, [&](std::size_t start, std::size_t end) {
        result.push_back(Text::asciiLowercased(key.substr(start, end - start)));
    });
    return result;
}

bool dropsFirstWord(std::string_view firstWord) {
    return firstWord == "extension" || firstWord == "option";
}

// The alias replacement of the word sequence joined by single blanks, if it has one.
const std::string* aliasFor(std::string_view joined) {
    const auto& values = tables().joinedValues;
    auto found = values.find(joined);
    return found == values.end() ? nullptr : &found->second;
}

std::string canonicalASCII(std::string_view key) {
    // Word ranges of the key; keys with more words than any alias skip the lookup.
    struct Range {
        std::size_t start, end;
    };
    std::array<Range, 8> ranges{};
    std::size_t wordCount = 0, totalLength = 0;
    splitASCII(key, [&](std::size_t start, std::size_t end) {
        if (wordCount < ranges.size()) ranges[wordCount] = {start, end};
        ++wordCount;
        totalLength += end - start;
    });
    if (wordCount == 0) return {};

    std::size_t skipWords = 0;
    if (wordCount > 1) {
        std::string_view first = key.substr(ranges[0].start, ranges[0].end - ranges[0].start);
        if (first.size() <= 9) { // the length of "extension"
            char lowered[9];
            for (std::size_t i = 0; i < first.size(); ++i)
                lowered[i] = Text::asciiLowercased(first[i]);
            if (dropsFirstWord(std::string_view(lowered, first.size()))) {
                skipWords = 1;
                totalLength -= first.size();
            }
        }
    }

    const auto& shared = tables();
    std::size_t keptWords = wordCount - skipWords;
    if (keptWords <= shared.mostAliasWords && totalLength + keptWords - 1 <= shared.longestAlias) {
        char joined[64];
        std::size_t length = 0;
        for (std::size_t w = skipWords; w < wordCount; ++w) {
            if (w > skipWords) joined[length++] = ' ';
            for (std::size_t i = ranges[w].start; i < ranges[w].end; ++i)
                joined[length++] = Text::asciiLowercased(key[i]);
        }
        if (const std::string* alias = aliasFor(std::string_view(joined, length))) return *alias;
    }

    std::string result(totalLength, '\0');
    char* out = result.data();
    auto copyWord = [&](std::size_t start, std::size_t end) {
        for (std::size_t i = start; i < end; ++i)
            *out++ = Text::asciiLowercased(key[i]);
    };
    if (wordCount <= ranges.size()) {
        for (std::size_t w = skipWords; w < wordCount; ++w)
            copyWord(ranges[w].start, ranges[w].end);
    } else {
        std::size_t index = 0;
        splitASCII(key, [&](std::size_t start, std::size_t end) {
            if (index++ >= skipWords) copyWord(start, end);
        });
    }
    return result;
}

} // namespace

const AliasTable& aliases() {
    return tables().aliases;
}

std::vector<std::string> wordsByCharacters(std::string_view key) {
    struct Character {
        std::string_view text;
        bool separator, upper, lower, number;
    };
    // The character views point into the key, so ill-formed bytes are repaired here first.
    const std::string repaired = Text::repairUTF8(key);
    key = repaired;
    // Each character is classified once; the case tests are the costly part.
    std::vector<Character> characters;
    Text::forEachGrapheme(key, [&](std::string_view c) {
        bool separator = isSeparator(c);
        characters.push_back({c, separator, !separator && isUpperCase(c), !separator && isLowerCase(c),
                              !separator && isNumber(c)});
    });
    std::vector<std::string> finished;
    std::string current;
    const Character* last = nullptr; // the last character of `current`
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const Character& c = characters[i];
        if (c.separator) {
            if (!current.empty()) finished.push_back(std::move(current));
            current.clear();
            continue;
        }
        if (!current.empty() && c.upper) {
            bool nextIsLower = i + 1 < characters.size() && characters[i + 1].lower;
            if (last->lower || last->number || (last->upper && nextIsLower)) {
                finished.push_back(std::move(current));
                current.clear();
            }
        }
        current += c.text;
        last = &c;
    }
    if (!current.empty()) finished.push_back(std::move(current));
    // Lower-cased and composed, so that byte comparison of words and keys is canonical equality.
    for (auto& word : finished)
        word = Text::nfc(Text::lowercased(word));
    return finished;
}

std::vector<std::string> words(std::string_view key) {
    if (Text::isASCII(key)) return wordsASCII(key);
    return wordsByCharacters(key);
}

std::string canonical(std::string_view key) {
    if (Text::isASCII(key)) return canonicalASCII(key);
    std::vector<std::string> w = wordsByCharacters(key);
    std::size_t first = (w.size() > 1 && dropsFirstWord(w[0])) ? 1 : 0;
    std::string joined;
    for (std::size_t i = first; i < w.size(); ++i) {
        if (i > first) joined += ' ';
        joined += w[i];
    }
    if (const std::string* alias = aliasFor(joined)) return *alias;
    // The blanks removed are the ones put between words; a blank inside a character (a blank with
    // a combining mark) belongs to that character.
    std::string result;
    for (std::size_t i = first; i < w.size(); ++i)
        result += w[i];
    return Text::nfc(result);
}

} // namespace KeyNormalizer

} // namespace velmo
