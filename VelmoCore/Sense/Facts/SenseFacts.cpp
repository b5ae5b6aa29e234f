/*
 * Turns a text into a filled SenseFacts and maps its enums to and from their raw names. `analyze`
 * works on two versions of the text: the whole one gives the counts and the sensitive findings,
 * and its beginning of at most `maxAnalyzed` characters gives the rest. The counts come first
 * because the shape is judged from them, and the language comes before the detector and the date
 * phrases because both take it. The helpers keep no state between calls.
 */
#include "Sense/Facts/SenseFacts.h"

#include "Base/JSON.h"
#include "Base/RawNames.h"
#include "Base/Text.h"
#include "Sense/Facts/LanguageRecognizer.h"
#include "Sense/Facts/MathExpression.h"
#include "Sense/Facts/SenseDataDetector.h"
#include "Sense/Facts/SenseFactExtractors.h"
#include "Sense/Facts/SensePatterns.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>

namespace velmo {

namespace {

// The whitespace after the mark is required: "1. milk" and "12) eggs" match, "3.5 kg" does not.
const SensePattern numberedLine(R"(^\d+[.)]\s)");

constexpr RawNameTable<SenseFacts::LooksLike, 5> looksLikeNames = {{
    {SenseFacts::LooksLike::word, "word"},
    {SenseFacts::LooksLike::sentence, "sentence"},
    {SenseFacts::LooksLike::list, "list"},
    {SenseFacts::LooksLike::code, "code"},
    {SenseFacts::LooksLike::json, "json"},
}};

constexpr RawNameTable<SenseFacts::SensitiveKind, 4> sensitiveKindNames = {{
    {SenseFacts::SensitiveKind::card, "card"},
    {SenseFacts::SensitiveKind::apiKey, "apiKey"},
    {SenseFacts::SensitiveKind::privateKey, "privateKey"},
    {SenseFacts::SensitiveKind::rrn, "rrn"},
}};

constexpr RawNameTable<SenseFacts::Detection::Kind, 5> detectionKindNames = {{
    {SenseFacts::Detection::Kind::date, "date"},
    {SenseFacts::Detection::Kind::url, "url"},
    {SenseFacts::Detection::Kind::email, "email"},
    {SenseFacts::Detection::Kind::phone, "phone"},
    {SenseFacts::Detection::Kind::address, "address"},
}};

// Words as the word segmentation finds them: segments that are not spaces or punctuation.
std::size_t wordCount(const std::u16string& units) {
    if (units.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the count independent of the user's language settings.
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    // A failure of ICU shows only as a count of 0.
    if (U_FAILURE(status) || !words) return 0;
    words->setText(icu::UnicodeString(false, units.data(), static_cast<int32_t>(units.size())));
    std::size_t count = 0;
    words->first();
    while (words->next() != icu::BreakIterator::DONE) {
        // The status describes the segment that ends at the boundary just reached. "Hi, you"
        // splits into "Hi", ",", " " and "you", of which two count. Numbers have a status of their
        // own and count as words.
        if (words->getRuleStatus() != UBRK_WORD_NONE) ++count;
    }
    return count;
}

bool isLineBreak(char16_t unit) {
    return unit == u'\n' || unit == u'\v' || unit == u'\f' || unit == u'\r' || unit == u'\u0085' ||
           unit == u'\u2028' || unit == u'\u2029';
}

// Pieces between line breaks, empty ones kept; "\r\n" is one break.
std::size_t lineCount(const std::u16string& units) {
    // Empty text has no lines, while a text that ends in a break has an empty last one: "a\n"
    // gives 2.
    if (units.empty()) return 0;
    std::size_t lines = 1;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (!isLineBreak(units[i])) continue;
        if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') ++i;
        ++lines;
    }
    return lines;
}

// Unlike `lineCount`, this drops empty pieces, so blank lines vanish and "\r\n" needs no special
// case.
std::vector<std::string> linePieces(std::string_view text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char32_t c : Text::codePoints(text)) {
        // The range test must come before the cast, which keeps only the low 16 bits: U+1000A
        // would otherwise read as "\n".
        if (c < 0x10000 && isLineBreak(static_cast<char16_t>(c))) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += Text::fromCodePoint(c);
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

// The text must not be empty, since `front` and `back` need a character; `shapeOf` returns before
// calling this for empty text. The test of the outer characters spares most texts a parse.
bool isJSON(const std::string& trimmed) {
    const bool braces = trimmed.front() == '{' && trimmed.back() == '}';
    const bool brackets = trimmed.front() == '[' && trimmed.back() == ']';
    if (!braces && !brackets) return false;
    auto value = JSON::read(trimmed);
    return value && (value->objectPayload() || value->arrayPayload());
}

// Shapes are tested in a fixed order because later tests ask which earlier ones held. `lines` and
// `words` count the whole untrimmed text, while `trimmed` comes from its analysed beginning, so
// the two can disagree.
std::vector<SenseFacts::LooksLike> shapeOf(const std::string& trimmed, std::size_t lines, std::size_t words) {
    using LooksLike = SenseFacts::LooksLike;
    std::vector<LooksLike> shapes;
    if (trimmed.empty()) return shapes;
    auto holds = [&](LooksLike shape) {
        return std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
    };

    if (isJSON(trimmed)) shapes.push_back(LooksLike::json);

    static constexpr std::array<std::string_view, 18> codeTokens = {
        "{",    "}",    ";",       "=>",      "->", "func ",    "def ", "function ", "const ",
        "let ", "var ", "import ", "return ", "</", "#include", "==",   "&&",        "||"};
    // Counts which tokens occur, not how often: "a; b; c;" scores 1, while "if (a == b) { return
    // c; }" scores 5 and is code.
    const auto tokens = std::count_if(codeTokens.begin(), codeTokens.end(), [&](std::string_view token) {
        return trimmed.find(token) != std::string::npos;
    });
    if (tokens >= 3 && !holds(LooksLike::json)) shapes.push_back(LooksLike::code);

    // A list takes two lines: a text of one line is not cut into pieces to learn so.
    const std::vector<std::string> pieces = lines > 1 ? linePieces(trimmed) : std::vector<std::string>{};
    // One unmarked line is enough to make the text no list. The size test is still needed after
    // `lines > 1`: "- a\n" has two lines but leaves one piece.
    const bool list =
        pieces.size() >= 2 && std::all_of(pieces.begin(), pieces.end(), [](const std::string& line) {
            const std::string piece = Text::trimmed(line, Text::Whitespace::blanksAndTabs);
            if (piece.starts_with("-") || piece.starts_with("*") || piece.starts_with("•")) return true;
            return numberedLine && numberedLine->firstMatch(piece).has_value();
        });
    if (list) shapes.push_back(LooksLike::list);

    bool hasWhitespace = false;
    for (char32_t c : Text::codePoints(trimmed))
        hasWhitespace = hasWhitespace || Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines);
    // Either condition will do: "well-known" segments into two words but has no whitespace, and
    // "hello !" has whitespace but one word.
    if (lines == 1 && (!hasWhitespace || words <= 1) && Text::graphemeCount(trimmed) <= 40)
        shapes.push_back(LooksLike::word);

    // Text that is not empty gets at least one shape, with sentence as the fallback.
    if (shapes.empty()) {
        shapes.push_back(LooksLike::sentence);
    } else if (!holds(LooksLike::code) && !holds(LooksLike::json) && !holds(LooksLike::word)) {
        // Only a list gets this far, and it may be a sentence too: "- milk\n- eggs" has two words
        // and no end mark and stays a list, while "- buy milk\n- buy eggs" has four words and gets
        // both shapes.
        static constexpr std::array<std::string_view, 7> enders = {".", "!", "?", "。", "！", "？", "…"};
        const bool ends = std::any_of(enders.begin(), enders.end(),
                                      [&](std::string_view ender) { return trimmed.ends_with(ender); });
        if (words > 3 || ends) shapes.push_back(LooksLike::sentence);
    }
    return shapes;
}

} // namespace

std::string_view rawValue(SenseFacts::LooksLike shape) {
    return RawNames::nameOf(looksLikeNames, shape);
}
std::optional<SenseFacts::LooksLike> looksLikeFromRaw(std::string_view raw) {
    return RawNames::valueOf(looksLikeNames, raw);
}
std::string_view rawValue(SenseFacts::SensitiveKind kind) {
    return RawNames::nameOf(sensitiveKindNames, kind);
}
std::optional<SenseFacts::SensitiveKind> sensitiveKindFromRaw(std::string_view raw) {
    return RawNames::valueOf(sensitiveKindNames, raw);
}
std::string_view rawValue(SenseFacts::Detection::Kind kind) {
    return RawNames::nameOf(detectionKindNames, kind);
}
std::optional<SenseFacts::Detection::Kind> detectionKindFromRaw(std::string_view raw) {
    return RawNames::valueOf(detectionKindNames, raw);
}

SenseFacts SenseFacts::analyze(std::string_view text, Time::SystemTime now) {
    return analyze(text, now, Services{});
}

SenseFacts SenseFacts::analyze(std::string_view input, Time::SystemTime /*now*/, const Services& services) {
    SenseFacts facts;
    // Everything below reads this copy, so after a repair the ranges count units of the repaired
    // text, not of the input.
    const std::string whole = Text::isValidUTF8(input) ? std::string(input) : Text::repairUTF8(input);
    const std::u16string wholeUnits = Text::toUTF16(whole);

    facts.chars = Text::graphemeCount(whole);
    // Exactly 2000 characters are still analysed whole; 2001 are cut.
    facts.truncated = facts.chars > maxAnalyzed;
    const std::string analysed = facts.truncated ? Text::graphemePrefix(whole, maxAnalyzed) : whole;
    // Used for the shape, tracking and arithmetic, which report no ranges. Whatever reports ranges
    // must read the untrimmed text, or its offsets would shift by the leading whitespace.
    const std::string trimmed = Text::trimmed(analysed, Text::Whitespace::whiteSpaceAndNewlines);
    facts.words = wordCount(wholeUnits);
    facts.lines = lineCount(wholeUnits);

    // Two characters or more: the first ends before the text does (without counting them all).
    if (Text::graphemePrefix(trimmed, 1).size() < trimmed.size()) {
        const LanguageRecognizer& recognizer =
            services.recognizer ? *services.recognizer : LanguageRecognizer::shared();
        // Without a result the language stays absent and the confidence 0.
        if (auto language = recognizer.dominantLanguage(Text::graphemePrefix(analysed, maxRecognized))) {
            facts.language = language->code;
            facts.languageConfidence = language->probability;
        }
    }
    facts.looksLike = shapeOf(trimmed, facts.lines, facts.words);
    // The whole text, not only its analysed beginning: a card or key past the cut must be masked too.
    facts.sensitive = SensitiveData::find(whole);

    // Must be the units of `analysed`, the text the detector reads, because the detected ranges
    // are cut out of it below. A text that was not cut reuses the first conversion.
    const std::u16string units = facts.truncated ? Text::toUTF16(analysed) : wholeUnits;
    const std::string region = services.region ? *services.region : SenseDataDetector::currentRegion();
    facts.detections = SenseDataDetector::detect(analysed, region, facts.language);
    for (const Detection& detection : facts.detections) {
        // Dates are kept as written in the text and the other kinds only counted; their ranges
        // remain in `detections`.
        switch (detection.kind) {
        case Detection::Kind::date:
            facts.dates.push_back(Text::fromUTF16(
                std::u16string_view(units).substr(detection.range.location, detection.range.length)));
            break;
        case Detection::Kind::url:
            ++facts.urls;
            break;
        case Detection::Kind::email:
            ++facts.emails;
            break;
        case Detection::Kind::phone:
            ++facts.phones;
            break;
        case Detection::Kind::address:
            ++facts.addresses;
            break;
        }
    }
    facts.datePhrases = SenseFactExtractors::datePhrases(units, facts.language);
    facts.amounts = SenseFactExtractors::amounts(units);
    facts.quantities = SenseFactExtractors::quantities(units);
    facts.timeZones = SenseFactExtractors::timeZones(units);
    facts.colors = SenseFactExtractors::colors(units);
    facts.tracking = SenseFactExtractors::tracking(trimmed);
    facts.math = MathExpression::evaluate(trimmed);
    return facts;
}

// Runs over the whole text it is given, without the cut at `maxAnalyzed`, and recognises no
// language itself: the caller names it.
std::vector<std::string> SenseFacts::findDatePhrases(std::string_view text,
                                                     const std::optional<std::string>& language) {
    return SenseFactExtractors::datePhrases(Text::toUTF16(text), language);
}

} // namespace velmo
