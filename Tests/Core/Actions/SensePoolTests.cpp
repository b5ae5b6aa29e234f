/*
 * Checks how a pool of candidates is built from fixed tasks and the user's actions, and how that
 * pool is then cut down. Building gives "do:" entries for tasks, then "act:" entries for extension
 * actions, with text and category taken from store data or the package. Two later steps work on a
 * finished pool: one orders and caps it, the other picks a few keys. A separate guard decides by
 * action kind whether running an action would send the text out.
 */
#include "Actions/SensePool.h"
#include "Support/DynamicFixture.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace DynamicFixture;

ActionItem builtin(BuiltinKind kind) {
    return ActionItem("builtin." + std::string(rawValue(kind)), std::string(rawValue(kind)), std::nullopt, {},
                      ActionKind::builtin(kind));
}

ActionItem extension(std::shared_ptr<ExtensionPackage> package, std::string id, ExtensionAction action) {
    // The title is copied before the action is moved. Reading it inside the call below could meet
    // a moved-from action, since the order in which arguments are evaluated is not fixed.
    std::string title = action.title;
    return ActionItem(std::move(id), std::move(title), std::nullopt, {},
                      ActionKind::extensionAction(std::move(package), std::move(action)));
}

std::shared_ptr<ExtensionPackage> package(std::string identifier, std::string name) {
    return std::make_shared<ExtensionPackage>(std::move(identifier), std::move(name), "/ext/x");
}

// Returns a pointer into the given pool, or null when no key matches. It is valid only while that
// vector lives and is not reassigned.
const SenseCandidate* find(const std::vector<SenseCandidate>& pool, std::string_view key) {
    for (const auto& candidate : pool)
        if (candidate.key == key) return &candidate;
    return nullptr;
}

// The steps that order and pick candidates are tested through the key and the action ID alone, so
// the other fields get fixed fillers.
SenseCandidate withAction(std::string key, std::optional<std::string> actionID) {
    return {std::move(key), std::move(actionID), "other", "", {}};
}

} // namespace

TEST(SensePoolTest, TasksComeFirstAndTakeTheirBuiltInOnlyWhenItIsOn) {
    // With no actions at all the 19 tasks are still offered, each without an action ID.
    const auto empty = SensePool::candidates({}, {}, {}, {}, {});
    ASSERT_EQ(empty.size(), 19u);
    EXPECT_EQ(empty.front().key, "do:calendar");
    EXPECT_EQ(empty.back().key, "do:track");
    EXPECT_TRUE(
        std::none_of(empty.begin(), empty.end(), [](const auto& c) { return c.actionID.has_value(); }));

    const std::vector<ActionItem> actions = {
        builtin(BuiltinKind::spelling), builtin(BuiltinKind::search),
        ActionItem("sep", "", std::nullopt, {}, ActionKind::separator())};
    auto pool = SensePool::candidates(actions, {}, {}, {}, {});
    // The count stays at 19: a built-in fills in the action ID of its task instead of adding an
    // entry, and the separator adds nothing.
    ASSERT_EQ(pool.size(), 19u);
    EXPECT_EQ(find(pool, "do:fix")->actionID, "builtin.spelling");
    EXPECT_EQ(find(pool, "do:search")->actionID, "builtin.search");
    // The second argument holds the IDs of actions that are off. The task stays in the pool and
    // only loses its link to the action.
    pool = SensePool::candidates(actions, {"builtin.spelling"}, {}, {}, {});
    EXPECT_FALSE(find(pool, "do:fix")->actionID);
}

TEST(SensePoolTest, ExtensionActionsAreDescribedFromTheStoreThenThePackage) {
    auto notes = package("kr.example.notes", "Notes");
    notes->description = "Saves the text\nas a note";
    notes->senseCategory = "notes";
    notes->senseIntents = {"save"};
    auto long_ = package("kr.example.long", "Long");
    long_->description = std::string(200, 'd');
    auto bare = package("kr.example.bare", "Bare");
    // This word is not a known category, so the result below is "other".
    bare->senseCategory = "nonsense";
    ExtensionAction label = noOp("Label");
    label.labelOnly = true;
    // Of these five actions three reach the pool: "bare.off" is switched off by the call below and
    // "bare.label" is label-only.
    const std::vector<ActionItem> actions = {
        extension(notes, "notes.save", urlAction("Save")), extension(long_, "long.go", urlAction("Go")),
        extension(bare, "bare.run", urlAction("Run it")), extension(bare, "bare.off", urlAction("Off")),
        extension(bare, "bare.label", label)};
    struct Case {
        std::string name;
        std::map<std::string, std::string> categories;
        std::map<std::string, std::string> descriptions;
        std::map<std::string, std::vector<std::string>> intents;
        std::string key;
        std::string category;
        std::string description;
        std::vector<std::string> expectedIntents;
    };
    // Store values win over the package, but each field treats a useless value differently. An
    // unknown store category becomes "other" without trying the package's "notes". An empty store
    // description still hides the package's text and leaves the bare action title "Save". An empty
    // store intent list falls back to the package's {"save"}. Line breaks in a description turn
    // into spaces, and of 200 letters 110 are kept after "Long: ".
    const Case cases[] = {
        {"own", {}, {}, {}, "act:notes.save", "notes", "Notes: Saves the text as a note", {"save"}},
        {"store wins",
         {{"kr.example.notes", "social"}},
         {{"kr.example.notes", "Shares"}},
         {{"kr.example.notes", {"share"}}},
         "act:notes.save",
         "social",
         "Notes: Shares",
         {"share"}},
        {"store word outside the keys",
         {{"kr.example.notes", "fun"}},
         {},
         {},
         "act:notes.save",
         "other",
         "Notes: Saves the text as a note",
         {"save"}},
        {"empty store description and intents",
         {},
         {{"kr.example.notes", ""}},
         {{"kr.example.notes", {}}},
         "act:notes.save",
         "notes",
         "Save",
         {"save"}},
        {"long", {}, {}, {}, "act:long.go", "other", "Long: " + std::string(110, 'd'), {}},
        {"nothing valid", {}, {}, {}, "act:bare.run", "other", "Run it", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pool =
            SensePool::candidates(actions, {"bare.off"}, c.categories, c.descriptions, c.intents);
        ASSERT_EQ(pool.size(), 19u + 3);
        const SenseCandidate* found = find(pool, c.key);
        ASSERT_TRUE(found);
        // Dropping the four characters of "act:" from the key gives the action ID.
        EXPECT_EQ(found->actionID, c.key.substr(4));
        EXPECT_EQ(found->category, c.category);
        EXPECT_EQ(found->description, c.description);
        EXPECT_EQ(found->intents, c.expectedIntents);
    }
}

TEST(SensePoolTest, TheQuestionPoolPutsActionsFirstAndStopsAt254) {
    std::vector<SenseCandidate> many;
    // Odd numbers get an action, so 150 of the 300 candidates have one.
    for (int i = 0; i < 300; ++i)
        many.push_back(
            withAction("k" + std::to_string(i), i % 2 ? std::optional<std::string>("a") : std::nullopt));
    const auto pool = SensePool::questionPool(many);
    ASSERT_EQ(pool.size(), 254u);
    // The 150 with an action keep their order, k1 to k299, and fill places 0 to 149. The 104
    // places left go to candidates without one, starting at k0.
    EXPECT_EQ(pool[0].key, "k1");
    EXPECT_EQ(pool[149].key, "k299");
    EXPECT_EQ(pool[150].key, "k0");
    // A pool of exactly 254 is at the limit and loses nothing.
    many.resize(254);
    EXPECT_EQ(SensePool::questionPool(many).size(), 254u);
}

TEST(SensePoolTest, YesNoKeysPreferRecentActions) {
    const std::vector<SenseCandidate> pool = {withAction("t", std::nullopt), withAction("a", "A"),
                                              withAction("b", "B"),          withAction("c", "C"),
                                              withAction("d", "D"),          withAction("e", "E")};
    // "t" has no action and is passed over; the first three that have one are taken in pool order.
    EXPECT_EQ(SensePool::noulKeys(pool, {}), (std::vector<std::string>{"a", "b", "c"}));
    // The recent list holds action IDs while the result holds candidate keys. Recent ones move to
    // the front but keep pool order, so "d" precedes "e" although "E" is listed first; "a" fills
    // the third place.
    EXPECT_EQ(SensePool::noulKeys(pool, {"E", "D"}), (std::vector<std::string>{"d", "e", "a"}));
    EXPECT_TRUE(SensePool::noulKeys({withAction("t", std::nullopt)}, {}).empty());
}

TEST(SenseGuardTest, ActionsThatSendTheTextOutAreOutbound) {
    auto tools = package("kr.example.tools", "Tools");
    using Kind = ExtensionActionKind;
    // The kind decides, not the package: the same "tools" package gives outbound URL and shortcut
    // actions, but key strokes and a no-op are not outbound.
    const std::pair<ActionKind, bool> cases[] = {
        {ActionKind::builtin(BuiltinKind::search), true},
        {ActionKind::builtin(BuiltinKind::openLink), true},
        {ActionKind::builtin(BuiltinKind::copy), false},
        {ActionKind::builtin(BuiltinKind::spelling), false},
        {ActionKind::extensionAction(tools, urlAction("u")), true},
        {ActionKind::extensionAction(tools, ExtensionAction("s", Kind(Kind::Shortcut{"x"}))), true},
        {ActionKind::extensionAction(tools, ExtensionAction("k", Kind(Kind::KeyStrokes{}))), false},
        {ActionKind::extensionAction(tools, noOp("n")), false},
        {ActionKind::spacer(), false},
        {ActionKind::separator(), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(SenseGuard::isOutbound(cases[i].first), cases[i].second) << i;
}

} // namespace velmo
