/*
 * Writes a small module to a temporary folder, loads it through a host and turns its list
 * functions into runnable actions. An exported function is found by its index, `populate` calls it
 * and stamps the resulting actions with a token of level and generation, and running an action
 * hands that token back. The token decides whether the function may still run: a newer list at the
 * same or a higher level, or a release, makes it stale. Lists that fail come back empty and leave
 * their reason in the printed texts.
 */
#include "Base/Files.h"
#include "Extension/ConfigValue.h"
#include "Extension/ModuleExtension.h"
#include "Locale/L10n.h"
#include "Support/ActionTesting.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

// A package whose module exports list functions, with a host over it.
struct DynamicPackage {
    // Declared before the host so that it is destroyed after it: the files stay in place as long
    // as the host exists.
    TemporaryFolder folder;
    std::unique_ptr<ActionHost> action;
    // Stays empty if the module does not load; lookups then give -1.
    ConfigValue::Dict exports;

    // The file must exist before the host loads it. Loading is queued and the queue is drained
    // here, so the exports are filled in when the constructor returns. A failed write aborts,
    // since no test could mean anything without the module.
    explicit DynamicPackage(const std::string& module) {
        if (!Files::writeAtomically(folder.path() / "main.js", module)) std::abort();
        action = std::make_unique<ActionHost>(std::vector<std::string>{}, folder.path());
        action->queue->async([&] {
            if (auto loaded = action->host->loadModule("main.js")) exports = *loaded;
        });
        action->queue->runAll();
    }

    // Gives -1 both for a name that is not exported and for an export that is not a function.
    std::int64_t functionNamed(const std::string& name) const {
        auto found = exports.find(name);
        return found == exports.end() ? -1 : ModuleExtension::functionIndex(&found->second).value_or(-1);
    }

    // The defaults ask for a top-level list. For a submenu the caller passes level 1 and the token
    // of the menu item, which ties the inner list to the one it was opened from.
    std::vector<ExtensionAction> populate(std::int64_t function, std::int64_t level = 0,
                                          std::optional<DynamicToken> parent = std::nullopt,
                                          const JSInvocation& invocation = {}) {
        std::vector<ExtensionAction> actions;
        action->queue->async([&] {
            // "Lists" is the name of the action that owns the list; a bare function in the list
            // takes it as its title.
            actions = action->host->populate(function, level, parent, invocation, {}, "Lists", {"en"});
        });
        action->queue->runAll();
        return actions;
    }

    // Passes the item's own token along so that a stale item is refused. The result is empty if
    // the action has not finished within the 10 ms.
    std::optional<ActionOutcome> run(const ExtensionAction& item) {
        auto slot = action->start(item.kind, {}, item.dynamic);
        action->advance(10ms);
        return *slot;
    }

    std::vector<std::string> printed() const { return *action->printed.texts; }
};

std::vector<std::string> titles(const std::vector<ExtensionAction>& actions) {
    std::vector<std::string> result;
    for (const auto& action : actions)
        result.push_back(action.title);
    return result;
}

// Of the nine entries in `list`, five become actions. The separator written 'YES' is dropped while
// 'no' leaves a normal item, and the string, the number and null are skipped without an error. The
// other exports cover a single object, no result, and three ways to fail.
const std::string listModule = R"(
module.exports = {
  list: function (input) {
    return [
      {title: 'One ' + input.text, code: function () { return 'ran one'; }},
      {title: 'Menu', submenu: function () { return {title: 'Inner', code: function () { return 'inner'; }}; }},
      {title: 'Gone', separator: 'YES'},
      {title: 'Kept', separator: 'no', code: function () { return 'kept'; }},
      {title: 'Everywhere', requirements: ['url'], regex: '^x$', code: function () { return 'any'; }},
      function () { return 'bare'; },
      'plain text', 42, null
    ];
  },
  single: function () { return {title: 'Single', code: function () { return 'single'; }}; },
  none: function () {},
  timer: function () { setTimeout(function () {}, 1); return []; },
  effect: function () { durador.showText('x'); return []; },
  broken: function () { throw new Error('broken list'); }
};
)";

TEST(EngineDynamicTest, ListItemsBecomeActionsStampedWithTheirList) {
    DynamicPackage package(listModule);
    JSInvocation invocation;
    invocation.text = "sel";
    auto actions = package.populate(package.functionNamed("list"), 0, std::nullopt, invocation);
    EXPECT_EQ(titles(actions), (std::vector<std::string>{"One sel", "Menu", "Kept", "Everywhere", "Lists"}));
    // The mark is the generation of the latest list, which is the one just built.
    const std::int64_t generation = package.action->host->populationMark();
    EXPECT_GT(generation, 0);
    for (const auto& action : actions) {
        // Items built by a function carry no requirements or regex, even when the script gives
        // them, as 'Everywhere' does.
        EXPECT_EQ(action.dynamic, (DynamicToken{0, generation})) << action.title;
        EXPECT_TRUE(action.requirements.empty()) << action.title;
        EXPECT_FALSE(action.regex) << action.title;
    }
    ASSERT_TRUE(actions[1].submenuFunction);
    EXPECT_EQ(package.run(actions[0]), ActionOutcome::success("ran one"));
    // The last item is the bare function; it runs like the others.
    EXPECT_EQ(package.run(actions[4]), ActionOutcome::success("bare"));

    // A function may return one item without wrapping it in an array.
    EXPECT_EQ(titles(package.populate(package.functionNamed("single"))),
              (std::vector<std::string>{"Single"}));
    // Returning nothing is a valid empty list, so the check below expects no message.
    EXPECT_TRUE(package.populate(package.functionNamed("none")).empty());
    EXPECT_TRUE(package.printed().empty());
}

TEST(EngineDynamicTest, ListsThatFailAreEmptyAndSayWhy) {
    DynamicPackage package(listModule);
    const std::string heading = "액션 목록 함수 실패: ";
    struct Case {
        std::string function;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"timer", "액션 목록을 만드는 중에는 타이머를 쓸 수 없습니다"},
        {"effect", "액션 목록을 만드는 중에는 durador.show을(를) 쓸 수 없습니다"},
        {"broken", "broken list (main.js:"},
    };
    // One package serves all three cases, so printed texts add up and only the last one belongs to
    // the current case.
    for (const auto& c : cases) {
        EXPECT_TRUE(package.populate(package.functionNamed(c.function)).empty()) << c.function;
        ASSERT_FALSE(package.printed().empty()) << c.function;
        // Only the start is compared, because the broken case goes on with a line number inside
        // main.js.
        EXPECT_TRUE(package.printed().back().starts_with(heading + c.message)) << package.printed().back();
    }
}

TEST(EngineDynamicTest, ANewListMakesTheOldOneAndItsSubmenusStale) {
    DynamicPackage package(listModule);
    auto first = package.populate(package.functionNamed("list"));
    ASSERT_EQ(first.size(), 5u);
    // Refers into `first`, which stays alive and unchanged, so the old token can be tried again
    // after the list has been replaced.
    const ExtensionAction& menu = first[1];
    auto inner = package.populate(*menu.submenuFunction, 1, menu.dynamic);
    ASSERT_EQ(titles(inner), (std::vector<std::string>{"Inner"}));
    EXPECT_EQ(inner[0].dynamic->level, 1);
    // Opening the submenu leaves the parent list current, and the inner item can run.
    EXPECT_EQ(package.run(inner[0]), ActionOutcome::success("inner"));

    // Rebuilding level 0 also invalidates level 1: the inner item becomes stale although no new
    // submenu was opened.
    auto second = package.populate(package.functionNamed("list"));
    const auto stale = ActionOutcome::failure(L10n::t("error.js.stale"));
    EXPECT_EQ(package.run(first[0]), stale);
    EXPECT_EQ(package.run(inner[0]), stale);
    EXPECT_EQ(package.run(second[0]), ActionOutcome::success("ran one"));
    // A submenu of an item of the replaced list cannot be opened any more.
    EXPECT_TRUE(package.populate(*menu.submenuFunction, 1, menu.dynamic).empty());
    EXPECT_EQ(package.printed().back(), "액션 목록 함수 실패: " + L10n::t("error.js.stale"));
}

TEST(EngineDynamicTest, ReleasingForgetsTheListsUnlessANewerOneWasAskedFor) {
    DynamicPackage package(listModule);
    auto older = package.populate(package.functionNamed("list"));
    // Kept to play a late release: one that was meant for the first list but runs after the second
    // was built.
    const std::int64_t olderMark = package.action->host->populationMark();
    auto current = package.populate(package.functionNamed("list"));
    const std::int64_t mark = package.action->host->populationMark();

    package.action->queue->async([&] { package.action->host->releaseDynamic(olderMark); });
    package.action->queue->runAll();
    // Releasing with an outdated mark does nothing. Otherwise a late release would take away the
    // list the user is looking at.
    EXPECT_EQ(package.run(current[0]), ActionOutcome::success("ran one"));

    package.action->queue->async([&] { package.action->host->releaseDynamic(mark); });
    package.action->queue->runAll();
    // With the current mark the release takes effect, and the item fails just as it does when a
    // newer list replaces its own.
    EXPECT_EQ(package.run(current[0]), ActionOutcome::failure(L10n::t("error.js.stale")));
    // The module's own functions stay; the lists' functions are gone from the registry.
    EXPECT_EQ(package.action->evaluate("__zub.registrySize() === __zub.staticCount()"), "true");
}

TEST(EngineDynamicTest, ModuleActionsAndScriptFilesRun) {
    DynamicPackage package("module.exports = {act: function (input) { return 'module ' + input.text; }};");
    std::filesystem::create_directories(package.folder.path() / "scripts");
    // The throw is on the second line, which is where the ":2" in the expected message comes from.
    if (!Files::writeAtomically(package.folder.path() / "scripts" / "act.js",
                                "var a = 1;\nthrow new Error('bad')"))
        std::abort();
    JSInvocation invocation;
    invocation.text = "sel";
    // A function of the module itself needs no token, unlike one that came from a list.
    auto outcome =
        package.action->start(ExtensionActionKind::ModuleAction{package.functionNamed("act")}, invocation);
    EXPECT_EQ(*outcome, ActionOutcome::success("module sel"));
    // A dynamic function run without its list's generation is refused by the registry.
    outcome = package.action->start(ExtensionActionKind::ModuleAction{5});
    // The module exports one function, so index 5 lies beyond the fixed ones and is taken for a
    // dynamic function, even though no list was built.
    EXPECT_EQ(*outcome, ActionOutcome::failure("동적 액션은 세대 없이 실행할 수 없습니다"));

    outcome = package.action->start(ExtensionActionKind::JavaScript{ScriptSource::file("scripts/act.js")});
    EXPECT_EQ(*outcome, ActionOutcome::failure("bad (scripts/act.js:2)"));
    outcome = package.action->start(ExtensionActionKind::JavaScript{ScriptSource::file("missing.js")});
    EXPECT_EQ(*outcome,
              ActionOutcome::failure(L10n::f("error.js.scriptFileMissing", {std::string("missing.js")})));
    // A path that leaves the package folder gets the same message as a missing file.
    outcome = package.action->start(ExtensionActionKind::JavaScript{ScriptSource::file("../outside.js")});
    EXPECT_EQ(*outcome,
              ActionOutcome::failure(L10n::f("error.js.scriptFileMissing", {std::string("../outside.js")})));
}

} // namespace

} // namespace velmo
