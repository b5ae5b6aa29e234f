/*
 * Checks text word by word with hunspell, using ICU to find the words, and offers replacements for
 * a misspelled one. The constructor only indexes dictionary files by language code; a dictionary
 * is loaded when a check or a request for guesses first needs it, and is then kept. Both requests
 * choose it through the same lookup, so the same language argument leads to the same dictionary.
 * Ranges count UTF-16 units while the text is UTF-8, so offsets are converted between the two.
 */
#include "Platform/Linux/LinuxSpellChecker.h"

#include "Base/Environment.h"
#include "Base/Text.h"

#include <algorithm>
#include <fstream>
#include <hunspell/hunspell.hxx>
#include <set>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace velmo {

namespace Platform {

namespace {

// The first SET line decides. Words go to hunspell as UTF-8 bytes, so a dictionary in another
// encoding would misjudge letters beyond ASCII.
bool isUTF8Dictionary(const std::filesystem::path& affix) {
    std::ifstream file(affix);
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with("SET ")) {
            auto encoding =
                Text::trimmed(std::string_view(line).substr(4), Text::Whitespace::whiteSpaceAndNewlines);
            return encoding == "UTF-8" || encoding == "utf-8";
        }
    }
    return false; // hunspell reads a file without SET as ISO 8859-1
}

// The bytes of `text` that the UTF-16 range covers; empty when it does not fall on characters.
std::string bytesOfRange(const std::string& text, SpellingRange range) {
    std::size_t units = 0;
    std::size_t begin = std::string::npos;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // With "a", an emoji of four bytes and "b", the units before each character are 0, 1 and
        // 3. Location 1 with length 2 gives bytes 1 to 4; location 2 falls inside the surrogate
        // pair, is never met and gives an empty string.
        if (units == range.location) begin = i;
        if (units == range.location + range.length)
            return begin == std::string::npos ? std::string() : text.substr(begin, i - begin);
        if (i < text.size()) units += static_cast<unsigned char>(text[i]) >= 0xF0 ? 2 : 1;
    }
    return {};
}

bool isHyphen(char16_t unit) {
    return unit == u'-' || unit == u'\u2010';
}

} // namespace

// One loaded hunspell dictionary with the word iterator of its language. A check moves the
// iterator and replaces the walked text, so two checks on one dictionary must not overlap.
struct LinuxSpellChecker::Dictionary {
    explicit Dictionary(const std::filesystem::path& stem)
        : hunspell((stem.string() + ".aff").c_str(), (stem.string() + ".dic").c_str()) {
        // The file name is the language ("de_DE"); its word boundaries are the locale's.
        UErrorCode status = U_ZERO_ERROR;
        words.reset(
            icu::BreakIterator::createWordInstance(icu::Locale(stem.filename().string().c_str()), status));
        if (U_FAILURE(status)) words.reset();
    }

    // The first misspelled word of the text.
    std::optional<SpellingRange> firstMisspelled(const std::string& text) {
        // Without word boundaries the text is judged as one word.
        if (!words) return hunspell.spell(text) ? std::nullopt : std::optional(SpellingRange::whole(text));
        const std::u16string units = Text::toUTF16(text);
        // The iterator keeps a reference to the text it walks: a copy of its own.
        walked.setTo(units.data(), static_cast<int32_t>(units.size()));
        words->setText(walked);
        std::optional<SpellingRange> word;
        const auto misspelled = [&]() {
            return word && !hunspell.spell(Text::fromUTF16(
                               std::u16string_view(units).substr(word->location, word->length)));
        };
        for (int32_t start = words->first(), end = words->next(); end != icu::BreakIterator::DONE;
             start = end, end = words->next()) {
            // Letters, kana and ideographs; not spaces, punctuation or numbers.
            if (words->getRuleStatus() < UBRK_WORD_LETTER) continue;
            const auto from = static_cast<std::size_t>(start), to = static_cast<std::size_t>(end);
            // "well-known" comes as "well" (0 to 4), the hyphen and "known" (5 to 10). The word
            // ends at 4, 4 + 1 is 5 and unit 4 is a hyphen, so the word grows to length 10 and is
            // judged whole.
            if (word && word->location + word->length + 1 == from && isHyphen(units[from - 1])) {
                word->length = to - word->location;
                continue;
            }
            // A word is judged only once the next one proves not to be joined to it, which leaves
            // the last word for the check after the loop.
            if (misspelled()) return word;
            word = SpellingRange{from, to - from};
        }
        if (misspelled()) return word;
        return std::nullopt;
    }

    Hunspell hunspell;
    std::unique_ptr<icu::BreakIterator> words;
    icu::UnicodeString walked;
};

std::vector<std::filesystem::path> LinuxSpellChecker::defaultFolders() {
    return {"/usr/share/hunspell", "/usr/share/myspell/dicts"};
}

std::vector<std::string>
LinuxSpellChecker::languagesFromEnvironment(const std::map<std::string, std::string>& variables) {
    std::vector<std::string> languages;
    // "de_DE.UTF-8" becomes "de_DE", and "C.UTF-8" becomes "C", which names no language. A
    // repeated name keeps its first place.
    auto add = [&](std::string name) {
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX") return;
        if (std::find(languages.begin(), languages.end(), name) == languages.end()) languages.push_back(name);
    };
    if (auto list = variables.find("LANGUAGE"); list != variables.end()) {
        std::size_t start = 0;
        while (start <= list->second.size()) {
            auto colon = list->second.find(':', start);
            add(list->second.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    // The first of these that is not empty decides alone, even when it is "C" and adds nothing.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto found = variables.find(name);
        if (found != variables.end() && !found->second.empty()) {
            add(found->second);
            break;
        }
    }
    return languages;
}

// A given list is used as it stands, and an empty one leaves only the English fallback; the
// environment is read only when no list is given.
LinuxSpellChecker::LinuxSpellChecker(std::vector<std::filesystem::path> folders,
                                     std::optional<std::vector<std::string>> preferred)
    : preferred_(preferred ? std::move(*preferred) : languagesFromEnvironment(Environment::variables())) {
    std::map<std::string, std::filesystem::path> codes;
    for (const auto& folder : folders) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const auto& path = entry.path();
            if (path.extension() != ".aff") continue;
            auto stem = path.parent_path() / path.stem();
            auto code = path.stem().string();
            // The first usable pair of files found for a code wins, so earlier folders take
            // precedence over later ones.
            if (codes.count(code) || !std::filesystem::exists(stem.string() + ".dic") ||
                !isUTF8Dictionary(path))
                continue;
            codes.emplace(code, stem);
        }
    }
    dictionaries_ = codes;
    std::set<std::string> bases;
    for (const auto& [code, stem] : codes)
        bases.insert(code.substr(0, code.find_first_of("_-")));
    for (const auto& base : bases) {
        if (codes.count(base)) continue;
        // A plain "pt" goes to "pt_PT" rather than "pt_BR" when both are installed; "en" without
        // an "en_EN" takes "en_US" if that is there.
        for (const auto& choice :
             {base + "_" + Text::asciiUppercased(base), std::string(base == "en" ? "en_US" : "")}) {
            if (auto found = codes.find(choice); !choice.empty() && found != codes.end()) {
                dictionaries_.emplace(base, found->second);
                break;
            }
        }
        if (!dictionaries_.count(base)) dictionaries_.emplace(base, codes.lower_bound(base + "_")->second);
    }
}

LinuxSpellChecker::~LinuxSpellChecker() = default;

std::vector<std::string> LinuxSpellChecker::availableLanguages() {
    std::vector<std::string> languages;
    for (const auto& entry : dictionaries_)
        languages.push_back(entry.first);
    return languages;
}

LinuxSpellChecker::Dictionary* LinuxSpellChecker::dictionary(const std::optional<std::string>& language) {
    std::optional<std::filesystem::path> stem;
    if (language) {
        if (auto found = dictionaries_.find(*language); found != dictionaries_.end()) stem = found->second;
    } else {
        for (const auto& candidate : preferred_) {
            auto found = dictionaries_.find(candidate);
            // "de_AT" without a dictionary of its own falls back to the one that "de" stands for.
            if (found == dictionaries_.end())
                found = dictionaries_.find(candidate.substr(0, candidate.find('_')));
            if (found != dictionaries_.end()) {
                stem = found->second;
                break;
            }
        }
        // English steps in only when the caller named no language; a named one without a
        // dictionary yields null, so its text is not judged by English rules.
        if (!stem) {
            if (auto english = dictionaries_.find("en"); english != dictionaries_.end())
                stem = english->second;
        }
    }
    if (!stem) return nullptr;
    // Keyed by file stem and not by code, so "de" and "de_DE" share one loaded dictionary when
    // they name the same files. loaded_ keeps ownership of what is returned.
    auto& slot = loaded_[*stem];
    if (!slot) slot = std::make_unique<Dictionary>(*stem);
    return slot.get();
}

std::optional<SpellingRange> LinuxSpellChecker::checkSpelling(const std::string& text,
                                                              const std::optional<std::string>& language) {
    auto* checker = dictionary(language);
    if (!checker || text.empty()) return std::nullopt;
    return checker->firstMisspelled(text);
}

std::vector<std::string> LinuxSpellChecker::guesses(SpellingRange range, const std::string& text,
                                                    const std::optional<std::string>& language) {
    auto* checker = dictionary(language);
    auto word = bytesOfRange(text, range);
    // A range that splits a surrogate pair or runs past the text arrives here as an empty word and
    // gets no guesses.
    if (!checker || word.empty()) return {};
    return checker->hunspell.suggest(word);
}

} // namespace Platform

} // namespace velmo
