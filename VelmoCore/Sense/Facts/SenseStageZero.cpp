#include "Sense/Facts/SenseStageZero.h"

#include "Base/Text.h"
#include "Locale/Localizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/ulocdata.h>
#include <unicode/unistr.h>
#include <unordered_map>

namespace velmo {

namespace {

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string plainDecimal(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc()) return "0";
    return std::string(buffer, result.ptr);
}

std::string languageOf(const std::string& locale) {
    icu::Locale parsed(locale.c_str());
    const char* language = parsed.getLanguage();
    return language && *language ? std::string(language) : std::string("en");
}

// --- Units ----------------------------------------------------------------------------------

struct Conversion {
    std::string_view target;
    double (*convert)(double);
};

const std::unordered_map<std::string, std::string>& unitAliases() {
    static const std::unordered_map<std::string, std::string> table = {
        {"km", "km"},     {"m", "m"},      {"cm", "cm"},   {"mm", "mm"},    {"mi", "mi"},   {"mile", "mi"},
        {"miles", "mi"},  {"ft", "ft"},    {"feet", "ft"}, {"foot", "ft"},  {"in", "in"},   {"inch", "in"},
        {"inches", "in"}, {"yd", "yd"},    {"yard", "yd"}, {"yards", "yd"}, {"kg", "kg"},   {"g", "g"},
        {"mg", "mg"},     {"lb", "lb"},    {"lbs", "lb"},  {"oz", "oz"},    {"°c", "°C"},   {"℃", "°C"},
        {"°f", "°F"},     {"℉", "°F"},     {"l", "L"},     {"ml", "mL"},    {"gal", "gal"}, {"mph", "mph"},
        {"km/h", "km/h"}, {"kph", "km/h"},
    };
    return table;
}

const std::unordered_map<std::string, Conversion>& conversions() {
    static const std::unordered_map<std::string, Conversion> table = {
        {"mi", {"km", [](double x) { return x * 1.609344; }}},
        {"ft", {"m", [](double x) { return x * 0.3048; }}},
        {"yd", {"m", [](double x) { return x * 0.9144; }}},
        {"in", {"cm", [](double x) { return x * 2.54; }}},
        {"km", {"mi", [](double x) { return x / 1.609344; }}},
        {"m", {"ft", [](double x) { return x / 0.3048; }}},
        {"cm", {"in", [](double x) { return x / 2.54; }}},
        {"mm", {"in", [](double x) { return x / 25.4; }}},
        {"lb", {"kg", [](double x) { return x * 0.45359237; }}},
        {"oz", {"g", [](double x) { return x * 28.349523125; }}},
        {"kg", {"lb", [](double x) { return x / 0.45359237; }}},
        {"g", {"oz", [](double x) { return x / 28.349523125; }}},
        {"mg", {"oz", [](double x) { return x / 28349.523125; }}},
        {"°F", {"°C", [](double x) { return (x - 32) * 5 / 9; }}},
        {"°C", {"°F", [](double x) { return x * 9 / 5 + 32; }}},
        {"gal", {"L", [](double x) { return x * 3.785411784; }}},
        {"L", {"gal", [](double x) { return x / 3.785411784; }}},
        {"mL", {"fl oz", [](double x) { return x / 29.5735295625; }}},
        {"mph", {"km/h", [](double x) { return x * 1.609344; }}},
        {"km/h", {"mph", [](double x) { return x / 1.609344; }}},
    };
    return table;
}

bool isImperial(std::string_view unit) {
    static constexpr std::array<std::string_view, 9> imperial = {"mi", "ft", "in",  "yd", "lb",
                                                                 "oz", "°F", "gal", "mph"};
    return std::find(imperial.begin(), imperial.end(), unit) != imperial.end();
}

const std::unordered_map<std::string, int>& zoneOffsets() {
    static const std::unordered_map<std::string, int> table = {
        {"PST", -480}, {"PDT", -420}, {"MST", -420}, {"MDT", -360}, {"CST", -360}, {"CDT", -300},
        {"EST", -300}, {"EDT", -240}, {"UTC", 0},    {"GMT", 0},    {"BST", 60},   {"CET", 60},
        {"CEST", 120}, {"IST", 330},  {"KST", 540},  {"JST", 540},
    };
    return table;
}

// --- Tries ----------------------------------------------------------------------------------

struct Selection {
    std::string trimmed;
    TextRange range; // UTF-16 units of the untrimmed text
    bool covers(const TextRange& other) const { return other == range; }
};

Selection trimmedSelection(std::string_view text) {
    Selection selection;
    selection.trimmed = Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines);
    const auto found = text.find(selection.trimmed);
    const std::size_t start = found == std::string_view::npos ? 0 : found;
    selection.range = {Text::utf16Length(text.substr(0, start)), Text::utf16Length(selection.trimmed)};
    return selection;
}

SenseChip mathChip(double value, const Selection& selection, const std::string& locale) {
    const std::string grouped = SenseNumbers::format(value, locale, 6, true);
    const std::string plain = SenseNumbers::format(value, locale, 6, false);
    return {SenseChip::Kind::math, "= " + grouped, selection.trimmed + " = " + grouped, plain, plain,
            std::nullopt};
}

std::string hexByte(int value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const int clamped = std::clamp(value, 0, 255);
    return {digits[clamped >> 4], digits[clamped & 15]};
}

SenseChip colorChip(const SenseFacts::ColorCode& color, const Selection& selection) {
    const std::string answer = color.isHex
                                   ? "rgb(" + std::to_string(color.red) + ", " + std::to_string(color.green) +
                                         ", " + std::to_string(color.blue) + ")"
                                   : "#" + hexByte(color.red) + hexByte(color.green) + hexByte(color.blue);
    return {SenseChip::Kind::color,
            answer,
            selection.trimmed + " → " + answer,
            answer,
            answer,
            std::array<int, 3>{color.red, color.green, color.blue}};
}

std::optional<SenseChip> unitChip(const SenseFacts::Quantity& quantity, const Selection& selection,
                                  const std::string& locale) {
    const auto alias = unitAliases().find(Text::lowercased(quantity.unit));
    if (alias == unitAliases().end()) return std::nullopt;
    const std::string& unit = alias->second;
    if (!isImperial(unit) && !SenseNumbers::usesUSMeasurement(locale)) return std::nullopt;
    const auto conversion = conversions().find(unit);
    if (conversion == conversions().end()) return std::nullopt;
    const double result = conversion->second.convert(quantity.value);
    const std::string_view target = conversion->second.target;
    std::string answer = SenseNumbers::format(result, locale, std::fabs(result) < 100 ? 2 : 1, true);
    answer += target.starts_with("°") ? std::string(target) : " " + std::string(target);
    return SenseChip{SenseChip::Kind::unit, "≈ " + answer, selection.trimmed + " ≈ " + answer, answer, answer,
                     std::nullopt};
}

std::optional<SenseChip> zoneChip(const SenseFacts::ZonedTime& time, const Selection& selection,
                                  const SenseOptions& options) {
    const auto offset = zoneOffsets().find(time.abbreviation);
    if (offset == zoneOffsets().end()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(options.locale.c_str());
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    icu::GregorianCalendar utcCalendar(utc->clone(), locale, status);
    if (U_FAILURE(status)) return std::nullopt;
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(options.now.time_since_epoch());
    utcCalendar.setTime(static_cast<UDate>(millis.count()), status);
    utcCalendar.set(UCAL_HOUR_OF_DAY, time.hour);
    utcCalendar.set(UCAL_MINUTE, time.minute);
    utcCalendar.set(UCAL_SECOND, 0);
    utcCalendar.set(UCAL_MILLISECOND, 0);
    utcCalendar.setLenient(false);
    const UDate date = utcCalendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    const int dayOfDate = utcCalendar.get(UCAL_DAY_OF_MONTH, status);
    const UDate moment = date - static_cast<double>(offset->second) * 60 * 1000;

    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(options.timeZone.c_str()));
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    zone->getOffset(moment, false, raw, dst, status);
    if (U_FAILURE(status)) return std::nullopt;
    if ((raw + dst) / 60000 == offset->second) return std::nullopt;

    icu::GregorianCalendar localCalendar(zone->clone(), locale, status);
    localCalendar.setTime(moment, status);
    const int dayOfMoment = localCalendar.get(UCAL_DAY_OF_MONTH, status);
    if (U_FAILURE(status)) return std::nullopt;

    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString pattern =
        generator->getBestPattern(dayOfDate == dayOfMoment ? u"jm" : u"Ejm", status);
    icu::SimpleDateFormat formatter(pattern, locale, status);
    if (U_FAILURE(status)) return std::nullopt;
    formatter.setTimeZone(*zone);
    icu::UnicodeString formatted;
    formatter.format(moment, formatted);
    const std::string answer = toUTF8(formatted);
    return SenseChip{
        SenseChip::Kind::timeZone, answer, selection.trimmed + " → " + answer, answer, answer, std::nullopt};
}

std::size_t visibleCharacters(std::string_view text) {
    std::size_t count = 0;
    Text::forEachGrapheme(text, [&](std::string_view grapheme) {
        const std::u32string points = Text::codePoints(grapheme);
        if (!points.empty() && !Text::isWhitespace(points.front(), Text::Whitespace::whiteSpaceAndNewlines))
            ++count;
    });
    return count;
}

SenseChip countChip(std::string_view text, const SenseFacts& facts, const SenseOptions& options) {
    Localizer& localizer = options.localizer ? *options.localizer : Localizer::shared();
    const std::string locale = localizer.locale();
    auto count = [&](double value) { return SenseNumbers::format(value, locale, 0, true); };
    const std::string language = options.languageCode();
    std::string filled;
    if (language == "ko") {
        filled = localizer.format(
            "sense.count.ko",
            {count(static_cast<double>(facts.chars)), count(static_cast<double>(visibleCharacters(text))),
             SenseNumbers::format(static_cast<double>(facts.chars) / 200, locale, 1, true)});
    } else if (language == "ja" || language == "zh") {
        filled = localizer.format("sense.count.cjk", {count(static_cast<double>(facts.chars)),
                                                      count(static_cast<double>(visibleCharacters(text)))});
    } else {
        filled = localizer.format("sense.count.words", {count(static_cast<double>(facts.words)),
                                                        count(static_cast<double>(facts.chars))});
    }
    return {SenseChip::Kind::count, filled, filled, std::nullopt, filled, std::nullopt};
}

std::string maskOf(SenseFacts::SensitiveKind kind, std::string_view covered) {
    switch (kind) {
    case SenseFacts::SensitiveKind::card: {
        std::u32string digits;
        for (char32_t c : Text::codePoints(covered))
            if (Text::hasNumericType(c)) digits.push_back(c);
        std::string last;
        for (std::size_t i = digits.size() > 4 ? digits.size() - 4 : 0; i < digits.size(); ++i)
            last += Text::fromCodePoint(digits[i]);
        return "•••• •••• •••• " + last;
    }
    case SenseFacts::SensitiveKind::apiKey:
        return Text::graphemePrefix(covered, 3) + "••••••••";
    case SenseFacts::SensitiveKind::privateKey:
        return "•••••••• PRIVATE KEY ••••••••";
    case SenseFacts::SensitiveKind::rrn:
        return Text::graphemePrefix(covered, 8) + "••••••";
    }
    return {};
}

} // namespace

std::string SenseOptions::languageCode() const {
    return languageOf(locale);
}

std::string_view rawValue(SenseChip::Kind kind) {
    switch (kind) {
    case SenseChip::Kind::math:
        return "math";
    case SenseChip::Kind::color:
        return "color";
    case SenseChip::Kind::unit:
        return "unit";
    case SenseChip::Kind::timeZone:
        return "timeZone";
    case SenseChip::Kind::count:
        return "count";
    }
    return "math";
}

std::string SenseNumbers::format(double value, const std::string& locale, int maxFraction, bool grouping) {
    if (!std::isfinite(value)) return plainDecimal(value);
    // Making a formatter costs far more than formatting: each thread keeps the ones it made.
    thread_local std::map<std::tuple<std::string, int, bool>, icu::number::LocalizedNumberFormatter>
        formatters;
    auto found = formatters.find({locale, maxFraction, grouping});
    if (found == formatters.end()) {
        if (formatters.size() >= 64) formatters.clear();
        found = formatters
                    .emplace(std::tuple{locale, maxFraction, grouping},
                             icu::number::NumberFormatter::withLocale(icu::Locale(locale.c_str()))
                                 .roundingMode(UNUM_ROUND_HALFEVEN)
                                 .precision(icu::number::Precision::maxFraction(maxFraction))
                                 .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF))
                    .first;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = found->second.formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) return plainDecimal(value);
    return toUTF8(text);
}

bool SenseNumbers::usesUSMeasurement(const std::string& locale) {
    icu::Locale full(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    if (!*full.getCountry()) {
        full.addLikelySubtags(status);
        if (U_FAILURE(status)) return false;
    }
    status = U_ZERO_ERROR;
    const UMeasurementSystem system = ulocdata_getMeasurementSystem(full.getName(), &status);
    return U_SUCCESS(status) && system == UMS_US;
}

std::string SenseGuard::mask(std::string_view text, const std::vector<SenseFacts::Sensitive>& sensitive) {
    const std::u16string units = Text::toUTF16(text);
    std::vector<SenseFacts::Sensitive> fitting;
    for (const auto& item : sensitive)
        if (item.range.length <= units.size() && item.range.location <= units.size() - item.range.length)
            fitting.push_back(item);
    std::stable_sort(fitting.begin(), fitting.end(),
                     [](const auto& a, const auto& b) { return a.range.location < b.range.location; });
    // Runs of overlapping findings; each run is masked as its longest finding.
    struct Run {
        TextRange range;
        SenseFacts::SensitiveKind kind;
        std::size_t longest;
    };
    std::vector<Run> runs;
    for (const auto& item : fitting) {
        if (!runs.empty() && item.range.location < runs.back().range.end()) {
            Run& run = runs.back();
            if (item.range.length > run.longest) {
                run.longest = item.range.length;
                run.kind = item.kind;
            }
            run.range.length = std::max(run.range.end(), item.range.end()) - run.range.location;
        } else {
            runs.push_back({item.range, item.kind, item.range.length});
        }
    }
    std::u16string out;
    std::size_t at = 0;
    for (const auto& run : runs) {
        out.append(units, at, run.range.location - at);
        out += Text::toUTF16(maskOf(run.kind, Text::fromUTF16(std::u16string_view(units).substr(
                                                  run.range.location, run.range.length))));
        at = run.range.end();
    }
    out.append(units, at, std::u16string::npos);
    return Text::fromUTF16(out);
}

SenseS0 SenseDecider::decide(std::string_view text, const SenseFacts& facts, const SenseOptions& options) {
    if (!facts.sensitive.empty()) {
        SenseGuardInfo info;
        for (const auto& item : facts.sensitive)
            if (std::find(info.kinds.begin(), info.kinds.end(), item.kind) == info.kinds.end())
                info.kinds.push_back(item.kind);
        info.masked = SenseGuard::mask(text, facts.sensitive);
        return info;
    }
    const Selection selection = trimmedSelection(text);
    if (facts.math) return mathChip(*facts.math, selection, options.locale);
    if (facts.colors.size() == 1 && selection.covers(facts.colors.front().range))
        return colorChip(facts.colors.front(), selection);
    if (facts.quantities.size() == 1 && selection.covers(facts.quantities.front().range))
        if (auto chip = unitChip(facts.quantities.front(), selection, options.locale)) return *chip;
    if (facts.timeZones.size() == 1 && selection.covers(facts.timeZones.front().range))
        if (auto chip = zoneChip(facts.timeZones.front(), selection, options)) return *chip;
    if (facts.chars > longChars || facts.words > longWords) return countChip(text, facts, options);
    return SenseUndecided{};
}

} // namespace velmo
