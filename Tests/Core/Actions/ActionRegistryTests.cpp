#include "Actions/ActionRegistry.h"
#include "Selection/SelectionContext.h"
#include "Settings/VelmoSettings.h"

#include <gtest/gtest.h>
#include <set>

namespace velmo {

namespace {

ActionItem plain(std::string id) {
    return ActionItem(std::move(id), "title", std::nullopt, {}, ActionKind::builtin(BuiltinKind::copy));
}

std::vector<std::string> ids(const std::vector<ActionItem>& items) {
    std::vector<std::string> result;
    for (const ActionItem& item : items)
        result.push_back(item.id);
    return result;
}

TEST(ActionRegistryTest, FillerIdentifiers) {
    struct Case {
        const char* id;
        bool spacer;
        bool separator;
    };
    const Case cases[] = {
        {"spacer.1a", true, false},    {"spacer.", true, false},       {"separator.ff", false, true},
        {"separator.", false, true},   {"spacer", false, false},       {"Spacer.1", false, false},
        {"SEPARATOR.1", false, false}, {"builtin.copy", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionRegistry::isSpacerID(c.id), c.spacer) << c.id;
        EXPECT_EQ(ActionRegistry::isSeparatorID(c.id), c.separator) << c.id;
        EXPECT_EQ(ActionRegistry::isFillerID(c.id), c.spacer || c.separator) << c.id;
    }

    EXPECT_TRUE(ActionRegistry::fillerItem("separator.9").isSeparator());
    EXPECT_TRUE(ActionRegistry::fillerItem("spacer.9").isSpacer());
    EXPECT_TRUE(ActionRegistry::fillerItem("builtin.copy").isSpacer());
    ActionItem separator = ActionRegistry::separatorItem("spacer.2");
    EXPECT_TRUE(separator.isSeparator());
    EXPECT_EQ(separator.id, "spacer.2");
    EXPECT_EQ(separator.title, "");
    EXPECT_EQ(separator.icon, std::nullopt);
    EXPECT_TRUE(separator.requirements.empty());
}

// The prefix, then 1 to 8 lower-case hexadecimal digits without a leading zero.
bool isNewFillerID(const std::string& id, std::string_view prefix) {
    if (!id.starts_with(prefix)) return false;
    std::string_view digits = std::string_view(id).substr(prefix.size());
    if (digits.empty() || digits.size() > 8 || (digits.size() > 1 && digits.front() == '0')) return false;
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

TEST(ActionRegistryTest, NewFillerIdentifiersAreShortLowerCaseHexadecimal) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = ActionRegistry::newSpacerID();
        EXPECT_TRUE(isNewFillerID(id, "spacer.")) << id;
        EXPECT_TRUE(ActionRegistry::isSpacerID(id));
        seen.insert(id);
        id = ActionRegistry::newSeparatorID();
        EXPECT_TRUE(isNewFillerID(id, "separator.")) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 400u);
}

TEST(ActionRegistryTest, OrderedBySavedOrderWithFillers) {
    const std::vector<ActionItem> items = {plain("a"), plain("b"), plain("c"), plain("d")};
    struct Case {
        std::vector<std::string> order;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{}, {"a", "b", "c", "d"}},
        // Named items first in saved order; the rest keep their incoming order.
        {{"c", "a"}, {"c", "a", "b", "d"}},
        // The first occurrence counts; a vanished item leaves no trace.
        {{"d", "gone", "b", "d"}, {"d", "b", "a", "c"}},
        {{"spacer.1", "separator.2"}, {"spacer.1", "separator.2", "a", "b", "c", "d"}},
        {{"b", "spacer.1", "c", "spacer.1", "separator.2", "a"},
         {"b", "spacer.1", "c", "separator.2", "a", "d"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(ActionRegistry::ordered(items, c.order)), c.expected);

    auto withFillers = ActionRegistry::ordered(items, {"spacer.1", "a", "separator.2"});
    EXPECT_TRUE(withFillers[0].isSpacer());
    EXPECT_TRUE(withFillers[2].isSeparator());
}

TEST(ActionRegistryTest, CollapsingFillerRuns) {
    // 's' spacer, '|' separator, letters other elements.
    auto collapse = [](std::string list) {
        std::vector<char> elements(list.begin(), list.end());
        auto result = ActionRegistry::collapsingSpacers(
            elements, [](char c) { return c == 's' || c == '|'; }, [](char c) { return c == '|'; });
        return std::string(result.begin(), result.end());
    };
    struct Case {
        const char* list;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},     {"ss|", ""},  {"sAs|sBs", "A|B"}, {"AssB", "AsB"}, {"A|s|B", "A|B"},
        {"AB", "AB"}, {"|A|", "A"}, {"AsBsC", "AsBsC"}, {"A", "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(collapse(c.list), c.expected) << c.list;
}

// Matches any selection with text; "never" needs an editable selection, which the tests never have.
ActionItem needing(std::string id, Requirement requirement) {
    return ActionItem(std::move(id), "title", std::nullopt, {std::move(requirement)},
                      ActionKind::builtin(BuiltinKind::copy));
}

std::vector<std::string> barIDs(const std::vector<ActionRegistry::AvailableMatch>& bar) {
    std::vector<std::string> result;
    for (const auto& entry : bar)
        result.push_back(entry.item.id);
    return result;
}

TEST(ActionRegistryTest, BarForOneSelection) {
    const std::vector<ActionItem> items = {needing("A", Requirement::text()),
                                           needing("B", Requirement::text()),
                                           needing("never", Requirement::cut())};
    const SelectionContext context("hello", std::nullopt, "com.example.App", std::nullopt, false, false, {});
    struct Case {
        const char* name;
        std::vector<std::string> order;
        std::set<std::string> disabled;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> layout = {"spacer.1", "A", "spacer.2",   "separator.3",
                                             "spacer.4", "B", "separator.5"};
    const Case cases[] = {
        {"saved layout", layout, {}, {"A", "separator.3", "B"}},
        {"trailing run dropped", layout, {"B"}, {"A"}},
        {"disabled separator", layout, {"separator.3"}, {"A", "spacer.2", "B"}},
        {"unmatched item leaves one gap",
         {"A", "separator.1", "never", "spacer.2", "B"},
         {},
         {"A", "separator.1", "B"}},
        {"only fillers saved", {"spacer.1", "separator.2"}, {}, {"A", "B"}},
        {"no saved order", {}, {}, {"A", "B"}},
        {"reordered", {"B", "spacer.1", "A"}, {}, {"B", "spacer.1", "A"}},
    };
    for (const Case& c : cases) {
        VelmoSettings settings;
        settings.actionOrder = c.order;
        settings.disabledActionIDs = c.disabled;
        auto bar = ActionRegistry::availableMatches(items, context, settings);
        EXPECT_EQ(barIDs(bar), c.expected) << c.name;
        std::vector<std::string> plainIDs;
        for (const ActionItem& item : ActionRegistry::available(items, context, settings))
            plainIDs.push_back(item.id);
        EXPECT_EQ(plainIDs, c.expected) << c.name;
        for (const auto& entry : bar)
            EXPECT_EQ(entry.match, ActionMatch::whole(context)) << c.name;
    }
}

TEST(ActionRegistryTest, NoBarWhileDisabledOrInAnExcludedApplication) {
    const std::vector<ActionItem> items = {needing("A", Requirement::text())};
    const SelectionContext context("hello", std::nullopt, "com.example.App", std::nullopt, false, false, {});
    struct Case {
        bool enabled;
        std::set<std::string> excluded;
        std::size_t count;
    };
    const Case cases[] = {
        {true, {}, 1},
        {false, {}, 0},
        {true, {"com.example.App"}, 0},
        {true, {"com.example.app"}, 1}, // exact letters here
        {true, {"com.example"}, 1},
    };
    for (const Case& c : cases) {
        VelmoSettings settings;
        settings.enabled = c.enabled;
        settings.excludedApps = c.excluded;
        EXPECT_EQ(ActionRegistry::availableMatches(items, context, settings).size(), c.count);
    }
    const SelectionContext noApp("hello", std::nullopt, std::nullopt, std::nullopt, false, false, {});
    VelmoSettings settings;
    settings.excludedApps = {"com.example.App"};
    EXPECT_EQ(ActionRegistry::availableMatches(items, noApp, settings).size(), 1u);
}

TEST(ActionRegistryTest, ReorderedKeepsHiddenItemsInPlace) {
    using Order = std::vector<std::string>;
    const struct {
        const char* name;
        Order full;
        const char* moving;
        Order visible;
        Order expected;
    } cases[] = {
        {"before its new successor", {"a", "h", "b", "c"}, "a", {"b", "a", "c"}, {"h", "b", "a", "c"}},
        {"hidden items stay before it",
         {"a", "h", "b", "c", "d"},
         "d",
         {"a", "d", "b", "c"},
         {"a", "h", "d", "b", "c"}},
        {"to the front", {"a", "x", "b", "y", "c"}, "c", {"c", "a", "b"}, {"c", "a", "x", "b", "y"}},
        {"to the end: after its predecessor",
         {"a", "h", "b", "c", "d"},
         "a",
         {"b", "c", "d", "a"},
         {"h", "b", "c", "d", "a"}},
        {"no neighbour known: appended", {"a", "b"}, "a", {"n", "a"}, {"b", "a"}},
        {"first occurrence counts", {"a", "b", "c"}, "a", {"b", "a", "c", "a"}, {"b", "a", "c"}},
        {"nothing moved", {"a", "h", "b", "c"}, "b", {"a", "b", "c"}, {"a", "h", "b", "c"}},
        {"not on the bar", {"a", "h", "b"}, "h", {"b", "a"}, {"a", "h", "b"}},
        {"not in the saved order", {"a", "b"}, "z", {"z", "a", "b"}, {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActionRegistry::reordered(c.full, c.moving, c.visible), c.expected) << c.name;
}

} // namespace

} // namespace velmo
