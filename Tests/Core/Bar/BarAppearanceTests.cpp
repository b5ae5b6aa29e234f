/*
 * Checks how the bar's appearance settings are read from JSON, held as typed fields and written
 * back without losing what could not be understood. Within an object reading is lenient: an
 * unreadable value leaves its field at the default, and the raw JSON is kept for writing. A kept
 * value gives way once its field is changed and returns when the default does. The keys hover and
 * magnify share one field, so they are read and written together. Unknown keys travel along, but
 * equality looks at the settings alone.
 */
#include "Bar/BarAppearance.h"
#include "Base/JSON.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// Failures are reported with the JSON that caused them. If the object yields no appearance, the
// defaults take its place so that the test can go on.
BarAppearance read(const std::string& json) {
    auto parsed = JSON::read(json);
    EXPECT_TRUE(parsed.has_value()) << json;
    auto appearance = BarAppearance::fromJSON(*parsed);
    EXPECT_TRUE(appearance.has_value()) << json;
    return appearance.value_or(BarAppearance());
}

// The value goes through toJSON, so it shows what would be stored rather than what the field
// holds. "(absent)" is not valid JSON, so a missing key cannot be mistaken for a written null.
std::string member(const BarAppearance& appearance, const std::string& key) {
    const JSONValue written = appearance.toJSON();
    const JSONValue* value = written.member(key);
    return value ? JSON::write(*value) : "(absent)";
}

TEST(BarAppearanceTest, OnlyAnObjectReadsAndTheDefaultsWriteAllThirteenKeys) {
    for (const char* json : {"null", "\"glass\"", "[]", "8"}) {
        EXPECT_EQ(BarAppearance::fromJSON(*JSON::read(json)), std::nullopt) << json;
    }
    EXPECT_EQ(read("{}"), BarAppearance());
    // Sorted keys make the text independent of the order in which members are added.
    EXPECT_EQ(JSON::write(BarAppearance().toJSON(), {.sortedKeys = true}),
              R"({"avoidOtherBars":true,"clickRipple":true,"clickShine":false,"colorTiles":false,)"
              R"("gridColumns":8,"hover":"subtle","hoverExpandMore":false,"layout":"row","magnify":true,)"
              R"("motion":"spread","shrinkOnDismiss":true,"startExpanded":false,"theme":"auto"})");
}

TEST(BarAppearanceTest, MagnifyAndHoverDecideTheHoverTogether) {
    using Hover = BarAppearance::Hover;
    struct Case {
        const char* json;
        Hover hover;
    };
    // False for magnify switches the hover off whatever the hover key says. True turns "none" into
    // subtle but leaves another readable hover alone. A magnify that is missing, null or not a
    // boolean leaves the decision to the hover key. Names are case-sensitive, so "Push" falls back
    // to subtle.
    const Case cases[] = {
        {R"({})", Hover::subtle},
        {R"({"magnify": null, "hover": "jelly"})", Hover::jelly},
        {R"({"magnify": "yes", "hover": "none"})", Hover::none},
        {R"({"magnify": true})", Hover::subtle},
        {R"({"magnify": true, "hover": "none"})", Hover::subtle},
        {R"({"magnify": true, "hover": "push"})", Hover::push},
        {R"({"magnify": false})", Hover::none},
        {R"({"magnify": false, "hover": "push"})", Hover::none},
        {R"({"magnify": false, "hover": "none"})", Hover::none},
        {R"({"hover": null})", Hover::subtle},
        {R"({"hover": "Push"})", Hover::subtle},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.json).hover, c.hover) << c.json;

    BarAppearance off = read(R"({"magnify": false})");
    // Magnify is written from the hover, so the two keys cannot contradict each other in the
    // output.
    EXPECT_EQ(member(off, "hover"), "\"none\"");
    EXPECT_EQ(member(off, "magnify"), "false");
}

TEST(BarAppearanceTest, UnreadableValuesAreWrittenBackWhileTheFieldKeepsItsDefault) {
    // A number is not accepted as a boolean, so clickRipple keeps its raw 1. A null counts as
    // missing for a known key, so layout is written as its default and not as null.
    BarAppearance appearance = read(R"({"theme": "Glass", "clickRipple": 1, "gridColumns": "wide",
                                         "magnify": "on", "layout": null})");
    EXPECT_EQ(appearance, BarAppearance());
    EXPECT_EQ(member(appearance, "theme"), "\"Glass\"");
    EXPECT_EQ(member(appearance, "clickRipple"), "1");
    EXPECT_EQ(member(appearance, "gridColumns"), "\"wide\"");
    EXPECT_EQ(member(appearance, "magnify"), "\"on\"");
    EXPECT_EQ(member(appearance, "layout"), "\"row\"");

    // Changed fields must win over the kept values, or a new choice would be lost when written.
    appearance.theme = BarAppearance::Theme::midnight;
    appearance.clickRipple = false;
    appearance.setGridColumns(12);
    appearance.hover = BarAppearance::Hover::none;
    EXPECT_EQ(member(appearance, "theme"), "\"midnight\"");
    EXPECT_EQ(member(appearance, "clickRipple"), "false");
    EXPECT_EQ(member(appearance, "gridColumns"), "12");
    EXPECT_EQ(member(appearance, "magnify"), "false");

    // Back at the defaults, the same record writes the kept values again.
    appearance.theme = BarAppearance::Theme::automatic;
    // Shine is not the default hover, but it implies magnify true, which is the default of that
    // key, so the kept "on" returns. Under none the key had to say false.
    appearance.hover = BarAppearance::Hover::shine;
    EXPECT_EQ(member(appearance, "theme"), "\"Glass\"");
    EXPECT_EQ(member(appearance, "magnify"), "\"on\"");
}

TEST(BarAppearanceTest, GridColumnsAreClampedIntegers) {
    struct Case {
        const char* json;
        std::int64_t columns;
        const char* written;
    };
    // Whole numbers are clamped to 4 ... 16 and the clamped number is written, so the 3 is gone.
    // 10.0 counts as whole. 10.5 and 1e300 are no usable integers: the field takes its default of
    // 8 and the original number is written back.
    const Case cases[] = {
        {R"({"gridColumns": 3})", 4, "4"},       {R"({"gridColumns": 99})", 16, "16"},
        {R"({"gridColumns": 12})", 12, "12"},    {R"({"gridColumns": 10.0})", 10, "10"},
        {R"({"gridColumns": 10.5})", 8, "10.5"}, {R"({"gridColumns": 1e300})", 8, "1e+300"},
        {R"({"gridColumns": -2})", 4, "4"},
    };
    for (const auto& c : cases) {
        BarAppearance appearance = read(c.json);
        EXPECT_EQ(appearance.gridColumns(), c.columns) << c.json;
        EXPECT_EQ(member(appearance, "gridColumns"), c.written) << c.json;
    }
    BarAppearance appearance;
    // The setter keeps the same limits as reading, so the field cannot leave the range by either
    // way.
    appearance.setGridColumns(2);
    EXPECT_EQ(appearance.gridColumns(), 4);
    appearance.setGridColumns(20);
    EXPECT_EQ(appearance.gridColumns(), 16);
}

TEST(BarAppearanceTest, UnknownKeysTravelAndTakeNoPartInEquality) {
    BarAppearance appearance =
        read(R"({"future": {"a": [1, null, {"b": []}]}, "blank": null, "motion": "none"})");
    EXPECT_EQ(appearance.motion, BarAppearance::Motion::none);
    EXPECT_EQ(member(appearance, "future"), R"({"a":[1,null,{"b":[]}]})");
    // Under an unknown key a null is data and is kept, unlike the null for layout above.
    EXPECT_EQ(member(appearance, "blank"), "null");
    BarAppearance plain;
    plain.motion = BarAppearance::Motion::none;
    EXPECT_EQ(appearance, plain);
    // The extra members must survive a full write and read, nested nulls and empty arrays
    // included.
    EXPECT_EQ(read(JSON::write(appearance.toJSON())).extra, appearance.extra);
}

TEST(BarAppearanceTest, RawValuesAndResolvedThemes) {
    using Theme = BarAppearance::Theme;
    // Each listed value must come back from its raw text, which catches a name missing from either
    // direction of the mapping.
    for (Theme theme : BarAppearance::allThemes)
        EXPECT_EQ(barThemeFromRaw(rawValue(theme)), theme);
    for (auto motion : BarAppearance::allMotions)
        EXPECT_EQ(barMotionFromRaw(rawValue(motion)), motion);
    for (auto hover : BarAppearance::allHovers)
        EXPECT_EQ(barHoverFromRaw(rawValue(hover)), hover);
    for (auto layout : BarAppearance::allLayouts)
        EXPECT_EQ(barLayoutFromRaw(rawValue(layout)), layout);
    EXPECT_EQ(rawValue(Theme::automatic), "auto");
    EXPECT_EQ(barThemeFromRaw("Auto"), std::nullopt);
    // Only the automatic theme depends on the flag: true gives midnight and false gives glass. An
    // explicit choice such as chrome passes through unchanged.
    EXPECT_EQ(BarAppearance::resolved(Theme::automatic, true), Theme::midnight);
    EXPECT_EQ(BarAppearance::resolved(Theme::automatic, false), Theme::glass);
    EXPECT_EQ(BarAppearance::resolved(Theme::chrome, true), Theme::chrome);
}

} // namespace

} // namespace velmo
