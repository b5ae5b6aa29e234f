#include "Sense/Facts/SenseFactExtractors.h"

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "Sense/Facts/Luhn.h"
#include "Sense/Facts/SensePatterns.h"

#include <algorithm>
#include <map>
#include <unicode/uchar.h>
#include <utility>

namespace velmo {

namespace SenseFactExtractors {

namespace {

std::vector<RegexMatch> matchesOf(const SensePattern& pattern, std::u16string_view units) {
    return pattern.matches(units);
}

const std::string& group(const RegexMatch& match, std::size_t index) {
    static const std::string empty;
    return index < match.texts.size() && match.texts[index] ? *match.texts[index] : empty;
}

bool took(const RegexMatch& match, std::size_t index) {
    return index < match.texts.size() && match.texts[index].has_value();
}

// A digit as "\d" reads one: of any script.
bool isDigit(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// Where an amount before its currency word or a quantity may begin: at a digit, a comma or a minus
// sign that no digit or comma stands before, as the look-behind of each says.
bool beginsNumberRun(char32_t before, char32_t c) {
    return (c == ',' || c == '-' || isDigit(c)) && before != ',' && !isDigit(before);
}

// Every number pattern starts only where a run of digits and commas starts: a start inside the run
// could only find what a start at the run's beginning finds, and trying each would cost the square
// of the run's length. Where the run may begin with commas or with digits a number must not start
// at, the match takes them in before group 1, and the entry's range starts at group 1. A number
// before a unit or a currency word never gives back its digits or commas, since neither can begin
// the word: trying each shorter number would only cost a pass over the run per start. The searches
// try them only at the starts of runs (`beginsNumberRun`).
const SensePattern amountSymbolFirstPattern(R"(([₩$€£¥￥])\s?(\d[\d,]*(?:\.\d+)?))", true);
const SensePattern amountWordAfterPattern(
    R"((?<![\d,]),*+(\d[\d,]*+(?:\.\d++)?)\s?(원|엔|円|元|위안|달러|유로|파운드|KRW|USD|EUR|GBP|JPY|CNY|RMB|BRL|SAR|AED|TWD|HKD|dollars?|euros?)(?![A-Za-z]))",
    true,
    {{"원",  "엔",  "円",  "元",  "위안", "달러", "유로", "파운드", "krw", "usd",   "eur",
      "gbp", "jpy", "cny", "rmb", "brl",  "sar",  "aed",  "twd",    "hkd", "dollar"},
     true,
     beginsNumberRun});
const SensePattern quantityPattern(
    R"((?:(?<![\w.,])|(?<![\d,])\d*+,++)(-?\d[\d,]*+(?:\.\d++)?)\s?(km/h|kph|mph|miles?|mi|mg|kg|km|mm|cm|ml|lbs?|oz|gal|feet|foot|ft|inch(?:es)?|in|yards?|yd|°C|°F|℃|℉|g|m|l)(?![A-Za-z°]))",
    true, {{}, false, beginsNumberRun});
// Where the zone's name begins at the latest: after two digits of the hour and a colon with two
// of the minutes (a digit may take two units), a space, "a.m." and a space; one more for "CEST",
// which is needed as "est".
constexpr std::size_t zoneReach = 4 + 1 + 4 + 1 + 4 + 1 + 1;

// The hour starts where no digit stands before it. Said after its first digit ("not two digits
// here"), the pattern begins with a digit, and the search tries it only at the first digit of a run.
const SensePattern zonedTimePattern(
    R"((\d(?<!\d\d)\d?)(?::(\d{2}))?\s?(a\.?m\.?|p\.?m\.?)?\s?(PST|PDT|EST|EDT|CST|CDT|MST|MDT|UTC|GMT|KST|JST|CEST|CET|BST|IST)(?![A-Za-z]))",
    true,
    {{"pst", "pdt", "est", "edt", "cst", "cdt", "mst", "mdt", "utc", "gmt", "kst", "jst", "cet", "bst",
      "ist"},
     true,
     SensePatterns::beginsDigitRun,
     zoneReach});
const SensePattern hexColorPattern(R"((?<![\w#])#([0-9a-f]{8}|[0-9a-f]{6}|[0-9a-f]{3})(?![0-9a-z]))", true);
const SensePattern rgbColorPattern(R"(rgb\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*\))", true);
const SensePattern upsNumberPattern(R"((?<![A-Z0-9])1Z[0-9A-Z]{16}(?![A-Z0-9]))", true, {{"1z"}, true});

// From group 1 to the end of the match.
TextRange fromGroupOne(const RegexMatch& match) {
    const TextRange whole = match.range();
    if (match.ranges.size() < 2 || !match.ranges[1]) return whole;
    return {match.ranges[1]->location, whole.end() - match.ranges[1]->location};
}

const std::vector<std::pair<std::string, std::vector<SensePattern>>> datePhrasePatterns = [] {
    std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"ko",
         {R"((다음|이번|지난)\s?주\s?[월화수목금토일]요일)", "모레|내일|어제|오늘|글피",
          "[월화수목금토일]요일"}},
        {"ja", {"(来週|今週|先週)の?[月火水木金土日]曜日", "明後日|明日|昨日|今日|明々後日"}},
        {"zh", {"(下|这|本|上)(周|週|星期)[一二三四五六日天]", "后天|後天|明天|昨天|今天"}},
        {"ar",
         {R"((يوم\s)?(الأحد|الاثنين|الإثنين|الثلاثاء|الأربعاء|الخميس|الجمعة|السبت))",
          "بعد غد|غدًا|غدا|أمس|اليوم", R"([٠-٩]{1,2}\s?(?:/|-)\s?[٠-٩]{1,2}(?:\s?(?:/|-)\s?[٠-٩]{2,4})?)"}},
        {"de",
         {R"((?:nächsten?|kommenden?|diesen)\s(?:Montag|Dienstag|Mittwoch|Donnerstag|Freitag|Samstag|Sonntag))",
          R"(Ende\s(?:des\s)?(?:Monats|Woche|Jahres))", "übermorgen|morgen|gestern|heute"}},
        {"fr",
         {R"((?:lundi|mardi|mercredi|jeudi|vendredi|samedi|dimanche)\s(?:prochain|dernier))",
          "après-demain|demain|hier|aujourd’hui|aujourd'hui", R"(fin\sdu\smois)"}},
        {"es",
         {R"(el\s(?:lunes|martes|miércoles|jueves|viernes|sábado|domingo)\sque\sviene)",
          R"(pasado\smañana|mañana|ayer|hoy)", R"(finales?\sde\smes|fin\sde\smes)"}},
        {"it",
         {R"((?:lunedì|martedì|mercoledì|giovedì|venerdì|sabato|domenica)\s(?:prossimo|scorso))",
          "dopodomani|domani|ieri|oggi", R"(fine\smese)"}},
        {"pt",
         {R"((?:segunda|terça|quarta|quinta|sexta)(?:-feira)?\sque\svem|(?:sábado|domingo)\sque\svem)",
          R"(depois\sde\samanhã|amanhã|ontem|hoje)", R"(fim\sdo\smês)"}},
        {"en",
         {R"((?:next|this|last)\s(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday))",
          R"(day\safter\stomorrow|tomorrow|yesterday|tonight)", R"(end\sof\s(?:the\s)?(?:month|week|year))"}},
    };
    std::vector<std::pair<std::string, std::vector<SensePattern>>> built;
    for (auto& [code, patterns] : rows) {
        std::vector<SensePattern> list;
        for (const std::string& pattern : patterns)
            list.emplace_back(pattern, true);
        built.emplace_back(code, std::move(list));
    }
    return built;
}();

// A number as the amount and quantity patterns take it: grouping commas and blanks dropped, then
// read whole in the C locale. Digits of other scripts do not read.
std::optional<double> readNumber(std::string_view text) {
    std::string plain;
    for (char c : text)
        if (c != ',' && c != ' ') plain += c;
    return Numbers::parseDecimalDouble(plain);
}

std::optional<int> readInt(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::optional<std::int64_t> value = Numbers::parseDecimalInt64(text);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

const std::map<std::string, std::string, std::less<>>& currencySymbols() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"₩", "KRW"}, {"$", "USD"}, {"€", "EUR"}, {"£", "GBP"}, {"¥", "JPY"}, {"￥", "JPY"},
    };
    return table;
}

const std::map<std::string, std::string, std::less<>>& currencyWords() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"원", "KRW"},     {"krw", "KRW"},    {"usd", "USD"},  {"달러", "USD"},  {"dollars", "USD"},
        {"dollar", "USD"}, {"eur", "EUR"},    {"euro", "EUR"}, {"euros", "EUR"}, {"유로", "EUR"},
        {"gbp", "GBP"},    {"파운드", "GBP"}, {"jpy", "JPY"},  {"엔", "JPY"},    {"円", "JPY"},
        {"cny", "CNY"},    {"위안", "CNY"},   {"元", "CNY"},   {"rmb", "CNY"},   {"brl", "BRL"},
        {"sar", "SAR"},    {"aed", "AED"},    {"twd", "TWD"},  {"hkd", "HKD"},
    };
    return table;
}

} // namespace

std::vector<SenseFacts::Amount> amounts(std::u16string_view units) {
    std::vector<SenseFacts::Amount> found;
    for (const RegexMatch& match : matchesOf(amountSymbolFirstPattern, units)) {
        auto code = currencySymbols().find(group(match, 1));
        std::optional<double> value = readNumber(group(match, 2));
        if (code != currencySymbols().end() && value) found.push_back({*value, code->second, match.range()});
    }
    for (const RegexMatch& match : matchesOf(amountWordAfterPattern, units)) {
        auto code = currencyWords().find(Text::lowercased(group(match, 2)));
        std::optional<double> value = readNumber(group(match, 1));
        if (code != currencyWords().end() && value)
            found.push_back({*value, code->second, fromGroupOne(match)});
    }
    return found;
}

std::vector<SenseFacts::Quantity> quantities(std::u16string_view units) {
    std::vector<SenseFacts::Quantity> found;
    for (const RegexMatch& match : matchesOf(quantityPattern, units)) {
        if (std::optional<double> value = readNumber(group(match, 1)))
            found.push_back({*value, group(match, 2), fromGroupOne(match)});
    }
    return found;
}

std::vector<SenseFacts::ZonedTime> timeZones(std::u16string_view units) {
    std::vector<SenseFacts::ZonedTime> found;
    for (const RegexMatch& match : matchesOf(zonedTimePattern, units)) {
        std::optional<int> hour = readInt(group(match, 1));
        if (!hour) continue;
        const int minute = took(match, 2) ? readInt(group(match, 2)).value_or(0) : 0;
        if (took(match, 3)) {
            const std::string marker = Text::replacingAll(Text::asciiLowercased(group(match, 3)), ".", "");
            if (*hour < 1 || *hour > 12) continue;
            if (marker == "pm" && *hour != 12) *hour += 12;
            if (marker == "am" && *hour == 12) *hour = 0;
        }
        if (*hour < 0 || *hour > 23 || minute < 0 || minute > 59) continue;
        found.push_back({*hour, minute, Text::asciiUppercased(group(match, 4)), match.range()});
    }
    return found;
}

std::vector<SenseFacts::ColorCode> colors(std::u16string_view units) {
    std::vector<SenseFacts::ColorCode> found;
    for (const RegexMatch& match : matchesOf(hexColorPattern, units)) {
        std::string digits = group(match, 1);
        if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
        std::optional<std::int64_t> value = Numbers::parseHexInt64(digits.substr(0, 6));
        if (!value) continue;
        found.push_back({static_cast<int>((*value >> 16) & 0xFF), static_cast<int>((*value >> 8) & 0xFF),
                         static_cast<int>(*value & 0xFF), true, match.range()});
    }
    for (const RegexMatch& match : matchesOf(rgbColorPattern, units)) {
        std::optional<int> red = readInt(group(match, 1));
        std::optional<int> green = readInt(group(match, 2));
        std::optional<int> blue = readInt(group(match, 3));
        if (!red || !green || !blue || *red > 255 || *green > 255 || *blue > 255) continue;
        found.push_back({*red, *green, *blue, false, match.range()});
    }
    return found;
}

std::vector<SenseFacts::Tracking> tracking(std::string_view trimmed) {
    std::vector<SenseFacts::Tracking> found;
    for (const RegexMatch& match : matchesOf(upsNumberPattern, Text::toUTF16(trimmed)))
        found.push_back({"UPS", match.text()});
    if (!found.empty() || trimmed.empty()) return found;

    std::size_t count = 0;
    bool allNumbers = true;
    Text::forEachGrapheme(trimmed, [&](std::string_view character) {
        const std::u32string scalars = Text::codePoints(character);
        if (scalars.empty() || !Text::hasNumericType(scalars.front())) allNumbers = false;
        ++count;
    });
    if (!allNumbers || Luhn::isValid(trimmed)) return found;
    std::string carrier;
    if (count == 10 || count == 12)
        carrier = "CJ";
    else if (count == 15)
        carrier = "FedEx";
    else if (count == 20 || count == 22)
        carrier = "USPS";
    if (!carrier.empty()) found.push_back({carrier, std::string(trimmed)});
    return found;
}

std::vector<std::string> datePhrases(std::u16string_view units, const std::optional<std::string>& language) {
    if (!language) return {};
    const std::string base = language->substr(0, language->find('-'));
    auto patterns = std::find_if(datePhrasePatterns.begin(), datePhrasePatterns.end(),
                                 [&](const auto& row) { return row.first == base; });
    if (patterns == datePhrasePatterns.end()) return {};
    std::vector<std::string> phrases;
    for (const SensePattern& pattern : patterns->second) {
        for (const RegexMatch& match : matchesOf(pattern, units)) {
            const std::string& phrase = match.text();
            const bool known = std::any_of(phrases.begin(), phrases.end(), [&](const std::string& collected) {
                return collected.find(phrase) != std::string::npos;
            });
            if (!known) phrases.push_back(phrase);
        }
    }
    return phrases;
}

} // namespace SenseFactExtractors

} // namespace velmo
