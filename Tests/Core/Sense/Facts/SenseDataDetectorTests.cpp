// The detector hands the phone-number matcher only the stretches of a text that can hold a
// number, and skips the stretches too short for one. Neither may change what is found: here the
// detector's phone numbers are read against the matcher run over the whole text, on a generated
// corpus of near misses (every digit count around the shortest numbers, separators, extensions,
// plus signs, neighbours the matcher looks at) in regions with different rules, and on the
// fuzzers' seeds and the sense corpora.

#include "Base/Files.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "Sense/Facts/SenseDataDetector.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmo {
namespace {

namespace pn = i18n::phonenumbers;
using DetectionKind = SenseFacts::Detection::Kind;

const pn::PhoneNumberUtil& libraryUtil() {
    static pn::PhoneNumberUtil* const util = [] {
        pn::PhoneNumberUtil* instance = pn::PhoneNumberUtil::GetInstance();
        instance->SetLogger(new pn::NullLogger());
        return instance;
    }();
    return *util;
}

bool overlaps(const TextRange& range, const std::vector<TextRange>& taken) {
    return std::any_of(taken.begin(), taken.end(), [&](const TextRange& other) {
        return std::max(range.location, other.location) < std::min(range.end(), other.end());
    });
}

// The phone numbers of `text` as the detector promises them, found the plain way: the matcher over
// the whole text (runs of more than seventeen digits blanked, as they hold no number), valid
// numbers first, then bare runs of eight digits or more that are possible numbers, none over a
// link or an earlier number.
std::vector<TextRange> wholeTextPhones(const std::string& text, const std::string& region,
                                       std::vector<TextRange> taken) {
    std::string masked = text;
    for (std::size_t start = 0; start < masked.size();) {
        std::size_t end = start;
        while (end < masked.size() && masked[end] >= '0' && masked[end] <= '9')
            ++end;
        if (end - start > 17) std::fill(masked.begin() + start, masked.begin() + end, 'a');
        start = end == start ? start + 1 : end;
    }
    std::vector<TextRange> phones;
    for (const auto leniency : {pn::PhoneNumberMatcher::VALID, pn::PhoneNumberMatcher::POSSIBLE}) {
        pn::PhoneNumberMatcher matcher(libraryUtil(), masked, region, leniency, 65535);
        while (matcher.HasNext()) {
            pn::PhoneNumberMatch match;
            if (!matcher.Next(&match)) break;
            const std::string& raw = match.raw_string();
            if (leniency == pn::PhoneNumberMatcher::POSSIBLE &&
                (raw.size() < 8 ||
                 !std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; })))
                continue;
            const auto start = static_cast<std::size_t>(match.start());
            const TextRange range{Text::utf16Length(std::string_view(text).substr(0, start)),
                                  Text::utf16Length(raw)};
            if (overlaps(range, taken)) continue;
            taken.push_back(range);
            phones.push_back(range);
        }
    }
    std::sort(phones.begin(), phones.end(),
              [](const TextRange& a, const TextRange& b) { return a.location < b.location; });
    return phones;
}

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

Ranges pairsOf(const std::vector<TextRange>& ranges) {
    Ranges pairs;
    for (const TextRange& range : ranges)
        pairs.emplace_back(range.location, range.length);
    return pairs;
}

// Compares the two readings of one text; returns whether they agree.
bool agrees(const std::string& text, const std::string& region) {
    const std::vector<SenseFacts::Detection> found = SenseDataDetector::detect(text, region, std::nullopt);
    std::vector<TextRange> links;
    std::vector<TextRange> phones;
    for (const SenseFacts::Detection& detection : found) {
        if (detection.kind == DetectionKind::url || detection.kind == DetectionKind::email)
            links.push_back(detection.range);
        if (detection.kind == DetectionKind::phone) phones.push_back(detection.range);
    }
    const Ranges expected = pairsOf(wholeTextPhones(text, region, links));
    EXPECT_EQ(pairsOf(phones), expected) << "region " << region << ": \"" << text << "\"";
    return pairsOf(phones) == expected;
}

// Regions whose numbers differ in length and in how they are dialled: a national prefix, none, a
// prefix that is rewritten into digits of the number, a calling code shared by several regions, a
// region whose four-digit numbers need a star before them.
const std::array<const char*, 12> regions = {"KR", "US", "DE", "GB", "IL", "AG",
                                             "SM", "CX", "IT", "AT", "NU", "BR"};

// Digits of several scripts, so stretches are counted by digit, not by byte.
std::string digitsOf(std::mt19937& random, std::size_t count) {
    static const std::array<char32_t, 4> zeros = {U'0', U'\uFF10', U'\u0660', U'\u0966'};
    const char32_t zero = random() % 8 == 0 ? zeros[random() % zeros.size()] : U'0';
    std::string digits;
    for (std::size_t i = 0; i < count; ++i)
        digits += Text::fromCodePoint(zero + static_cast<char32_t>(random() % 10));
    return digits;
}

// A piece that is, or nearly is, a phone number: groups of digits whose total runs across the
// shortest lengths, with what may lead, join and follow them.
std::string numberLike(std::mt19937& random) {
    static const std::array<const char*, 12> leads = {"",     "",  "",  "+",    "＋",  "00",
                                                      "001 ", "0", "(", "+82 ", "+1 ", "+49 "};
    static const std::array<const char*, 16> joins = {" ",  "-", ".",   "/", " - ", "",   ") ", "~",
                                                      "　", "x", " x ", "‐", "－",  "--", ". ", ""};
    static const std::array<const char*, 14> tails = {"",        "",   "",        " ext. 12", " x 123",
                                                      ";ext=45", " #", " ext 7",  ",,12",     " anexo 3",
                                                      " доб 4",  "#",  " - 503#", ":00"};
    std::string piece = leads[random() % leads.size()];
    const std::size_t total = 1 + random() % 13;
    for (std::size_t left = total; left > 0;) {
        const std::size_t group = std::min<std::size_t>(left, 1 + random() % 5);
        piece += digitsOf(random, group);
        left -= group;
        if (left > 0) piece += joins[random() % joins.size()];
    }
    return piece + tails[random() % tails.size()];
}

// What stands around numbers in text: words and signs the matcher looks at beside a candidate,
// characters that end a stretch, dates and links.
std::string filler(std::mt19937& random) {
    static const std::array<const char*, 24> words = {" ",
                                                      " call ",
                                                      "tel ",
                                                      " Tel.: ",
                                                      "abc",
                                                      " is ",
                                                      " on ",
                                                      "$",
                                                      "%",
                                                      "€",
                                                      " 번호 ",
                                                      "電話",
                                                      "\n",
                                                      " *",
                                                      ", ",
                                                      "; ",
                                                      " (",
                                                      ") ",
                                                      "3pm",
                                                      "am ",
                                                      "2024-05-17 08",
                                                      " 3/10/2011 ",
                                                      "https://ex.com/1234567 ",
                                                      "x"};
    return words[random() % words.size()];
}

TEST(SenseDataDetector, FindsThePhoneNumbersTheMatcherFindsInTheWholeText) {
    std::mt19937 random(20261218);
    std::size_t disagreements = 0;
    for (int round = 0; round < 200 && disagreements < 5; ++round) {
        std::string text = random() % 2 ? filler(random) : "";
        const std::size_t pieces = 1 + random() % 4;
        for (std::size_t i = 0; i < pieces; ++i)
            text += numberLike(random) + filler(random);
        for (const char* region : regions)
            disagreements += agrees(text, region) ? 0 : 1;
    }

    // Every count of bare and grouped digits around the shortest numbers, next to each neighbour.
    for (std::size_t count = 1; count <= 19; ++count) {
        const std::string digits(count, '7');
        const std::string split = digits.substr(0, count / 2) + "-" + digits.substr(count / 2);
        for (const std::string& text :
             {digits, "+" + digits, "+" + split, split, "*" + digits, split + " ext. 12", "a" + split,
              "번호" + split + "번", "(" + split.substr(0, 1) + ") " + split})
            for (const char* region : regions)
                agrees(text, region);
    }
}

// The library's example numbers of every region and kind, four-digit ones among them, written the
// ways people write them and one character short: a skip bound above a region's shortest number
// loses some of them.
TEST(SenseDataDetector, FindsEveryRegionsExampleNumbers) {
    const pn::PhoneNumberUtil& util = libraryUtil();
    std::set<std::string> supported;
    util.GetSupportedRegions(&supported);
    ASSERT_GT(supported.size(), 200u);
    std::size_t found = 0;
    for (const std::string& region : supported) {
        std::set<pn::PhoneNumberUtil::PhoneNumberType> types;
        util.GetSupportedTypesForRegion(region, &types);
        for (const pn::PhoneNumberUtil::PhoneNumberType type : types) {
            pn::PhoneNumber example;
            if (!util.GetExampleNumberForType(region, type, &example)) continue;
            for (const auto format : {pn::PhoneNumberUtil::NATIONAL, pn::PhoneNumberUtil::INTERNATIONAL}) {
                std::string written;
                util.Format(example, format, &written);
                found += SenseDataDetector::detect("tel " + written, region, std::nullopt).size();
                agrees("tel " + written + " ", region);
                if (static_cast<unsigned char>(written.back()) < 0x80)
                    agrees(written.substr(0, written.size() - 1), region);
            }
        }
    }
    EXPECT_GT(found, 1000u);
}

TEST(SenseDataDetector, FindsThePhoneNumbersTheMatcherFindsInTheSeedsAndCorpora) {
    const char* data = std::getenv("VELMO_TEST_DATA");
    ASSERT_TRUE(data);
    const std::filesystem::path root = std::filesystem::path(data);
    std::vector<std::string> texts;
    const std::filesystem::path seeds = root.parent_path().parent_path() / "Fuzz" / "seeds";
    for (const char* fuzzer : {"SenseFactsFuzzer", "SenseClassifierFuzzer", "TextDetectorFuzzer"}) {
        const auto files = Files::contents(seeds / fuzzer);
        ASSERT_TRUE(files) << fuzzer;
        for (const std::filesystem::path& file : *files)
            if (auto text = Files::readAll(file))
                texts.push_back(Text::isValidUTF8(*text) ? *text : Text::repairUTF8(*text));
    }
    for (const char* corpus : {"corpus.json", "classifier-corpus.json"}) {
        auto text = Files::readAll(root / "Sense" / corpus);
        ASSERT_TRUE(text) << corpus;
        auto entries = JSON::read(*text);
        ASSERT_TRUE(entries && entries->arrayPayload()) << corpus;
        for (const JSONValue& entry : *entries->arrayPayload()) {
            const JSONValue* sample = entry.member("text") ? entry.member("text") : &entry;
            if (sample->stringPayload()) texts.push_back(*sample->stringPayload());
        }
    }
    ASSERT_GT(texts.size(), 40u);
    for (const std::string& text : texts)
        for (const char* region : regions)
            agrees(text, region);
}

} // namespace
} // namespace velmo
