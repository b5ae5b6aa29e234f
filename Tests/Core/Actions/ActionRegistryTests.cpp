#include "Actions/ActionRegistry.h"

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

} // namespace

} // namespace velmo
