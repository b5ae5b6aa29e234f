#include "Base/Text.h"
#include "Locale/Localizer.h"
#include "Sense/Display/SenseDisplay.h"
#include "Sense/Facts/SenseStageZero.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Kind = SenseFacts::SensitiveKind;

// 2026-03-10T12:00:00Z, a Tuesday.
const Time::SystemTime tuesdayNoon = Time::SystemTime(std::chrono::seconds(1773144000));

TextRange whole(std::string_view text) {
    return {0, Text::utf16Length(text)};
}

SenseOptions options(std::string locale, std::string zone = "UTC") {
    return {std::move(locale), std::move(zone), tuesdayNoon, nullptr};
}

SenseFacts quantity(std::string_view text, double value, std::string unit) {
    SenseFacts facts;
    facts.quantities.push_back({value, std::move(unit), whole(text)});
    return facts;
}

std::optional<SenseChip> chipOf(const SenseS0& result) {
    if (const auto* chip = std::get_if<SenseChip>(&result)) return *chip;
    return std::nullopt;
}

} // namespace

TEST(SenseStageZeroTest, UnitsConvertImperialAlwaysAndMetricOnlyUnderUSMeasurement) {
    struct Case {
        std::string_view text;
        double value;
        std::string unit;
        std::string locale;
        std::optional<std::string> chip; // the chip's text, none when undecided
    };
    const Case cases[] = {
        {"5 mi", 5, "mi", "de_DE", "≈ 8,05 km"},      {"5 mi", 5, "mi", "en_US", "≈ 8.05 km"},
        {"250 km", 250, "km", "en_US", "≈ 155.3 mi"}, {"250 km", 250, "km", "ko_KR", std::nullopt},
        {"5 km", 5, "km", "en", "≈ 3.11 mi"}, // no region: the likely one, the United States
        {"5 km", 5, "km", "en_GB", std::nullopt},     {"100 °F", 100, "°F", "en_US", "≈ 37.78°C"},
        {"20 ℃", 20, "℃", "en_US", "≈ 68°F"},         {"12000 ft", 12000, "FT", "en_US", "≈ 3,657.6 m"},
        {"2 ml", 2, "ml", "en_US", "≈ 0.07 fl oz"},   {"3 parsecs", 3, "parsecs", "en_US", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result =
            SenseDecider::decide(c.text, quantity(c.text, c.value, c.unit), options(c.locale));
        const auto chip = chipOf(result);
        SCOPED_TRACE(std::string(c.text) + " " + c.locale);
        ASSERT_EQ(chip.has_value(), c.chip.has_value());
        if (!chip) continue;
        EXPECT_EQ(chip->kind, SenseChip::Kind::unit);
        EXPECT_EQ(chip->text, *c.chip);
        EXPECT_EQ(chip->detail, std::string(c.text) + " " + *c.chip);
        EXPECT_EQ(chip->replacement, c.chip->substr(std::string_view("≈ ").size()));
    }
}

TEST(SenseStageZeroTest, ColoursAnswerInTheOtherNotationOnlyWhenTheCodeIsTheWholeSelection) {
    SenseFacts hex;
    hex.colors.push_back({255, 128, 0, true, {2, 7}});
    auto chip = chipOf(SenseDecider::decide("  #ff8000\n", hex, options("en_US")));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text, "rgb(255, 128, 0)");
    EXPECT_EQ(chip->detail, "#ff8000 → rgb(255, 128, 0)");
    EXPECT_EQ(chip->swatch, (std::array<int, 3>{255, 128, 0}));

    SenseFacts rgb;
    rgb.colors.push_back({255, 128, 0, false, whole("rgb(255, 128, 0)")});
    chip = chipOf(SenseDecider::decide("rgb(255, 128, 0)", rgb, options("en_US")));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->copyText, "#FF8000");

    hex.colors.front().range = {0, 7};
    EXPECT_TRUE(std::holds_alternative<SenseUndecided>(
        SenseDecider::decide("#ff8000 orange", hex, options("en_US"))));
}

TEST(SenseStageZeroTest, ArithmeticRoundsHalfEvenAndGroupsOnlyTheLabel) {
    SenseFacts facts;
    facts.math = 1234567.0000005;
    const auto chip = chipOf(SenseDecider::decide(" 1234567 + 0.0000005 ", facts, options("en_US")));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text, "= 1,234,567");
    EXPECT_EQ(chip->detail, "1234567 + 0.0000005 = 1,234,567");
    EXPECT_EQ(chip->replacement, "1234567");
    EXPECT_EQ(SenseNumbers::format(2.5, "en_US", 0, true), "2");
    EXPECT_EQ(SenseNumbers::format(0.125, "de_DE", 2, true), "0,12");
}

TEST(SenseStageZeroTest, SensitiveDataGuardsBeforeAnyAnswer) {
    const std::string text = "4111 1111 1111 1111 sk-abcdefghijklmnop 5555 5555 5555 4444 = 2+2";
    SenseFacts facts;
    facts.math = 4;
    facts.sensitive = {{Kind::card, {0, 19}}, {Kind::apiKey, {20, 19}}, {Kind::card, {40, 19}}};
    const SenseS0 result = SenseDecider::decide(text, facts, options("en_US"));
    const auto* guard = std::get_if<SenseGuardInfo>(&result);
    ASSERT_TRUE(guard);
    EXPECT_EQ(guard->kinds, (std::vector<Kind>{Kind::card, Kind::apiKey}));
    EXPECT_EQ(guard->masked, "•••• •••• •••• 1111 sk-•••••••• •••• •••• •••• 4444 = 2+2");

    // A card split by zero-width characters is found all the same and masked with them.
    const std::string hidden = "card 4111\u200B1111\u2060 1111\uFEFF1111 ok";
    const SenseS0 split =
        SenseDecider::decide(hidden, SenseFacts::analyze(hidden, tuesdayNoon), options("en_US"));
    const auto* splitGuard = std::get_if<SenseGuardInfo>(&split);
    ASSERT_TRUE(splitGuard);
    EXPECT_EQ(splitGuard->kinds, std::vector<Kind>{Kind::card});
    EXPECT_EQ(splitGuard->masked, "card •••• •••• •••• 1111 ok");
}

TEST(SenseStageZeroTest, MaskingMergesNestedFindingsAndLeavesMisfitsAlone) {
    const std::string block =
        "-----BEGIN PRIVATE KEY-----\nsk-ABCDEFGHIJKLMNOPQRSTUVWX\n-----END PRIVATE KEY-----";
    const std::size_t length = Text::utf16Length(block);
    struct Case {
        std::string text;
        std::vector<SenseFacts::Sensitive> sensitive;
        std::string masked;
    };
    const Case cases[] = {
        // A key inside a private-key block: the whole block is masked, nothing of it stays.
        {"a " + block,
         {{Kind::privateKey, {2, length}}, {Kind::apiKey, {30, 27}}},
         "a •••••••• PRIVATE KEY ••••••••"},
        {"900101-1234567!", {{Kind::rrn, {0, 14}}}, "900101-1••••••!"},
        {"카드 ４１１１-1111-1111-1234", {{Kind::card, {3, 19}}}, "카드 •••• •••• •••• 1234"},
        {"card 12", {{Kind::card, {5, 2}}}, "card •••• •••• •••• 12"},
        {"short", {{Kind::apiKey, {3, 9}}}, "short"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SenseGuard::mask(c.text, c.sensitive), c.masked) << c.text;
}

TEST(SenseStageZeroTest, ZonedTimesConvertToTheUsersZoneUnlessTheOffsetIsTheSame) {
    auto zoned = [](std::string_view text, int hour, std::string zone) {
        SenseFacts facts;
        facts.timeZones.push_back({hour, 0, std::move(zone), whole(text)});
        return facts;
    };
    // 09:00 KST for a user in Seoul: nothing to convert, and a short text stays undecided.
    EXPECT_TRUE(std::holds_alternative<SenseUndecided>(
        SenseDecider::decide("9:00 KST", zoned("9:00 KST", 9, "KST"), options("en_US", "Asia/Seoul"))));
    // 09:00 PST is 02:00 the next day in Seoul: the weekday is shown.
    auto chip =
        chipOf(SenseDecider::decide("9:00 PST", zoned("9:00 PST", 9, "PST"), options("en_US", "Asia/Seoul")));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->kind, SenseChip::Kind::timeZone);
    EXPECT_NE(chip->text.find("Wed"), std::string::npos) << chip->text;
    EXPECT_NE(chip->text.find("2:00"), std::string::npos) << chip->text;
    // 09:00 KST is midnight in London the same day: no weekday.
    chip = chipOf(
        SenseDecider::decide("9:00 KST", zoned("9:00 KST", 9, "KST"), options("en_GB", "Europe/London")));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text, "00:00");
    EXPECT_EQ(chip->detail, "9:00 KST → 00:00");
    EXPECT_TRUE(std::holds_alternative<SenseUndecided>(
        SenseDecider::decide("9:00 XYZ", zoned("9:00 XYZ", 9, "XYZ"), options("en_US", "Asia/Seoul"))));
}

TEST(SenseStageZeroTest, LongTextsGetACountInTheInterfaceLanguage) {
    Localizer english(AppLanguage::en, Localizer::resourceBundle(),
                      [] { return std::vector<std::string>{"en"}; });
    Localizer korean(AppLanguage::ko, Localizer::resourceBundle(),
                     [] { return std::vector<std::string>{"ko"}; });
    auto counted = [](std::size_t chars, std::size_t words) {
        SenseFacts facts;
        facts.chars = chars;
        facts.words = words;
        return facts;
    };
    auto with = [](std::string locale, Localizer& localizer) {
        SenseOptions o = options(std::move(locale));
        o.localizer = &localizer;
        return o;
    };
    const std::string text(181, 'a');
    EXPECT_TRUE(std::holds_alternative<SenseUndecided>(
        SenseDecider::decide(text, counted(180, 25), with("en_US", english))));
    auto chip = chipOf(SenseDecider::decide(text, counted(181, 1), with("en_US", english)));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->kind, SenseChip::Kind::count);
    EXPECT_EQ(chip->text, "1 words · 181 characters");
    EXPECT_FALSE(chip->replacement);
    chip = chipOf(SenseDecider::decide(text, counted(10, 26), with("", english)));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text, "26 words · 10 characters");
    // Korean counts the characters without white space and the reading time.
    chip = chipOf(
        SenseDecider::decide("가 나\n" + std::string(2000, 'x'), counted(2004, 3), with("ko_KR", korean)));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text, "2,004자 · 공백 제외 2,002자 · 약 10분 읽기");
}

TEST(SenseDisplayTest, TheInitialLevelFollowsSettingsGestureAndStageZero) {
    SenseSettings on;
    on.enabled = true;
    SenseSettings answerOnly = on;
    answerOnly.answerOnly = true;
    SenseSettings listed = on;
    listed.alwaysBarApps = {"org.gnome.TextEditor"};
    const SenseS0 unit = SenseChip{SenseChip::Kind::unit, "≈ 1 m", "", "1 m", "1 m", std::nullopt};
    const SenseS0 count = SenseChip{SenseChip::Kind::count, "", "", std::nullopt, "", std::nullopt};
    const SenseS0 guard = SenseGuardInfo{{Kind::card}, "••••"};
    const SenseS0 undecided = SenseUndecided{};
    const auto drag = SelectionGesture::drag;
    struct Case {
        const SenseSettings& settings;
        std::optional<SelectionGesture> gesture;
        bool option;
        std::optional<std::string> app;
        const SenseS0& s0;
        SenseLevel level;
    };
    const Case cases[] = {
        {on, drag, false, "x", undecided, SenseLevel::none},
        {on, drag, true, "x", undecided, SenseLevel::full},
        {on, SelectionGesture::selectAll, false, "x", undecided, SenseLevel::full},
        {on, std::nullopt, false, "x", undecided, SenseLevel::full},
        {SenseSettings{}, drag, false, "x", undecided, SenseLevel::full},
        {on, drag, false, "x", guard, SenseLevel::chip},
        {listed, drag, false, "org.gnome.TextEditor", guard, SenseLevel::full},
        {on, drag, false, "x", unit, SenseLevel::full},
        {answerOnly, drag, false, "x", unit, SenseLevel::chip},
        {on, drag, false, "x", count, SenseLevel::none},
        {answerOnly, drag, false, "x", count, SenseLevel::chip},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(SenseDisplayPolicy::initialLevel(c.settings, c.gesture, c.option, c.app, c.s0), c.level)
            << i;
    }
    EXPECT_TRUE(SenseDisplayPolicy::showsDot(on, SenseLevel::none));
    EXPECT_FALSE(SenseDisplayPolicy::showsDot(on, SenseLevel::full));
}

TEST(SenseDisplayTest, ProposalsOnlyLowerTheLevelAndExpandingRaisesIt) {
    SenseDisplay full(SenseLevel::full);
    EXPECT_FALSE(full.propose(SenseLevel::none, true));
    EXPECT_TRUE(full.propose(SenseLevel::chip, false));
    EXPECT_EQ(full.level, SenseLevel::chip);
    SenseDisplay none(SenseLevel::none);
    EXPECT_FALSE(none.propose(SenseLevel::chip, false));
    EXPECT_EQ(none.level, SenseLevel::none);
    EXPECT_TRUE(none.userExpand());
    EXPECT_FALSE(none.userExpand());
}

TEST(SenseDisplayTest, TheBasicBarKeepsWhatTheFieldAllows) {
    EXPECT_EQ(SenseBasicBar::items(false, true, {}),
              (std::vector<std::string>{"builtin.search", "builtin.copy"}));
    EXPECT_EQ(SenseBasicBar::items(true, false, {}),
              (std::vector<std::string>{"builtin.cut", "builtin.search", "builtin.copy"}));
    EXPECT_EQ(SenseBasicBar::items(true, true, {"builtin.search", "builtin.cut"}),
              (std::vector<std::string>{"builtin.copy", "builtin.paste"}));
}

TEST(SenseDisplayTest, TheFinderDotSitsBesideTheBarOrOnItsCorner) {
    EXPECT_EQ(FinderDot::size(40), 34);
    EXPECT_EQ(FinderDot::size(20), 22);
    EXPECT_EQ(FinderDot::size(60), 36);
    const Rect screen{0, 0, 1000, 800};
    // Room on the leading side: before the bar, centred on it.
    Rect dot = FinderDot::frame({100, 660, 200, 40}, false, screen, 6, 2);
    EXPECT_EQ(dot.x, 100 - 6 - 34);
    EXPECT_EQ(dot.y, 680 - 17);
    // Right to left tries after the bar first.
    EXPECT_EQ(FinderDot::frame({100, 660, 200, 40}, true, screen, 6, 2).x, 306);
    // Neither side fits: the leading top corner.
    dot = FinderDot::frame({30, 660, 950, 40}, false, screen, 6, 2);
    EXPECT_DOUBLE_EQ(dot.x, 30 - 0.35 * 34);
    EXPECT_DOUBLE_EQ(dot.y, 660 - 0.4 * 34);
    // The badge is centred on the trailing top corner and kept on screen.
    const Rect badge = FinderDot::badgeFrame({900, 0, 99, 20}, false, screen, 2);
    EXPECT_EQ(badge.x, 1000 - 18 - 2);
    EXPECT_EQ(badge.y, 2);
    // A frame too small for the dot: the left and top bounds win.
    dot = FinderDot::frame({0, 0, 10, 40}, false, {0, 0, 20, 20}, 6, 2);
    EXPECT_EQ(dot.x, 2);
    EXPECT_EQ(dot.y, 2);
}

} // namespace velmo
