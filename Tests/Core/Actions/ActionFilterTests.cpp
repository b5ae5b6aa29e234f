/*
 * Tests how ActionFilter decides whether an action applies to a selection and which part of the
 * text it receives, and how ActionItem feeds its own data into that decision. A match passes the
 * front application lists, then the requirements, which may narrow the subject, and a regular
 * expression that is searched in the narrowed subject. The contexts are built by hand, with
 * detected content filled in where a test depends on it. The last test adds option values, from a
 * package's defaults or from stored ones.
 */
#include "Actions/ActionFilter.h"
#include "Actions/ActionItem.h"
#include "Base/Diagnostics.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// Only the text, the front application and the editable flag vary in these tests. The remaining
// fields stay empty or false.
SelectionContext contextOf(std::string text, std::optional<std::string> app = std::nullopt,
                           bool editable = false) {
    return SelectionContext(std::move(text), std::nullopt, std::move(app), std::nullopt, editable, false, {});
}

// A selection whose detected content is given, so that subjects do not depend on detection.
SelectionContext detectedContext() {
    // The detected values differ on purpose from what the text holds, such as a second link and a
    // path, so a subject taken from them cannot be mistaken for one found in the text.
    SelectionContext context = contextOf("see https://a.example/x and me@b.example");
    context.detected = DetectedContent{};
    context.detected.webURLs = {"https://a.example/x", "https://second.example"};
    context.detected.emails = {"me@b.example"};
    context.detected.path = "/tmp/file.txt";
    context.detected.fileRefs = {"main.cpp", "util.h"};
    return context;
}

// Meant for patterns that compile, since the value is taken right after the check.
Regex regexOf(std::string_view pattern) {
    auto made = Regex::make(pattern);
    EXPECT_TRUE(made.has_value()) << pattern;
    return *made;
}

// Matches by requirements alone, without a regular expression or application lists.
std::optional<ActionMatch> plainMatch(const std::vector<Requirement>& requirements,
                                      const SelectionContext& context,
                                      const std::map<std::string, std::string>& options = {}) {
    return ActionFilter::match(requirements, std::nullopt, {}, {}, context, options);
}

TEST(ActionFilterTest, FrontApplicationLists) {
    struct Case {
        const char* app; // null: no front application
        std::vector<std::string> required;
        std::vector<std::string> excluded;
        bool matches;
    };
    // Identifiers are compared whole and without regard to case, also beyond ASCII, as the last
    // case shows. Neither a prefix nor "com.*" matches. With no front application a required list
    // fails but an excluded list passes, and an application on both lists is refused.
    const Case cases[] = {
        {nullptr, {}, {}, true},
        {nullptr, {"com.a"}, {}, false},
        {nullptr, {}, {"com.a"}, true},
        {"com.A", {"COM.a"}, {}, true},
        {"com.a", {}, {"Com.A"}, false},
        {"com.a.b", {"com.a"}, {}, false},
        {"com.a", {"com.a.b", "com.*"}, {}, false},
        {"com.a", {"com.a"}, {"com.a"}, false},
        {"com.b", {"com.a", "com.b"}, {"com.c"}, true},
        {"com.\u00c4pp", {"com.\u00e4pp"}, {}, true},
    };
    for (const Case& c : cases) {
        SelectionContext context =
            contextOf("text", c.app ? std::optional<std::string>(c.app) : std::nullopt);
        EXPECT_EQ(ActionFilter::match({}, std::nullopt, c.required, c.excluded, context, {}).has_value(),
                  c.matches)
            << (c.app ? c.app : "(none)");
    }
}

TEST(ActionFilterTest, EveryRequirementMustHold) {
    SelectionContext context = contextOf("hello", std::nullopt, false);
    const std::map<std::string, std::string> options = {{"mode", "fast"}};
    struct Case {
        std::vector<Requirement> requirements;
        bool matches;
    };
    // The selection is not editable, so cut fails and its negation holds. Option values are
    // compared with case: "fast" is not "Fast".
    const Case cases[] = {
        {{}, true},
        {{Requirement::text()}, true},
        {{Requirement::text(), Requirement::cut()}, false},
        {{Requirement::not_(Requirement::cut())}, true},
        {{Requirement::option("mode", "fast")}, true},
        {{Requirement::option("mode", "Fast")}, false},
        {{Requirement::text(), Requirement::option("mode", "slow")}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainMatch(c.requirements, context, options).has_value(), c.matches);
    // A selection of nothing but white space does not count as text.
    EXPECT_FALSE(plainMatch({Requirement::text()}, contextOf(" \n\t")).has_value());
}

TEST(ActionFilterTest, RequirementsNarrowTheSubjectInOrder) {
    SelectionContext context = detectedContext();
    // "url" and "email" demand exactly one detected value: leave one of each.
    SelectionContext single = context;
    single.detected.webURLs = {"https://a.example/x"};
    struct Case {
        std::vector<Requirement> requirements;
        // Points to one of the two local contexts, which outlive the table.
        const SelectionContext* context;
        std::string subject;
    };
    // The last requirement that narrows decides the subject, so swapping url and email swaps the
    // result. Plain urls and emails only test for presence: after path and fileRefs, a following
    // urls leaves "main.cpp", the first file reference, in place.
    const Case cases[] = {
        {{}, &context, context.text},
        {{Requirement::urls()}, &context, context.text},
        {{Requirement::emails(), Requirement::option("x", "1")}, &context, context.text},
        {{Requirement::url(), Requirement::email()}, &single, "me@b.example"},
        {{Requirement::email(), Requirement::url()}, &single, "https://a.example/x"},
        {{Requirement::path()}, &context, "/tmp/file.txt"},
        {{Requirement::fileRefs()}, &context, "main.cpp"},
        {{Requirement::path(), Requirement::fileRefs(), Requirement::urls()}, &context, "main.cpp"},
    };
    for (const Case& c : cases) {
        auto match = plainMatch(c.requirements, *c.context, {{"x", "1"}});
        ASSERT_TRUE(match.has_value()) << c.subject;
        EXPECT_EQ(match->text(), c.subject);
        // Narrowing changes only text(). The full selection stays available beside it.
        EXPECT_EQ(match->fullText(), c.context->text);
        EXPECT_TRUE(match->regexGroups().empty());
    }

    // "isurl" does not itself need a detected web link; without one the subject stays.
    SelectionContext wholeLink = contextOf("whole");
    wholeLink.detected = DetectedContent{};
    wholeLink.detected.isURL = true;
    EXPECT_EQ(plainMatch({Requirement::isurl()}, wholeLink)->text(), "whole");
    wholeLink.detected.webURLs = {"https://whole.example"};
    EXPECT_EQ(plainMatch({Requirement::isurl()}, wholeLink)->text(), "https://whole.example");
}

TEST(ActionFilterTest, RegularExpressionGroups) {
    SelectionContext context = detectedContext();
    struct Case {
        const char* pattern;
        std::vector<Requirement> requirements;
        std::optional<std::vector<std::string>> groups; // nothing: no match
    };
    // Entry 0 is the whole match and also becomes the subject. A group that took no part is kept
    // as an empty string, so positions stay fixed: the unused "(!)?" gives a fourth, empty entry.
    // The search takes the first hit, where "x?" matches nothing at the very start, and an empty
    // match still counts as a match.
    const Case cases[] = {
        {"(\\w+)@(\\w+)\\.example(!)?", {}, std::vector<std::string>{"me@b.example", "me", "b", ""}},
        {"https://(\\w+)", {}, std::vector<std::string>{"https://a", "a"}},
        // Searched in the narrowed subject: the path, not the selection.
        {"^/tmp/(.*)$", {Requirement::path()}, std::vector<std::string>{"/tmp/file.txt", "file.txt"}},
        {"^see", {Requirement::path()}, std::nullopt},
        {"nowhere", {}, std::nullopt},
        {"x?", {}, std::vector<std::string>{""}},
    };
    for (const Case& c : cases) {
        auto match = ActionFilter::match(c.requirements, regexOf(c.pattern), {}, {}, context, {});
        ASSERT_EQ(match.has_value(), c.groups.has_value()) << c.pattern;
        // Past the assertion both sides agree, so a missing match here was an expected one.
        if (!match) continue;
        EXPECT_EQ(match->regexGroups(), *c.groups) << c.pattern;
        EXPECT_EQ(match->text(), c.groups->front());
        EXPECT_EQ(match->fullText(), context.text);
    }

    // The expression's own options stay; matching adds none.
    auto insensitive = Regex::make("SEE", RegexOptions{.caseInsensitive = true});
    EXPECT_TRUE(ActionFilter::match({}, *insensitive, {}, {}, context, {}).has_value());
    EXPECT_FALSE(ActionFilter::match({}, regexOf("SEE"), {}, {}, context, {}).has_value());
}

TEST(ActionFilterTest, OnlyTheFirstCharactersAreSearched) {
    // Each "e" with a combining accent is one character of two UTF-16 units and three bytes.
    std::string accented;
    for (int i = 0; i < 19999; ++i)
        accented += "e\u0301";
    struct Case {
        std::string text;
        bool found;
    };
    // The limit is 20000 characters, counted as a reader sees them. After 19999 letters the X is
    // number 20000 and is found, and one letter more pushes it out. The accented text has 39998
    // UTF-16 units before its X and is still searched to the end, so neither units nor bytes are
    // what is counted.
    const Case cases[] = {
        {std::string(19999, 'a') + "X", true},  {std::string(20000, 'a') + "X", false},
        {std::string(29999, 'a') + "X", false}, {accented + "X", true},
        {accented + "e\u0301X", false},
    };
    for (const Case& c : cases) {
        SelectionContext context = contextOf(c.text);
        auto match = ActionFilter::match({}, regexOf("X"), {}, {}, context, {});
        EXPECT_EQ(match.has_value(), c.found) << c.text.size();
        if (match) {
            // The limit applies to the search only. The full text is handed on uncut.
            EXPECT_EQ(match->fullText(), c.text);
        }
    }
}

// Moves 30 ms on every reading, so any search that asks the clock a few times runs out of time.
class SteppingClock : public Time::Clock {
public:
    Time::SystemTime now() const override { return {}; }
    Time::Nanoseconds continuousNow() const override { return monotonicNow(); }
    // Gives 0, 30, 60, 90 and 120 ms in turn, in nanoseconds, so the fourth reading after a
    // search's first is already past a limit of 100 ms.
    Time::Nanoseconds monotonicNow() const override { return readings++ * 30'000'000; }
    // Mutable because the clock's methods are const and yet each reading has to count.
    mutable Time::Nanoseconds readings = 0;
};

TEST(ActionFilterTest, ExpressionsThatRunOutOfTimeDoNotMatch) {
    std::vector<std::string> lines;
    // Collects the diagnostic messages, so the test can count one for each search that ran out of
    // time.
    ProcessWideOverride sink(Diagnostics::sink(), [&](std::string_view message, std::string_view) {
        lines.emplace_back(message);
    });

    SteppingClock clock;
    // The final "b" keeps "$" from matching after the letters, and the nested repeats can split 40
    // of them in exponentially many ways, so the search cannot finish by trying them all.
    SelectionContext catastrophic = contextOf(std::string(40, 'a') + "b");
    EXPECT_FALSE(ActionFilter::match({}, regexOf("(a+)+$"), {}, {}, catastrophic, {}, clock).has_value());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "Velmo: regex 시간 초과 — 확장 정규식이 100ms 안에 끝나지 않아 매치 없음으로 처리합니다");

    // A long scan without a match asks the clock too.
    SelectionContext plain = contextOf(std::string(20000, 'x'));
    EXPECT_FALSE(ActionFilter::match({}, regexOf("zz"), {}, {}, plain, {}, clock).has_value());
    EXPECT_EQ(lines.size(), 2u);

    // A quick match reads the clock only at the start: the next selection tries again.
    SelectionContext quick = contextOf("aab");
    // The same nested repeats match at once here. The clock has already run past 100 ms in the
    // earlier searches, so the time has to be measured from the start of each search.
    EXPECT_TRUE(ActionFilter::match({}, regexOf("(a+)+b"), {}, {}, quick, {}, clock).has_value());
    EXPECT_EQ(lines.size(), 2u);
}

std::shared_ptr<ExtensionPackage> packageWithOptions() {
    // One option of each kind that matters for matching: a string with a default, a secret, and a
    // switch without a default. The identifier is also the key under which stored values are
    // found.
    auto package = std::make_shared<ExtensionPackage>("kr.example.opts", "Opts", "/ext/Opts.zozuvidozi");
    package->options.emplace_back("mode", ExtensionOption::Kind::string, "Mode");
    package->options.back().defaultValue = OptionValue::string("fast");
    package->options.emplace_back("token", ExtensionOption::Kind::secret, "Token");
    package->options.emplace_back("enabled", ExtensionOption::Kind::boolean, "Enabled");
    return package;
}

ActionItem extensionItem(std::shared_ptr<const ExtensionPackage> package,
                         std::vector<Requirement> requirements, std::vector<std::string> requiredApps = {}) {
    // Requirements and required applications are put on the action, while the item's own stay
    // empty, so a refusal in these cases comes from the action's rules.
    ExtensionAction action("Act", ExtensionActionKind(ExtensionActionKind::NoOp{}));
    action.requirements = std::move(requirements);
    action.requiredApps = std::move(requiredApps);
    // Built before the package pointer is moved into the item below, since the pointer is null
    // after the move.
    std::string id = "ext." + package->identifier + ".0";
    return ActionItem(std::move(id), "Act", std::nullopt, {},
                      ActionKind::extensionAction(std::move(package), std::move(action)));
}

TEST(ActionItemMatchTest, EachKindByItsOwnRules) {
    ActionItem::StoredOptions storedOptions;
    SelectionContext empty = contextOf("");
    SelectionContext text = contextOf("word", "com.example.app");

    ActionItem spacer("spacer.1", {}, std::nullopt, {}, ActionKind::spacer());
    // A spacer matches even an empty selection, which the built-in action below refuses.
    EXPECT_EQ(spacer.match(empty, storedOptions), ActionMatch::whole(empty));

    // Taken by position, so the built-in at index 1 has to remain one that needs text and passes
    // it on unchanged.
    ActionItem copy = BuiltinActions::all()[1];
    EXPECT_FALSE(copy.isAvailable(empty, storedOptions));
    EXPECT_EQ(copy.match(text, storedOptions), ActionMatch("word", "word"));
    // Built-ins have no option values, and their item's own requirements are the ones tested.
    ActionItem optioned = copy;
    optioned.requirements = {Requirement::option("mode", "fast")};
    EXPECT_FALSE(optioned.isAvailable(text, storedOptions));

    auto package = packageWithOptions();
    struct Case {
        std::vector<Requirement> requirements;
        std::vector<std::string> requiredApps;
        bool matches;
    };
    const Case cases[] = {
        {{Requirement::option("mode", "fast")}, {}, true}, // the declared default
        {{Requirement::option("enabled", "1")}, {}, true}, // a switch without a value is on
        {{Requirement::option("token", "abc")}, {}, false},
        {{Requirement::option("token", "")}, {}, true}, // secrets count as empty while matching
        {{}, {"com.other"}, false},
        {{}, {"COM.EXAMPLE.APP"}, true},
    };
    // A new item for every case over one shared package, so only the requirements and applications
    // differ.
    for (const Case& c : cases) {
        ActionItem item = extensionItem(package, c.requirements, c.requiredApps);
        EXPECT_EQ(item.isAvailable(text, storedOptions), c.matches);
    }

    // Stored values of the package replace the defaults; a stored secret is still not used.
    storedOptions["kr.example.opts"] = {{"mode", OptionValue::string("slow")},
                                        {"token", OptionValue::string("abc")}};
    // The stored "slow" hides the declared default "fast", so the requirement that held in the
    // table above now fails and the one for "slow" holds.
    EXPECT_FALSE(
        extensionItem(package, {Requirement::option("mode", "fast")}).isAvailable(text, storedOptions));
    EXPECT_TRUE(
        extensionItem(package, {Requirement::option("mode", "slow")}).isAvailable(text, storedOptions));
    EXPECT_FALSE(
        extensionItem(package, {Requirement::option("token", "abc")}).isAvailable(text, storedOptions));
}

} // namespace

} // namespace velmo
