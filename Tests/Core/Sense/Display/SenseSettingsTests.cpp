/*
 * Checks how the sense settings are read from JSON and written back. Reading is lenient inside an
 * object, where a bad member costs only itself, and strict about the outer value, which must be an
 * object.
 */
#include "Base/JSON.h"
#include "Sense/Display/SenseSettings.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

SenseSettings read(const char* json) {
    auto parsed = JSON::read(json);
    EXPECT_TRUE(parsed.has_value()) << json;
    auto settings = SenseSettings::fromJSON(*parsed);
    // A failed reading is recorded and defaults are returned, since the fatal ASSERT macros work
    // only in functions that return void.
    EXPECT_TRUE(settings.has_value()) << json;
    return settings.value_or(SenseSettings());
}

TEST(SenseSettingsTest, OnlyAnObjectReads) {
    for (const char* json : {"null", "true", "\"on\"", "[]", "3"}) {
        EXPECT_EQ(SenseSettings::fromJSON(*JSON::read(json)), std::nullopt) << json;
    }
    EXPECT_EQ(read("{}"), SenseSettings());
}

TEST(SenseSettingsTest, UnreadableMembersTakeTheirDefaultsAlone) {
    // Both members are true by default, so finding them false shows that an unreadable `enabled`
    // beside them did not reset them.
    SenseSettings expected;
    expected.learn = false;
    expected.showDot = false;
    struct Case {
        const char* json;
        SenseSettings expected;
    };
    // The list compares equal without its repeat and regardless of order. One element that is not
    // a string discards the whole list, not just that element.
    SenseSettings apps;
    apps.alwaysBarApps = {"a", "b"};
    // Each value set here differs from its default, so a member the reader skipped would show up.
    SenseSettings full;
    full.enabled = true;
    full.answerOnly = true;
    full.consent = SenseConsent::denied;
    full.circleLayout = IntentCircleLayout::cascade;
    full.basicBarDoubleClick = false;
    full.intentCircles = false;
    full.basicBar = false;
    const Case cases[] = {
        {R"({"enabled": "yes", "learn": false, "showDot": false})", expected},
        {R"({"enabled": 1, "learn": false, "showDot": false, "future": true})", expected},
        {R"({"consent": "maybe", "circleLayout": "spiral"})", SenseSettings()},
        {R"({"consent": null, "circleLayout": 3, "alwaysBarApps": null})", SenseSettings()},
        {R"({"alwaysBarApps": ["b", "a", "b"]})", apps},
        {R"({"alwaysBarApps": ["a", 1]})", SenseSettings()},
        {R"({"enabled": true, "answerOnly": true, "consent": "denied", "circleLayout": "cascade",
             "basicBar": false, "basicBarDoubleClick": false, "intentCircles": false})",
         full},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.json), c.expected) << c.json;
}

TEST(SenseSettingsTest, WritesAllTenMembersAndReadsBack) {
    // Sorted keys give the text one fixed form, so it can be compared whole.
    EXPECT_EQ(
        JSON::write(SenseSettings().toJSON(), {.sortedKeys = true}),
        R"({"alwaysBarApps":[],"answerOnly":false,"basicBar":true,"basicBarDoubleClick":true,)"
        R"("circleLayout":"orbit","consent":"unknown","enabled":false,"intentCircles":true,"learn":true,)"
        R"("showDot":true})");
    // An unknown member does not stop the reading, but it is not carried into the output.
    SenseSettings changed = read(R"({"alwaysBarApps": ["z", "a"], "consent": "granted", "dropped": 1})");
    const JSONValue written = changed.toJSON();
    EXPECT_EQ(JSON::write(*written.member("alwaysBarApps")), R"(["a","z"])");
    EXPECT_EQ(written.member("dropped"), nullptr);
    EXPECT_EQ(SenseSettings::fromJSON(written), changed);
}

} // namespace

} // namespace velmo
