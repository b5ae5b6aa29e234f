#include "Actions/ExtensionActions.h"
#include "Support/DynamicFixture.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace DynamicFixture;

using Strings = std::vector<std::string>;

ExtensionAction labelOnly(std::string title) {
    ExtensionAction action = noOp(std::move(title));
    action.labelOnly = true;
    return action;
}

ExtensionAction withSubmenu(ExtensionAction action, std::vector<ExtensionAction> submenu) {
    action.submenu = std::move(submenu);
    return action;
}

ExtensionAction withFunction(ExtensionAction action, std::int64_t function) {
    action.submenuFunction = function;
    return action;
}

// --- Shown and display-only actions -----------------------------------------------------------

TEST(ExtensionActionsTest, InertActionsAreLeftOutAndLabelsAreDisplayOnly) {
    struct Case {
        const char* what;
        ExtensionAction action;
        bool shown;
        bool displayOnly;
    };
    const std::vector<Case> cases = {
        {"runs something", urlAction("Open"), true, false},
        {"inert", noOp("Nothing"), false, false},
        {"label only", labelOnly("A label"), true, true},
        {"count placeholder in capitals", noOp("{DURADOR WORDCOUNT} words"), true, true},
        {"no blank after the word", noOp("{duradorwordcount} words"), false, false},
        {"holds a submenu", withSubmenu(noOp("More"), {urlAction("Inner")}), true, false},
        {"has a submenu function", withFunction(noOp("Later"), 3), true, false},
        {"label with a submenu", withSubmenu(labelOnly("Group"), {urlAction("Inner")}), true, false},
        {"placeholder on a runnable action", urlAction("Search {durador text}"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto package =
            std::make_shared<ExtensionPackage>("kr.example.tools", "Tools", "/ext/Tools.zozuvidozi");
        package->actions = {c.action};
        EXPECT_EQ(ExtensionActions::items({package}).size(), c.shown ? 1u : 0u);
        EXPECT_EQ(ExtensionActions::isDisplayOnly(c.action), c.displayOnly);
    }
}

// --- Items of the packages' actions -----------------------------------------------------------

TEST(ExtensionActionsTest, ItemsKeepTheIndexOfEveryActionAndThePackageOrder) {
    auto tools = std::make_shared<ExtensionPackage>("kr.example.tools", "Tools", "/ext/Tools.zozuvidozi");
    tools->icon = "star"; // the package's icon is not the items' icon
    ExtensionAction withIcon = urlAction("Open {durador text}");
    withIcon.icon = "square bolt";
    ExtensionAction unusableIcon = labelOnly("Label");
    unusableIcon.icon = "square"; // modifiers only: no icon at all
    tools->actions = {withIcon, noOp("Skipped"), unusableIcon,
                      withSubmenu(noOp("Group"), {urlAction("Inner"), noOp("Inert inner")})};
    auto other = std::make_shared<ExtensionPackage>("kr.example.other", "Other", "/ext/Other.zozuvidozi");
    other->actions = {noOp("Skipped"), urlAction("Second")};

    const std::vector<ActionItem> items = ExtensionActions::items({tools, other});
    EXPECT_EQ(ids(items), (Strings{"ext.kr.example.tools.0", "ext.kr.example.tools.2",
                                   "ext.kr.example.tools.3", "ext.kr.example.other.1"}));
    // Titles exactly as configured, placeholders included; submenus stay inside their actions.
    EXPECT_EQ(titles(items), (Strings{"Open {durador text}", "Label", "Group", "Second"}));
    EXPECT_EQ(items[0].icon, IconSpec::parse("square bolt"));
    EXPECT_EQ(items[1].icon, std::nullopt);
    EXPECT_EQ(items[2].icon, std::nullopt);
    for (const ActionItem& item : items) {
        SCOPED_TRACE(item.id);
        EXPECT_TRUE(item.requirements.empty()) << "the action's own tests are read from its kind";
        const auto* extension = item.kind.get<ActionKind::Extension>();
        ASSERT_TRUE(extension);
        EXPECT_EQ(extension->action.title, item.title);
    }
    EXPECT_EQ(items[2].kind.get<ActionKind::Extension>()->package, tools);
    EXPECT_EQ(items[2].kind.get<ActionKind::Extension>()->action.submenu.size(), 2u);
    EXPECT_EQ(items[3].kind.get<ActionKind::Extension>()->package, other);
}

// --- Dynamic lists ----------------------------------------------------------------------------

TEST(ExtensionActionsTest, DynamicListAsksLevelZeroWithThePackageDefaultsAndStampsItsItems) {
    ScriptedPackage scripted;
    scripted.package->actionDefaults = {{"after", ConfigValue::string("paste-result")}};
    scripted.answer(ScriptedPackage::populationFunction,
                    {urlAction("First"), noOp("Inert"), labelOnly("Label"), urlAction("Fourth")});

    const std::vector<ActionItem> items = ExtensionActions::dynamicItems(scripted.shared(), JSInvocation{});
    EXPECT_EQ(ids(items), (Strings{"ext.kr.example.tools.dyn.0", "ext.kr.example.tools.dyn.2",
                                   "ext.kr.example.tools.dyn.3"}));
    for (const ActionItem& item : items)
        EXPECT_EQ(item.kind.get<ActionKind::Extension>()->action.dynamic, (DynamicToken{0, 1})) << item.id;

    const auto calls = scripted.record->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, ScriptedPackage::populationFunction);
    EXPECT_EQ(calls[0].level, 0);
    EXPECT_EQ(calls[0].parent, std::nullopt);
    EXPECT_EQ(calls[0].defaults, scripted.package->actionDefaults);
    EXPECT_EQ(calls[0].extensionName, "Tools");
    EXPECT_EQ(calls[0].languages, (Strings{"de", "en"}));
}

TEST(ExtensionActionsTest, NoDynamicListWithoutPopulationFunctionOrHost) {
    ScriptedPackage withoutFunction;
    withoutFunction.package->population.reset();
    EXPECT_TRUE(ExtensionActions::dynamicItems(withoutFunction.shared(), JSInvocation{}).empty());
    EXPECT_TRUE(withoutFunction.record->calls().empty());

    ScriptedPackage withoutHost;
    withoutHost.answer(ScriptedPackage::populationFunction, {urlAction("First")});
    withoutHost.package->jsHost.reset();
    EXPECT_TRUE(ExtensionActions::dynamicItems(withoutHost.shared(), JSInvocation{}).empty());
    EXPECT_TRUE(withoutHost.record->calls().empty());

    // A failing function: the host reports it and answers nothing.
    ScriptedPackage failing;
    failing.record->setFunction(
        ScriptedPackage::populationFunction, [](const FakeJSRuntime::PopulationCall&) {
            return Expected<std::vector<ExtensionAction>, std::string>(unexpected(std::string("boom")));
        });
    EXPECT_TRUE(ExtensionActions::dynamicItems(failing.shared(), JSInvocation{}).empty());
    EXPECT_EQ(failing.record->printedLines(), Strings{"액션 목록 함수 실패: boom"});
}

// --- Submenus ---------------------------------------------------------------------------------

TEST(ExtensionActionsTest, SubmenuComesFromItsFunctionOnlyWithHostAndInvocation) {
    constexpr std::int64_t submenuFunction = 4;
    struct Case {
        const char* what;
        std::optional<DynamicToken> token; // of the action whose submenu opens
        bool hasFunction;
        bool hasHost;
        bool hasInvocation;
        Strings expectedTitles;
        std::optional<std::pair<std::int64_t, std::optional<DynamicToken>>> expectedCall; // level, parent
    };
    const std::vector<Case> cases = {
        {"static action", std::nullopt, true, true, true, {"Made A", "Made C"}, {{1, std::nullopt}}},
        {"action of a level-2 list",
         DynamicToken{2, 5},
         true,
         true,
         true,
         {"Made A", "Made C"},
         {{3, DynamicToken{2, 5}}}},
        {"no invocation", std::nullopt, true, true, false, {"Static A", "Static C"}, std::nullopt},
        {"no script host", std::nullopt, true, false, true, {"Static A", "Static C"}, std::nullopt},
        {"no submenu function", std::nullopt, false, true, true, {"Static A", "Static C"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPackage scripted;
        scripted.answer(submenuFunction, {urlAction("Made A"), noOp("Made inert"), urlAction("Made C")});
        if (c.token) {
            // The host holds a current list at that level, so that the token is not stale.
            scripted.record->setFunction(99, [](const FakeJSRuntime::PopulationCall&) {
                return Expected<std::vector<ExtensionAction>, std::string>(std::vector<ExtensionAction>{});
            });
            for (std::int64_t generation = 1; generation <= c.token->generation; ++generation)
                (void)scripted.host->populate(99, c.token->level, std::nullopt, {}, {}, "Tools", {});
        }
        if (!c.hasHost) scripted.package->jsHost.reset();
        ExtensionAction action =
            withSubmenu(noOp("Group"), {urlAction("Static A"), noOp("Static inert"), urlAction("Static C")});
        if (c.hasFunction) action.submenuFunction = submenuFunction;
        action.dynamic = c.token;
        ActionItem item("ext.kr.example.tools.dyn.3", action.title, std::nullopt, {},
                        ActionKind::extensionAction(scripted.shared(), action));
        const std::size_t callsBefore = scripted.record->calls().size();

        std::optional<JSInvocation> invocation;
        if (c.hasInvocation) invocation = JSInvocation{};
        const std::vector<ActionItem> entries = ExtensionActions::submenuItems(item, invocation);
        EXPECT_EQ(titles(entries), c.expectedTitles);
        // Nested identifiers count the skipped entry too.
        EXPECT_EQ(ids(entries), (Strings{"ext.kr.example.tools.dyn.3.0", "ext.kr.example.tools.dyn.3.2"}));
        for (const ActionItem& entry : entries)
            EXPECT_EQ(entry.kind.get<ActionKind::Extension>()->package, scripted.package);

        const auto calls = scripted.record->calls();
        ASSERT_EQ(calls.size() - callsBefore, c.expectedCall ? 1u : 0u);
        if (!c.expectedCall) continue;
        EXPECT_EQ(calls.back().function, submenuFunction);
        EXPECT_EQ(calls.back().level, c.expectedCall->first);
        EXPECT_EQ(calls.back().parent, c.expectedCall->second);
        EXPECT_EQ(calls.back().defaults, (ConfigValue::Dict{{"title", ConfigValue::string("Tools")}}));
        EXPECT_EQ(calls.back().extensionName, "Tools");
    }
}

TEST(ExtensionActionsTest, SubmenuOfAnEmptyAnswerIsEmptyAndOtherItemsHaveNone) {
    ScriptedPackage scripted;
    scripted.answer(4, {});
    ExtensionAction action = withFunction(withSubmenu(noOp("Group"), {urlAction("Static")}), 4);
    ActionItem item("ext.kr.example.tools.0", "Group", std::nullopt, {},
                    ActionKind::extensionAction(scripted.shared(), action));
    EXPECT_TRUE(ExtensionActions::submenuItems(item, JSInvocation{}).empty());

    EXPECT_TRUE(ExtensionActions::submenuItems(BuiltinActions::all()[1], JSInvocation{}).empty());
    EXPECT_TRUE(ExtensionActions::submenuItems(
                    ActionItem("spacer.1", {}, std::nullopt, {}, ActionKind::spacer()), JSInvocation{})
                    .empty());
}

TEST(ExtensionActionsTest, SecretOptionsNeverReachPopulationOrSubmenuFunctions) {
    ScriptedPackage scripted;
    for (auto [identifier, kind] : {std::pair{"apiKey", ExtensionOption::Kind::secret},
                                    std::pair{"login", ExtensionOption::Kind::password},
                                    std::pair{"style", ExtensionOption::Kind::string},
                                    std::pair{"loud", ExtensionOption::Kind::boolean},
                                    std::pair{"token", ExtensionOption::Kind::secret}})
        scripted.package->options.emplace_back(identifier, kind, identifier);
    ExtensionAction group = withFunction(noOp("Group"), 4);
    scripted.package->actions = {group};
    scripted.answer(ScriptedPackage::populationFunction, {});
    scripted.answer(4, {});

    JSInvocation invocation;
    invocation.options = {
        {"apiKey", OptionValue::string("s3cret")}, {"login", OptionValue::string("pa55")},
        {"style", OptionValue::string("short")},   {"loud", OptionValue::boolean(true)},
        {"token", OptionValue::string("t0ken")},   {"undeclared", OptionValue::string("kept")}};
    (void)ExtensionActions::dynamicItems(scripted.shared(), invocation);
    (void)ExtensionActions::submenuItems(ExtensionActions::items({scripted.shared()}).at(0), invocation);

    const std::map<std::string, OptionValue> expected = {{"login", OptionValue::string("pa55")},
                                                         {"style", OptionValue::string("short")},
                                                         {"loud", OptionValue::boolean(true)},
                                                         {"undeclared", OptionValue::string("kept")}};
    const auto calls = scripted.record->calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls)
        EXPECT_EQ(call.invocation.options, expected) << "function " << call.function;
}

// --- Stale tokens -----------------------------------------------------------------------------

TEST(ExtensionActionsTest, SubmenusOfReplacedOrReleasedListsAreStale) {
    ScriptedPackage scripted;
    ExtensionAction group = withFunction(noOp("Group"), 4);
    scripted.answer(ScriptedPackage::populationFunction, {group});
    scripted.answer(4, {withFunction(noOp("Inner group"), 4), urlAction("Inner")});
    const std::string stale = "액션 목록 함수 실패: " + L10n::t("error.js.stale");

    std::vector<ActionItem> first = ExtensionActions::dynamicItems(scripted.shared(), JSInvocation{});
    ASSERT_EQ(first.size(), 1u);
    std::vector<ActionItem> level1 = ExtensionActions::submenuItems(first[0], JSInvocation{});
    ASSERT_EQ(ids(level1), (Strings{"ext.kr.example.tools.dyn.0.0", "ext.kr.example.tools.dyn.0.1"}));
    EXPECT_EQ(level1[0].kind.get<ActionKind::Extension>()->action.dynamic, (DynamicToken{1, 2}));
    EXPECT_EQ(ids(ExtensionActions::submenuItems(level1[0], JSInvocation{})),
              (Strings{"ext.kr.example.tools.dyn.0.0.0", "ext.kr.example.tools.dyn.0.0.1"}));

    // Opening the level-1 list again forgets the list below it and the old level-1 list.
    std::vector<ActionItem> level1Again = ExtensionActions::submenuItems(first[0], JSInvocation{});
    EXPECT_TRUE(ExtensionActions::submenuItems(level1[0], JSInvocation{}).empty());
    EXPECT_EQ(scripted.record->printedLines(), Strings{stale});
    EXPECT_EQ(ExtensionActions::submenuItems(level1Again[0], JSInvocation{}).size(), 2u);

    // A new bar's list makes every earlier token stale.
    std::vector<ActionItem> second = ExtensionActions::dynamicItems(scripted.shared(), JSInvocation{});
    EXPECT_TRUE(ExtensionActions::submenuItems(first[0], JSInvocation{}).empty());
    EXPECT_TRUE(ExtensionActions::submenuItems(level1Again[0], JSInvocation{}).empty());
    EXPECT_EQ(ExtensionActions::submenuItems(second[0], JSInvocation{}).size(), 2u);

    // A release with a mark taken before a newer population leaves that population alone...
    const std::int64_t mark = scripted.host->populationMark();
    std::vector<ActionItem> third = ExtensionActions::dynamicItems(scripted.shared(), JSInvocation{});
    scripted.host->releaseDynamic(mark);
    EXPECT_EQ(scripted.record->releaseCount(), 0);
    EXPECT_EQ(ExtensionActions::submenuItems(third[0], JSInvocation{}).size(), 2u);
    // ...and one with the current mark makes everything stale.
    scripted.host->releaseDynamic(scripted.host->populationMark());
    EXPECT_EQ(scripted.record->releaseCount(), 1);
    EXPECT_TRUE(ExtensionActions::submenuItems(third[0], JSInvocation{}).empty());
    // The static submenu of an action that was never populated does not depend on any list.
    ExtensionAction staticGroup = withSubmenu(noOp("Static group"), {urlAction("Static")});
    ActionItem staticItem("ext.kr.example.tools.0", "Static group", std::nullopt, {},
                          ActionKind::extensionAction(scripted.shared(), staticGroup));
    EXPECT_EQ(ExtensionActions::submenuItems(staticItem, JSInvocation{}).size(), 1u);
}

// --- Titles -----------------------------------------------------------------------------------

TEST(ExtensionActionsTest, DisplayTitleFillsTheCountsOfTheMatchedText) {
    struct Case {
        const char* title;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{durador wordcount} words, {durador charcount} characters", "Hello, wide world",
         "3 words, 17 characters"},
        {"{durador text}: {durador wordcount}", "Hello, wide world", "{durador text}: 3"},
        {"{DURADOR  WordCount } / {Durador charcount}", "one two", "2 / 7"}, // name folded, any case
        {"{durador charcount}", "e\u0301te\u0301", "3"},                     // characters, not code points
        {"{durador wordcount} {durador charcount}", "", "0 0"},
        {"{durador wordcount}", " -- ... !! ", "0"}, // blanks and punctuation are no words
        {"{durador wordcount}", "it's 3.5 km", "3"},
        {"{durador wordcount", "one two", "{durador wordcount"}, // unfinished: stays
        {"Plain", "one two", "Plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionActions::displayTitle(c.title, c.text), c.expected) << c.title << " / " << c.text;
}

} // namespace

} // namespace velmo
