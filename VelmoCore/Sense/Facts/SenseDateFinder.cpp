#include "Sense/Facts/SenseDateFinder.h"

#include "Base/Mutex.h"
#include "Base/Text.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace velmo {

namespace SenseDateFinder {

namespace {

// The forms of a date that are read, as skeletons: the language decides order, words and marks.
constexpr const char* skeletons[] = {"yMMMMEEEEd", "yMMMMd", "yMMMd", "MMMMEEEEd", "MMMMd", "MMMd"};

// How far before a month name a date may begin (a weekday, a day and their marks).
constexpr std::size_t reachBefore = 16;

// What one language writes dates with: its month names and the patterns of its date forms.
struct LanguageDates {
    icu::Locale locale;
    std::unique_ptr<icu::RegexPattern> monthNames;
    // The month names case-folded: a text whose folding holds none of them names no month.
    std::vector<icu::UnicodeString> foldedNames;
    std::vector<icu::UnicodeString> patterns;
};

icu::UnicodeString quoted(const icu::UnicodeString& name) {
    icu::UnicodeString out("\\Q");
    out.append(name).append("\\E");
    return out;
}

std::shared_ptr<const LanguageDates> make(const std::string& language) {
    UErrorCode status = U_ZERO_ERROR;
    auto dates = std::make_shared<LanguageDates>();
    dates->locale = icu::Locale::forLanguageTag(language, status);
    if (U_FAILURE(status) || dates->locale.isBogus()) return nullptr;
    icu::DateFormatSymbols symbols(dates->locale, status);
    if (U_FAILURE(status)) return nullptr;
    std::vector<icu::UnicodeString> names;
    for (const auto context : {icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::STANDALONE}) {
        for (const auto width : {icu::DateFormatSymbols::WIDE, icu::DateFormatSymbols::ABBREVIATED}) {
            int32_t count = 0;
            const icu::UnicodeString* months = symbols.getMonths(count, context, width);
            for (int32_t index = 0; months && index < count; ++index) {
                icu::UnicodeString name = months[index];
                // "Jan." and "janv." are also written without their dot.
                if (name.endsWith(icu::UnicodeString(u'.'))) name.truncate(name.length() - 1);
                if (!name.isEmpty()) names.push_back(name);
            }
        }
    }
    if (names.empty()) return nullptr;
    // Longest first, so that a full name is not read as its abbreviation.
    std::sort(names.begin(), names.end(), [](const icu::UnicodeString& a, const icu::UnicodeString& b) {
        return a.length() > b.length();
    });
    icu::UnicodeString alternatives;
    for (const auto& name : names) {
        dates->foldedNames.push_back(icu::UnicodeString(name).foldCase());
        if (!alternatives.isEmpty()) alternatives.append(u'|');
        alternatives.append(quoted(name));
    }
    UParseError error;
    dates->monthNames.reset(icu::RegexPattern::compile(alternatives, UREGEX_CASE_INSENSITIVE, error, status));
    if (U_FAILURE(status)) return nullptr;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(dates->locale, status));
    if (U_FAILURE(status)) return nullptr;
    for (const char* skeleton : skeletons) {
        UErrorCode patternStatus = U_ZERO_ERROR;
        icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), patternStatus);
        if (U_SUCCESS(patternStatus) && !pattern.isEmpty()) dates->patterns.push_back(pattern);
    }
    return dates;
}

// Each language is gathered once; a language without month names is remembered as such.
struct KnownLanguages {
    Mutex lock;
    std::map<std::string, std::shared_ptr<const LanguageDates>> dates GUARDED_BY(lock);
};

std::shared_ptr<const LanguageDates> datesOf(const std::string& language) {
    static KnownLanguages known;
    MutexLock guard(known.lock);
    auto found = known.dates.find(language);
    if (found == known.dates.end()) found = known.dates.emplace(language, make(language)).first;
    return found->second;
}

// Letters and digits of scripts written with spaces between words: a date does not begin or end
// inside such a word. Chinese and Japanese run words together, so their letters end nothing.
bool joinsWord(UChar32 c) {
    if (!u_isalnum(c)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    return U_FAILURE(status) || (script != USCRIPT_HAN && script != USCRIPT_HIRAGANA &&
                                 script != USCRIPT_KATAKANA && script != USCRIPT_HANGUL);
}

bool beginsWord(const icu::UnicodeString& text, int32_t at) {
    return at < text.length() && u_isalnum(text.char32At(at)) &&
           (at == 0 || !joinsWord(text.char32At(at - 1)));
}

bool endsWord(const icu::UnicodeString& text, int32_t at) {
    return at == text.length() || !joinsWord(text.char32At(at));
}

} // namespace

std::vector<TextRange> find(std::string_view text, const std::string& language) {
    std::vector<TextRange> found;
    if (language.empty()) return found;
    const auto dates = datesOf(language);
    if (!dates) return found;
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The names match ignoring case: where one matches, the text's folding holds its folding.
    const icu::UnicodeString folded = icu::UnicodeString(units).foldCase();
    if (std::none_of(dates->foldedNames.begin(), dates->foldedNames.end(),
                     [&](const icu::UnicodeString& name) { return folded.indexOf(name) >= 0; }))
        return found;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> months(dates->monthNames->matcher(units, status));
    if (U_FAILURE(status)) return found;
    // The formats are made on the first month name: most texts hold none.
    std::vector<std::unique_ptr<icu::SimpleDateFormat>> formats;
    std::unique_ptr<icu::Calendar> calendar;
    int32_t searchFrom = 0;
    while (months->find(searchFrom, status) && U_SUCCESS(status)) {
        const int32_t nameStart = months->start(status), nameEnd = months->end(status);
        searchFrom = std::max(nameEnd, searchFrom + 1);
        if (formats.empty()) {
            for (const auto& pattern : dates->patterns) {
                UErrorCode formatStatus = U_ZERO_ERROR;
                auto format = std::make_unique<icu::SimpleDateFormat>(pattern, dates->locale, formatStatus);
                if (U_FAILURE(formatStatus)) continue;
                format->setLenient(false);
                formats.push_back(std::move(format));
            }
            calendar.reset(icu::Calendar::createInstance(dates->locale, status));
            if (formats.empty() || U_FAILURE(status)) break;
        }
        const int32_t earliest =
            std::max<int32_t>(found.empty() ? 0 : static_cast<int32_t>(found.back().end()),
                              nameStart - static_cast<int32_t>(reachBefore));
        std::optional<TextRange> best;
        for (int32_t start = earliest; start <= nameStart; ++start) {
            if (!beginsWord(units, start)) continue;
            for (const auto& format : formats) {
                icu::ParsePosition position(start);
                calendar->clear();
                format->parse(units, *calendar, position);
                const int32_t end = position.getIndex();
                if (position.getErrorIndex() >= 0 || end < nameEnd || !endsWord(units, end)) continue;
                const TextRange range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
                if (!best || range.length > best->length) best = range;
            }
        }
        if (best) {
            found.push_back(*best);
            searchFrom = std::max(searchFrom, static_cast<int32_t>(best->end()));
        }
    }
    return found;
}

} // namespace SenseDateFinder

} // namespace velmo
