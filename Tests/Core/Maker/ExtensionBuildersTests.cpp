/*
 * Checks the builders that turn assistant replies into snippets, mostly with tables of inputs and
 * expected results, so that a new case is one more row. A reply is followed through its stages:
 * the JSON object is cut out, code fences are removed, a verdict is parsed, the verdict is weighed
 * against the chosen mode, and the snippet gets its identifier and its list of problems. The texts
 * sent to the assistant are checked too, with their length limits and the closing sentence that
 * repeats earlier problems. The tests share no state, and problem lists are compared in order, so
 * reordering the checks in a builder breaks them.
 */
#include "Base/JSON.h"
#include "Locale/L10n.h"
#include "Maker/ExtensionMakeBuilder.h"
#include "Maker/MakerPromptBlocks.h"
#include "Maker/SenseExtensionBuilder.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Strings = std::vector<std::string>;

// Whatever lies between the first opening brace and the last closing one must parse as a single
// object. Two objects in one reply therefore fail, because the span also takes in the " and "
// between them, and "} before {" fails because its last closing brace comes before the opening
// one.
TEST(MakerReplyTest, JSONObjectIsReadFromTheFirstToTheLastBrace) {
    struct Case {
        std::string reply;
        bool object;
    };
    // The last row holds a valid object, but padding of maxReplyBytes spaces plus the two braces
    // puts it two bytes over the limit, so size alone rejects it.
    const std::vector<Case> cases = {
        {"Sure! {\"kind\": \"add\"} Hope this helps.", true},
        {"} before {", false},
        {"[1, 2]", false},
        {"{\"a\": 1} and {\"b\": 2}", false},
        {"no braces", false},
        {std::string(ExtensionMakeBuilder::maxReplyBytes, ' ') + "{}", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtensionMakeBuilder::jsonObject(c.reply).has_value(), c.object) << c.reply.substr(0, 40);
}

// An empty optional means that nothing but fences and white space was there. Callers can then
// treat a fenced blank like a missing snippet.
TEST(MakerReplyTest, CodeFences) {
    struct Case {
        std::string text;
        std::optional<std::string> result;
    };
    // The opening fence goes together with its language word, and a missing closing fence is
    // accepted. Surrounding white space is trimmed and carriage returns do not survive, so
    // "```\r\n#durador\r\n  ```" leaves just "#durador". Text without fences passes through
    // unchanged.
    const std::vector<Case> cases = {
        {"  ```yaml\n#durador\nname: A\n```  \n", "#durador\nname: A"},
        {"```\n#durador\nname: A", "#durador\nname: A"},
        {"```\r\n#durador\r\n  ```", "#durador"},
        {"```   \n \n", std::nullopt},
        {" \n ", std::nullopt},
        {"#durador", "#durador"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtensionMakeBuilder::stripCodeFences(c.text), c.result) << c.text;
}

// An empty list means the snippet is accepted. The wording of each problem matters, since input()
// puts these strings into the next request.
TEST(SenseExtensionBuilderTest, Validation) {
    struct Case {
        std::string name;
        std::string snippet;
        Strings problems;
    };
    // The long snippet also has no action, yet "too long" is its sole problem: the length check
    // ends validation early. In the row with eval and fetch, "fetch(" is reported first although
    // it comes second in the script, so the order is that of the forbidden words and not of the
    // text. JavaScript inside a YAML value is searched as well.
    const std::vector<Case> cases = {
        {"fine", "#durador\nname: A\nurl: https://x.org/***\n", {}},
        {"too long", "#durador\nname: A\n#" + std::string(4990, 'x') + "\n", {"too long"}},
        {"shell script key and no name",
         "#durador\nactions:\n  - Shell Script: ls\n",
         {"\"shellscript\" is not allowed", "name is missing"}},
        {"list order of words",
         "// #durador\n// name: A\neval(x); fetch(y);\n",
         {"\"fetch(\" is not allowed", "\"eval(\" is not allowed"}},
        {"no action", "#durador\nname: A\nicon: B\n", {"no action (use url, key combo or javascript)"}},
        {"inline javascript",
         "#durador\nname: A\njavascript: \"require('fs')\"\n",
         {"\"require(\" is not allowed"}},
        {"shell snippet", "#!/bin/sh\n# #durador\n# name: A\nls\n", {"shell scripts are not allowed"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SenseExtensionBuilder::validate(c.snippet), c.problems) << c.name;
    // Without the "#durador" header nothing else can be judged, so one problem is reported. The
    // test fixes the prefix and leaves the detail after it open.
    const auto unreadable = SenseExtensionBuilder::validate("name: A\n");
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_TRUE(unreadable.front().starts_with("not a valid snippet: ")) << unreadable.front();
    // This text has 9 + 8 + 1 + 4991 = 5009 bytes, the same total as the long row above, but
    // without a final line break.
    EXPECT_EQ(SenseExtensionBuilder::validate(std::string("#durador\nname: A\n#") + std::string(4991, 'x')),
              Strings{"too long"});
    // Quotes protect the blanks in a YAML value, and displayName must not trim them away.
    EXPECT_EQ(SenseExtensionBuilder::displayName("#durador\nname: \" A \"\n"), " A ");
}

TEST(SenseExtensionBuilderTest, Input) {
    // With an empty third argument the intent id takes its place in the first line. The selected
    // text is cut from 310 to 300 characters and stands between markers that set it apart from the
    // rest of the request.
    EXPECT_EQ(
        SenseExtensionBuilder::input(std::string(310, 'a'), "timer", "", {}),
        "What the user wants to do with the selected text: timer\nIntent id: timer\nSelected text (context "
        "only):\n<<<\n" +
            std::string(300, 'a') + "\n>>>");
    // Earlier problems are joined with "; " and come last, after the selected text.
    EXPECT_TRUE(
        SenseExtensionBuilder::input("x", "timer", "start a timer", {"a", "b"})
            .ends_with(
                "\n\nYour previous snippet was rejected: a; b. Write a new one that avoids these problems."));
}

TEST(SearchExtensionBuilderTest, Problems) {
    // Makes a snippet that is complete apart from the address, so any problem found comes from the
    // url under test.
    const auto snippet = [](const std::string& url) {
        return "#durador\nname: S\nicon: S\nurl: " + url + "\n";
    };
    struct Case {
        std::string url;
        std::string site;
        Strings problems;
    };
    const Strings noMatch = {"url host does not match the requested site"};
    // A host matches the requested site itself or a subdomain of it, whatever the letter case, and
    // a bare name such as Wikipedia can match a part of the host. A Google address counts when its
    // query has site: with the requested domain or a subdomain; site:github for "github" is not
    // enough. No host can contain a blank, so for "a b" example.org passes, while bing.com and the
    // numeric address are still turned away. The last three rows fail on the form of the address,
    // although their host is the requested one.
    const std::vector<Case> cases = {
        {"https://github.com/search?q=***", "github.com", {}},
        {"https://docs.github.com/search?q=***", "GitHub.com", {}},
        {"https://www.google.com/search?q=***", "github.com", noMatch},
        {"https://www.google.com/search?q=site:github.com+***", "github.com", {}},
        {"https://www.google.co.kr/search?q=site:docs.github.com+***", "github.com", {}},
        {"https://www.google.com/search?q=site:gitlab.com+***", "github.com", noMatch},
        {"https://www.google.com/search?q=site:github+***", "github", noMatch},
        {"https://en.wikipedia.org/w/index.php?search=***", "Wikipedia", {}},
        {"https://example.org/?q=***", "Wikipedia", noMatch},
        {"https://example.org/?q=***", "a b", {}},
        {"https://bing.com/search?q=***", "a b", noMatch},
        {"https://127.0.0.1/?q=***", "a b", noMatch},
        {"https://x.org/?q=***&r=***", "x.org", {"url must contain *** once"}},
        {"http://x.org/?q=***", "x.org", {"url must be https with a host"}},
        {"https://me@x.org/?q=***", "x.org", {"url must be https with a host"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchExtensionBuilder::problems(snippet(c.url), c.site), c.problems)
            << c.url << " / " << c.site;
    // A key combo is a valid action elsewhere, but a search extension needs a url to put the text
    // into.
    EXPECT_EQ(SearchExtensionBuilder::problems("#durador\nname: S\nkey combo: command f\n", "x.org"),
              Strings{"exactly one url action is required"});
    // The commented header makes this a script snippet, which is refused as a whole before its
    // actions are counted.
    EXPECT_EQ(SearchExtensionBuilder::problems("// #durador\n// name: S\nlet a;\n", "x.org"),
              Strings{"not a url snippet"});
}

// Two kinds of failure are kept apart: a refusal is a readable answer with a reason, while an
// empty optional means the reply could not be used.
TEST(SearchExtensionBuilderTest, Replies) {
    using Verdict = SearchExtensionBuilder::Verdict;
    using Reason = SearchExtensionBuilder::Reason;
    struct Case {
        std::string reply;
        std::optional<Verdict> verdict;
    };
    // The reason is trimmed and compared without regard to case, so " No_Search " is understood,
    // and an unknown one becomes other. The ok field must be a real boolean, and a blank snippet
    // does not count as made.
    const std::vector<Case> cases = {
        {"{\"ok\": true, \"snippet\": \"```\\n#durador\\nname: S\\n```\"}",
         Verdict::made("#durador\nname: S")},
        {"{\"ok\": false, \"reason\": \" No_Search \"}", Verdict::refused(Reason::noSearch)},
        {"{\"ok\": false, \"reason\": \"nope\"}", Verdict::refused(Reason::other)},
        {"{\"ok\": \"yes\"}", std::nullopt},
        {"{\"ok\": true, \"snippet\": \"  \"}", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchExtensionBuilder::parse(c.reply), c.verdict) << c.reply;
    // The site is cut to 80 characters here, against 300 for selected text in the sense builder.
    EXPECT_EQ(SearchExtensionBuilder::input(std::string(100, 's')),
              "Site or service to search: <<<\n" + std::string(80, 's') + "\n>>>");
}

TEST(ExtensionMakeBuilderTest, ReadingReplies) {
    using namespace ExtensionMakeBuilder;
    // The doubled backslashes leave \n as an escape inside the JSON text. Real line breaks there
    // would make the reply invalid JSON; parsing turns the escapes into the breaks expected in the
    // verdicts.
    const std::string snippet = "#durador\\nname: T\\nurl: https://x.org/***";
    struct Case {
        std::string name;
        std::string reply;
        std::optional<Verdict> verdict;
    };
    // A reply may carry kind or the plain ok flag, where true stands for add. Kind is trimmed and
    // its case ignored, but an unknown kind such as update gives no verdict instead of falling
    // back to add. Of the seven intents three remain, in their order: the number, the repeated
    // timer, "nothing" and "define" are dropped.
    const std::vector<Case> cases = {
        {"modify with blanks", "{\"kind\": \" Modify \", \"snippet\": \"" + snippet + "\"}",
         Verdict::madeOne({"#durador\nname: T\nurl: https://x.org/***", "", {}, Kind::modify})},
        {"update", "{\"kind\": \"update\", \"snippet\": \"" + snippet + "\"}", std::nullopt},
        {"ok false", "{\"ok\": false}", Verdict::refused(Reason::other)},
        {"ok true", "{\"ok\": true, \"snippet\": \"" + snippet + "\"}",
         Verdict::madeOne({"#durador\nname: T\nurl: https://x.org/***", "", {}, Kind::add})},
        {"unknown reason", "{\"kind\": \"refuse\", \"reason\": \"bored\"}", Verdict::refused(Reason::other)},
        {"known reason", "{\"kind\": \"refuse\", \"reason\": \"LOGIN\"}", Verdict::refused(Reason::login)},
        {"intents",
         "{\"kind\": \"add\", \"snippet\": \"x\", \"intents\": [\"timer\", 5, \"timer\", \"translate\", "
         "\"nothing\", \"lookup\", \"define\"]}",
         Verdict::madeOne({"x", "", {"timer", "translate", "lookup"}, Kind::add})},
        {"no snippet", "{\"kind\": \"add\", \"snippet\": \"```\\n```\"}", std::nullopt},
        {"neither kind nor ok", "{\"snippet\": \"x\"}", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.reply), c.verdict) << c.name;
    // Blanks must be trimmed before the cut to 200 characters. The other way round, the two
    // leading blanks would use up part of the limit and 198 letters would be left.
    const std::string sample = std::string(250, 's');
    auto long_ = parse("{\"kind\": \"add\", \"snippet\": \"x\", \"sample\": \"  " + sample + "\"}");
    // Stops the test here if there is no made snippet, because the next line dereferences it.
    ASSERT_TRUE(long_ && long_->made);
    EXPECT_EQ(long_->made->sample, std::string(200, 's'));
}

// decide turns a parsed verdict and the current mode into an accepted snippet or a message for the
// user. The messages are built with the same L10n keys, so the test does not depend on the
// language.
TEST(ExtensionMakeBuilderTest, Decisions) {
    using namespace ExtensionMakeBuilder;
    const Made modified{"x", "", {}, Kind::modify};
    // A modification needs an extension to modify, and add mode has none, so the user is pointed
    // to the other mode.
    EXPECT_EQ(decide(Verdict::madeOne(modified), Mode::add()),
              Decision::refuse(L10n::t("make.refuse.useModify")));
    // The reverse is accepted: an add reply in modify mode passes through with its kind unchanged.
    EXPECT_EQ(decide(Verdict::madeOne(Made{"x", "", {}, Kind::add}), Mode::modifying("y")),
              Decision::accept(Made{"x", "", {}, Kind::add}));
    EXPECT_EQ(decide(std::nullopt, Mode::add()),
              Decision::refuse(L10n::f("make.invalid", {L10n::t("make.problem.notExtension")})));
    // notExtension has a message of its own, whereas unsafe below is set into the general "cannot"
    // sentence.
    EXPECT_EQ(decide(Verdict::refused(Reason::notExtension), Mode::add()),
              Decision::refuse(L10n::t("make.refuse.scope")));
    EXPECT_EQ(decide(Verdict::refused(Reason::unsafe), Mode::add()),
              Decision::refuse(L10n::f("sense.search.cannot", {L10n::t("sense.make.reason.unsafe")})));
}

TEST(ExtensionMakeBuilderTest, InputAndSchema) {
    using namespace ExtensionMakeBuilder;
    // Both texts are longer than their limits: the current snippet is cut from 5100 to 5000
    // characters and the request from 450 to 400. Finding the cut text between its markers, and no
    // run one character longer, pins each limit exactly.
    const std::string current = std::string(5100, 'c');
    const auto text = input(std::string(450, 'r'), Mode::modifying(current), {});
    EXPECT_TRUE(text.starts_with("Task: MODIFY the current extension below."));
    EXPECT_NE(text.find("<<<\n" + std::string(5000, 'c') + "\n>>>\n"), std::string::npos);
    EXPECT_EQ(text.find(std::string(5001, 'c')), std::string::npos);
    EXPECT_NE(text.find("<<<\n" + std::string(400, 'r') + "\n>>>\n\nIntent list:\n- open: "),
              std::string::npos);
    EXPECT_EQ(text.find(std::string(401, 'r')), std::string::npos);
    // With an empty problem list the whole sentence about a rejected snippet must be absent.
    EXPECT_EQ(text.find("rejected"), std::string::npos);
    EXPECT_TRUE(
        input("r", Mode::add(), {"a", "b"})
            .ends_with(
                "\n\nYour previous snippet was rejected: a; b. Write a new one that avoids these problems."));
    EXPECT_EQ(responseFormat().name, "velmo_extension");
    const auto schema = JSON::read(responseFormat().schema);
    ASSERT_TRUE(schema.has_value());
    // Sorting the keys changes their order but not the number of bytes, so equal sizes show that
    // the schema is already compact. The texts themselves differ, since the schema starts with
    // "type" and is not sorted.
    EXPECT_EQ(JSON::write(*schema, {.sortedKeys = true, .escapeSlashes = false}).size(),
              responseFormat().schema.size());
    EXPECT_TRUE(responseFormat().schema.starts_with(
        "{\"type\":\"object\",\"additionalProperties\":false,\"required\":"
        "[\"kind\",\"reason\",\"snippet\",\"sample\",\"intents\"]"));
    EXPECT_NE(instructions().find(MakerPromptBlocks::scopeAndRules()), std::string::npos);
    EXPECT_TRUE(instructions().ends_with(MakerPromptBlocks::snippetFormats()));
}

TEST(ExtensionMakeBuilderTest, FinalizeAndProblems) {
    using namespace ExtensionMakeBuilder;
    // The identifier goes directly below the header, before the name, and the other lines stay as
    // they were.
    const auto finished =
        finalize("#durador\nname: T\nicon: T\nurl: https://x.org/***", "kr.velmo.made.t-000001");
    EXPECT_EQ(finished.snippet,
              "#durador\nidentifier: kr.velmo.made.t-000001\nname: T\nicon: T\nurl: https://x.org/***");
    EXPECT_TRUE(finished.problems.empty());
    // Unreadable text yields one typed problem and no further ones, like the single message from
    // validate.
    const auto unreadable = finalize("no snippet", "a.b");
    EXPECT_EQ(unreadable.problems,
              std::vector{MadeExtensionProblem::of(MadeExtensionProblem::Kind::notExtension)});
    // Problems are gathered instead of stopping at the first, in the order name, identifier, url.
    // The address has its *** and fails for using http.
    EXPECT_EQ(problems("#durador\nicon: x\nurl: http://x.org/***"),
              (Strings{"name is missing", "identifier is missing",
                       "every url must be https and contain *** (or {durador text}) for the selected text"}));
}

} // namespace

} // namespace velmo
