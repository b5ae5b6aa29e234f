/*
 * Checks the three ways settings records are combined: replaying an edit onto another record,
 * splitting off what stays on the device, and merging a cloud record with a local one. Records are
 * given as file text and turned into settings by read(), and written() gives back one member as
 * text for comparison. Going through text matters because a record also keeps raw values it could
 * not decode, and each operation has its own rule for them. The later tests compare whole records
 * to show that nothing outside the tested member changes.
 */
#include "Base/JSON.h"
#include "Settings/SettingsMerge.h"
#include "Support/SettingsTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using SettingsTesting::read;
using SettingsTesting::written;

// One member of applyEdit(from, to, onto), each record given by its file text.
TEST(SettingsMergeTest, ApplyEditTakesOnlyWhatTheEditChanged) {
    // The edit is the difference between from and to, and onto is the record that receives it.
    // Only the member named by key is compared, so one edit can be listed twice with different
    // keys.
    struct Case {
        const char* from;
        const char* to;
        const char* onto;
        const char* key;
        const char* result;
    };
    // Traced for a set: from has c, to has a, onto has b and c. The edit removed c and added a, so
    // the result is a and b. A list is not merged this way: once its order was edited, the list in
    // to replaces that of onto, and the x added elsewhere is lost. Extension options follow the
    // set rule per option, but dropping a whole extension also drops the y that onto had added to
    // it.
    const Case cases[] = {
        // Booleans: the edit's change wins, a change made elsewhere stays.
        {"{}", R"({"enabled": false})", R"({"showLabels": true})", "enabled", "false"},
        {"{}", R"({"enabled": false})", R"({"showLabels": true})", "showLabels", "true"},
        {R"({"enabled": false})", "{}", R"({"enabled": false})", "enabled", "true"},
        {"{}", "{}", R"({"focusPaste": false})", "focusPaste", "false"},
        // Enumerations: an edit forgets the kept raw value, even one back to the default.
        {R"({"searchEngine": "naver"})", "{}", R"({"searchEngine": "bing"})", "searchEngine", R"("google")"},
        {"{}", "{}", R"({"searchEngine": "bing"})", "searchEngine", R"("bing")"},
        {"{}", R"({"snippetInstall": "off"})", R"({"snippetInstall": 3})", "snippetInstall", R"("off")"},
        // Sets merge entry by entry.
        {R"({"disabledActionIDs": ["c"]})", R"({"disabledActionIDs": ["a"]})",
         R"({"disabledActionIDs": ["b", "c"]})", "disabledActionIDs", R"(["a","b"])"},
        {R"({"excludedApps": ["c"]})", "{}", R"({"excludedApps": ["b"]})", "excludedApps", R"(["b"])"},
        // Lists are replaced whole.
        {R"({"actionOrder": ["a", "b"]})", R"({"actionOrder": ["b", "a"]})",
         R"({"actionOrder": ["x", "a", "b"]})", "actionOrder", R"(["b","a"])"},
        {R"({"actionOrder": ["a"]})", R"({"actionOrder": ["a"]})", R"({"actionOrder": ["x"]})", "actionOrder",
         R"(["x"])"},
        // Sense is replaced whole, including fields changed elsewhere.
        {"{}", R"({"sense": {"enabled": true}})", R"({"sense": {"learn": false}})", "sense",
         R"({"alwaysBarApps":[],"answerOnly":false,"basicBar":true,"basicBarDoubleClick":true,"circleLayout":"orbit",)"
         R"("consent":"unknown","enabled":true,"intentCircles":true,"learn":true,"showDot":true})"},
        {"{}", R"({"sense": {"enabled": false}})", R"({"sense": "kept"})", "sense", R"("kept")"},
        // Extension options merge option by option.
        {R"({"extensionOptions": {"E": {"x": "1", "y": "1"}}})",
         R"({"extensionOptions": {"E": {"x": "2", "y": "1"}}})",
         R"({"extensionOptions": {"E": {"x": "1", "y": "3"}}})", "extensionOptions",
         R"({"E":{"x":"2","y":"3"}})"},
        {R"({"extensionOptions": {"E": {"x": "1", "y": "1"}}})", R"({"extensionOptions": {"E": {"y": "1"}}})",
         R"({"extensionOptions": {"E": {"x": "1", "y": "3"}}})", "extensionOptions", R"({"E":{"y":"3"}})"},
        {R"({"extensionOptions": {"E": {"x": "1"}}})", "{}",
         R"({"extensionOptions": {"E": {"x": "1", "y": "3"}}})", "extensionOptions", "{}"},
        {R"({"extensionOptions": {"E": {"x": "1"}}})", R"({"extensionOptions": {"E": {}}})",
         R"({"extensionOptions": {"E": {"x": "1"}}})", "extensionOptions", R"({"E":{}})"},
        {"{}", R"({"extensionOptions": {"N": {"k": true}}})", R"({"extensionOptions": {"E": {"x": "1"}}})",
         "extensionOptions", R"({"E":{"x":"1"},"N":{"k":true}})"},
        {R"({"extensionOptions": {"E": {"k": "1"}}})", R"({"extensionOptions": {"E": {"k": true}}})",
         R"({"extensionOptions": {"E": {"k": "1"}}})", "extensionOptions", R"({"E":{"k":true}})"},
        // Store installs: added, replaced and removed per identifier.
        {R"({"storeInstalls": {"gone": {"shortcode": "g", "fileID": "g", "installedAt": "2025-01-01T00:00:00Z"}}})",
         R"({"storeInstalls": {"new": {"shortcode": "n", "fileID": "n", "installedAt": "2025-01-02T00:00:00Z"}}})",
         R"({"storeInstalls": {"gone": {"shortcode": "g", "fileID": "g", "installedAt": "2025-01-01T00:00:00Z"},
                               "other": {"shortcode": "o", "fileID": "o", "installedAt": "2025-01-03T00:00:00Z"}}})",
         "storeInstalls",
         R"({"new":{"fileID":"n","installedAt":"2025-01-02T00:00:00Z","shortcode":"n"},)"
         R"("other":{"fileID":"o","installedAt":"2025-01-03T00:00:00Z","shortcode":"o"}})"},
        // Kept raw values come from onto.
        {R"({"future": 1})", R"({"future": 2})", R"({"future": 3})", "future", "3"},
    };
    for (const auto& c : cases) {
        // What counts as a change is decided on decoded values: "sense" with enabled false equals
        // the default, so from and to are the same there and the raw "kept" of onto survives.
        const VelmoSettings result = SettingsMerge::applyEdit(read(c.from), read(c.to), read(c.onto));
        EXPECT_EQ(written(result, c.key), c.result) << c.from << " -> " << c.to << " onto " << c.onto;
    }
}

TEST(SettingsMergeTest, ApplyEditOfNoChangeReturnsOntoAsItIs) {
    // Nearly every member here has a wrong type or an unknown name, so the record consists mostly
    // of kept raw values, the part an edit could lose most easily.
    const VelmoSettings onto =
        read(R"({"enabled": "yes", "actionOrder": ["q"], "appearance": {"theme": "x", "z": 1},
                                       "extensionOptions": {"E": {"j": [1]}}, "storeInstalls": {"s": 1}})");
    // Differs from onto in showLabels and sense, yet serves as both ends of the edit. Neither
    // value may reach the result, because only differences between the two ends count.
    const VelmoSettings same = read(R"({"showLabels": true, "sense": {"enabled": true}})");
    EXPECT_EQ(SettingsMerge::applyEdit(same, same, onto), onto);
    // Compares the written form as well, so the kept raw values have to come out in the file
    // exactly as before.
    EXPECT_EQ(SettingsMerge::applyEdit(same, same, onto).toJSON(), onto.toJSON());
}

TEST(SettingsMergeTest, ApplyEditOfTheAppearanceForgetsTheEditedFieldsKeptValues) {
    // The hover, magnify and gridColumns values here cannot be decoded and are kept raw. The edits
    // below touch hover and the columns but not the theme or the unknown member, which must
    // therefore come through unchanged.
    const VelmoSettings onto =
        read(R"({"appearance": {"hover": 1, "magnify": "on", "theme": "X", "gridColumns": "g",
                                                       "colorTiles": true, "future": [1]}})");
    VelmoSettings from;
    VelmoSettings to;
    to.appearance.hover = BarAppearance::Hover::none;
    // Out of range on purpose: the value is raised to the minimum, so 2 is seen as 4 below.
    to.appearance.setGridColumns(2);
    const VelmoSettings result = SettingsMerge::applyEdit(from, to, onto);
    EXPECT_EQ(result.appearance.hover, BarAppearance::Hover::none);
    EXPECT_EQ(result.appearance.gridColumns(), 4);
    // Set only in onto and the same at both ends of the edit, so it survives although other fields
    // of the same appearance are replaced.
    EXPECT_TRUE(result.appearance.colorTiles);
    // The written text shows which raw values were forgotten: hover 1 and gridColumns "g" are
    // gone, theme "X" and future remain. The raw magnify "on" is gone as well, although only hover
    // was edited; it is written as false with hover none and as true with hover subtle.
    EXPECT_EQ(
        written(result, "appearance"),
        R"({"avoidOtherBars":true,"clickRipple":true,"clickShine":false,"colorTiles":true,"future":[1],)"
        R"("gridColumns":4,"hover":"none","hoverExpandMore":false,"layout":"row","magnify":false,)"
        R"("motion":"spread","shrinkOnDismiss":true,"startExpanded":false,"theme":"X"})");

    // An edit back to the default writes the default, not the kept value.
    VelmoSettings back = to;
    // The edit now runs from none to subtle and is applied to the untouched onto, whose raw hover
    // is still 1.
    back.appearance.hover = BarAppearance::Hover::subtle;
    const VelmoSettings again = SettingsMerge::applyEdit(to, back, onto);
    EXPECT_EQ(written(again, "appearance").find("\"hover\":\"subtle\"") != std::string::npos, true);
    EXPECT_EQ(written(again, "appearance").find("\"magnify\":true") != std::string::npos, true);

    // The upper limit: 20 is lowered to 16 before it reaches the result.
    VelmoSettings wide;
    wide.appearance.setGridColumns(20);
    EXPECT_EQ(SettingsMerge::applyEdit(from, wide, onto).appearance.gridColumns(), 16);
}

TEST(SettingsMergeTest, SplitKeepsUnknownExtensionsAndWholeKeptEntriesOnTheDevice) {
    // Three shapes of extension entry: one with a readable and a raw option, one more of that kind
    // under another name, and one whose whole entry is not an object.
    const VelmoSettings settings = read(R"({"enabled": false, "future": 1, "extensionOptions": {
        "known": {"a": "1", "raw": [1]}, "local": {"b": true, "raw": [2]}, "whole": "bad"}})");
    struct Case {
        std::set<std::string> known;
        const char* upload;
        const char* localOnly;
    };
    // An extension goes to the upload only if its name is in known, and then its raw options go
    // with it. The entry "whole" stays on the device even when it is named, since it has no
    // readable options at all. With an empty set everything stays local and the upload has an
    // empty object.
    const Case cases[] = {
        {{"known"}, R"({"known":{"a":"1","raw":[1]}})", R"({"local":{"b":true,"raw":[2]},"whole":"bad"})"},
        {{"known", "local", "whole"},
         R"({"known":{"a":"1","raw":[1]},"local":{"b":true,"raw":[2]}})",
         R"({"whole":"bad"})"},
        {{}, "{}", R"({"known":{"a":"1","raw":[1]},"local":{"b":true,"raw":[2]},"whole":"bad"})"},
    };
    for (const auto& c : cases) {
        const auto split = SettingsMerge::splitLocalOnly(settings, c.known);
        EXPECT_EQ(written(split.upload, "extensionOptions"), c.upload);
        EXPECT_EQ(written(split.localOnly, "extensionOptions"), c.localOnly);
        // Everything other than extension options travels with the upload, including ordinary
        // settings and unknown members.
        EXPECT_FALSE(split.upload.enabled);
        EXPECT_EQ(written(split.upload, "future"), "1");
        // Starts from the defaults and takes over only the three option fields. Equality then
        // proves that the local part carries nothing else, such as enabled false or the unknown
        // member future.
        VelmoSettings expectedLocal;
        expectedLocal.extensionOptions = split.localOnly.extensionOptions;
        expectedLocal.preservedOptionValues = split.localOnly.preservedOptionValues;
        expectedLocal.preservedOptionExtensions = split.localOnly.preservedOptionExtensions;
        EXPECT_EQ(split.localOnly, expectedLocal);
    }
}

TEST(SettingsMergeTest, MergeLetsTheFirstRecordWinAndTheSecondOnlyAdd) {
    // The cloud record is the first argument of merge and has priority; the local record can only
    // fill gaps.
    struct Case {
        const char* cloud;
        const char* local;
        const char* key;
        const char* result;
    };
    // A plain setting missing from the cloud text counts as its default and still wins, so a local
    // showLabels true is dropped. Lists keep the cloud order and append what is new: a, b with c,
    // a, d gives a, b, c, d. A raw cloud option beats a readable local one, but for store installs
    // a readable local entry replaces a raw cloud one. Raw values such as snippetInstall 1 are
    // taken from the local record only where the cloud has none.
    const Case cases[] = {
        {R"({"enabled": false})", R"({"enabled": true, "showLabels": true})", "showLabels", "false"},
        {R"({"actionOrder": ["a", "b"]})", R"({"actionOrder": ["c", "a", "d"]})", "actionOrder",
         R"(["a","b","c","d"])"},
        {R"({"disabledActionIDs": ["a"]})", R"({"disabledActionIDs": ["b"]})", "disabledActionIDs",
         R"(["a","b"])"},
        {R"({"excludedApps": ["a"]})", R"({"excludedApps": ["a", "c"]})", "excludedApps", R"(["a","c"])"},
        {R"({"extensionOptions": {"E": {"x": "cloud"}}})",
         R"({"extensionOptions": {"E": {"x": "local", "y": "l"}}})", "extensionOptions",
         R"({"E":{"x":"cloud","y":"l"}})"},
        {R"({"extensionOptions": {"E": {"x": [0]}}})",
         R"({"extensionOptions": {"E": {"x": "local", "y": "l"}}})", "extensionOptions",
         R"({"E":{"x":[0],"y":"l"}})"},
        {R"({"extensionOptions": {"E": "whole"}})", R"({"extensionOptions": {"E": {"x": "local"}}})",
         "extensionOptions", R"({"E":"whole"})"},
        {R"({"extensionOptions": {"E": {"x": "c"}}})",
         R"({"extensionOptions": {"E": {"x": [1], "y": [2]}, "F": "f"}})", "extensionOptions",
         R"({"E":{"x":"c","y":[2]},"F":"f"})"},
        {R"({"extensionOptions": {"E": {"x": "c"}}})", R"({"extensionOptions": {"E": "whole"}})",
         "extensionOptions", R"({"E":{"x":"c"}})"},
        {R"({"storeInstalls": {"s": 1}})",
         R"({"storeInstalls": {"s": {"shortcode": "l", "fileID": "l", "installedAt": "2025-01-01T00:00:00Z"}, "t": 2}})",
         "storeInstalls",
         R"({"s":{"fileID":"l","installedAt":"2025-01-01T00:00:00Z","shortcode":"l"},"t":2})"},
        {R"({"storeInstalls": {"s": {"shortcode": "c", "fileID": "c", "installedAt": "2025-01-01T00:00:00Z"}}})",
         R"({"storeInstalls": {"s": {"shortcode": "l", "fileID": "l", "installedAt": "2025-01-01T00:00:00Z"}, "t": 2}})",
         "storeInstalls",
         R"({"s":{"fileID":"c","installedAt":"2025-01-01T00:00:00Z","shortcode":"c"},"t":2})"},
        {R"({"future": 1})", R"({"future": 2, "past": 3})", "past", "3"},
        {R"({"future": 1})", R"({"future": 2, "past": 3})", "future", "1"},
        {R"({"searchEngine": "bing"})", R"({"searchEngine": "yahoo", "snippetInstall": 1})", "snippetInstall",
         "1"},
        {R"({"searchEngine": "bing"})", R"({"searchEngine": "yahoo"})", "searchEngine", R"("bing")"},
    };
    for (const auto& c : cases) {
        // Compared as text, so kept raw values and the order of list entries are checked too.
        EXPECT_EQ(written(SettingsMerge::merge(read(c.cloud), read(c.local)), c.key), c.result)
            << c.cloud << " + " << c.local;
    }
}

TEST(SettingsMergeTest, MergeWithItselfOrTheDefaultChangesNothing) {
    // Mixes readable values with kept raw ones on several levels, among them an unknown member
    // whose value is null, which must not be taken for a missing one.
    const VelmoSettings rich = read(R"({"enabled": "yes", "actionOrder": ["a", "b"], "extensionOptions": {
        "E": {"x": "1", "j": [1]}, "W": 2}, "storeInstalls": {"s": 1}, "future": null, "appearance": {"q": 1}})");
    // Merging a record with itself must not append the list entries a second time.
    EXPECT_EQ(SettingsMerge::merge(rich, rich), rich);
    // The default record stands second, where it may only add, so it has nothing to contribute.
    EXPECT_EQ(SettingsMerge::merge(rich, VelmoSettings()), rich);
    EXPECT_EQ(SettingsMerge::merge(rich, VelmoSettings()).toJSON(), rich.toJSON());
}

} // namespace

} // namespace velmo
