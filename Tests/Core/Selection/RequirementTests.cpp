#include "Selection/Requirement.h"
#include "Selection/SelectionContext.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <unordered_set>

namespace velmo {

void PrintTo(const Requirement& requirement, std::ostream* out) {
    const Requirement* current = &requirement;
    for (; current->kind() == Requirement::Kind::not_; current = current->inner())
        *out << "not ";
    if (current->kind() == Requirement::Kind::option) {
        *out << "option(\"" << current->optionId() << "\", \"" << current->optionValue() << "\")";
    } else {
        *out << "kind " << static_cast<int>(current->kind());
    }
}

namespace {

TEST(RequirementTest, ParsesWrittenRequirements) {
    const struct {
        const char* text;
        std::optional<Requirement> expected;
    } cases[] = {
        {"text", Requirement::text()},
        {"  TeXt\t", Requirement::text()},
        {"copy", Requirement::copy()},
        {"CUT", Requirement::cut()},
        {"paste", Requirement::paste()},
        {"url", Requirement::url()},
        {"HttpUrl", Requirement::url()},
        {"isurl", Requirement::isurl()},
        {"urls", Requirement::urls()},
        {"HTTPURLS", Requirement::urls()},
        {"email", Requirement::email()},
        {"emails", Requirement::emails()},
        {"path", Requirement::path()},
        {"html", Requirement::html()},
        {"Formatting", Requirement::formatting()},
        // Negations, nested, with blanks after each "!".
        {"!paste", Requirement::not_(Requirement::paste())},
        {"! !html", Requirement::not_(Requirement::not_(Requirement::html()))},
        {"\t!\t! ! url ", Requirement::not_(Requirement::not_(Requirement::not_(Requirement::url())))},
        {"!", std::nullopt},
        {"!!", std::nullopt},
        {"!bogus", std::nullopt},
        // Options keep the name's case and everything after the first "=" as written.
        {"option-Mode=a=b", Requirement::option("Mode", "a=b")},
        {"OPTION-Mode= x ", Requirement::option("Mode", " x")},
        {"option-mode=", Requirement::option("mode", "")},
        {"option- spaced =", Requirement::option(" spaced ", "")},
        {"!option-lang=ko", Requirement::not_(Requirement::option("lang", "ko"))},
        {"option-=x", std::nullopt},
        {"option-mode", std::nullopt},
        {"option=x", std::nullopt},
        // Cases without a written form, line breaks (only blanks and tabs are trimmed), unknown words.
        {"misspelled", std::nullopt},
        {"word", std::nullopt},
        {"fileRefs", std::nullopt},
        {"text\n", std::nullopt},
        {"texts", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Requirement::parse(c.text), c.expected) << "text: \"" << c.text << "\"";
    }
}

TEST(RequirementTest, EqualityAndHashingFollowCaseAndPayload) {
    const std::vector<Requirement> distinct = {
        Requirement::text(),
        Requirement::copy(),
        Requirement::word(),
        Requirement::fileRefs(),
        Requirement::option("a", "b"),
        Requirement::option("A", "b"),
        Requirement::option("a", "c"),
        Requirement::option("ab", ""),
        Requirement::not_(Requirement::text()),
        Requirement::not_(Requirement::copy()),
        Requirement::not_(Requirement::not_(Requirement::text())),
        Requirement::not_(Requirement::option("a", "b")),
    };
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        for (std::size_t j = 0; j < distinct.size(); ++j) {
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " vs " << j;
        }
    }

    // Equal values built separately are one entry of a set.
    std::unordered_set<Requirement> set(distinct.begin(), distinct.end());
    for (const auto& requirement : distinct)
        set.insert(requirement);
    set.insert(Requirement::not_(Requirement::not_(Requirement::text())));
    set.insert(*Requirement::parse("!option-a=b"));
    EXPECT_EQ(set.size(), distinct.size());
    EXPECT_EQ(std::hash<Requirement>{}(Requirement::option("a", "b")),
              std::hash<Requirement>{}(Requirement::option("a", "b")));
}

using Options = std::map<std::string, std::string>;

// A context whose detected content is set by the test, not found in the text.
SelectionContext contextWith(std::string text, bool isEditable = false, bool pasteboardHasText = false,
                             DetectedContent detected = {}) {
    SelectionContext context(std::move(text), std::nullopt, std::nullopt, std::nullopt, isEditable,
                             pasteboardHasText, {});
    context.detected = std::move(detected);
    return context;
}

TEST(RequirementTest, ChecksTheSelection) {
    const SelectionContext plain = contextWith("hello");
    const SelectionContext empty = contextWith("");
    const SelectionContext blankEditable = contextWith(" \t\n", true, true);
    const SelectionContext editable = contextWith("hello", true, false);
    const SelectionContext editableWithPaste = contextWith("hello", true, true);
    const SelectionContext oneLink =
        contextWith("a.com", false, false, {{"http://a.com"}, {}, std::nullopt, {"https://a.com"}, true, {}});
    const SelectionContext twoLinks = contextWith(
        "a.com b.com", false, false,
        {{"http://a.com", "http://b.com"}, {}, std::nullopt, {"https://a.com", "https://b.com"}, false, {}});
    const SelectionContext otherScheme =
        contextWith("ftp://a.com", false, false, {{"ftp://a.com"}, {}, std::nullopt, {}, false, {}});
    const SelectionContext oneEmail =
        contextWith("a@b.com", false, false, {{}, {"a@b.com"}, std::nullopt, {}, false, {}});
    const SelectionContext twoEmails = contextWith("a@b.com c@d.com", false, false,
                                                   {{}, {"a@b.com", "c@d.com"}, std::nullopt, {}, false, {}});
    const SelectionContext withPath = contextWith("/tmp", false, false, {{}, {}, "/tmp", {}, false, {}});
    const SelectionContext withFileRefs =
        contextWith("see main.swift", false, false, {{}, {}, std::nullopt, {}, false, {"main.swift"}});
    SelectionContext withHTML = contextWith("hello");
    withHTML.html = "<b>hello</b>";
    SelectionContext misspelled = contextWith("helo");
    misspelled.spellingGuesses = {"hello", "help"};

    const struct {
        const char* name;
        Requirement requirement;
        const SelectionContext& context;
        bool expected;
    } cases[] = {
        {"text", Requirement::text(), plain, true},
        {"text of nothing", Requirement::text(), empty, false},
        {"text of blanks", Requirement::text(), blankEditable, false},
        {"copy", Requirement::copy(), plain, true},
        {"copy of blanks", Requirement::copy(), blankEditable, false},
        {"cut", Requirement::cut(), editable, true},
        {"cut where nothing is editable", Requirement::cut(), plain, false},
        {"cut of blanks", Requirement::cut(), blankEditable, false},
        {"paste", Requirement::paste(), editableWithPaste, true},
        {"paste of blanks", Requirement::paste(), blankEditable, true},
        {"paste without clipboard text", Requirement::paste(), editable, false},
        {"url", Requirement::url(), oneLink, true},
        {"url of two links", Requirement::url(), twoLinks, false},
        {"url of another scheme", Requirement::url(), otherScheme, false},
        {"isurl", Requirement::isurl(), oneLink, true},
        {"isurl of two links", Requirement::isurl(), twoLinks, false},
        {"urls", Requirement::urls(), twoLinks, true},
        {"urls of one link", Requirement::urls(), oneLink, true},
        {"urls of none", Requirement::urls(), plain, false},
        {"email", Requirement::email(), oneEmail, true},
        {"email of two", Requirement::email(), twoEmails, false},
        {"emails", Requirement::emails(), twoEmails, true},
        {"emails of one", Requirement::emails(), oneEmail, true},
        {"emails of none", Requirement::emails(), plain, false},
        {"path", Requirement::path(), withPath, true},
        {"path of none", Requirement::path(), plain, false},
        {"html", Requirement::html(), withHTML, true},
        {"html of none", Requirement::html(), plain, false},
        {"formatting", Requirement::formatting(), editable, true},
        {"formatting of blanks", Requirement::formatting(), blankEditable, true},
        {"formatting where nothing is editable", Requirement::formatting(), plain, false},
        {"misspelled", Requirement::misspelled(), misspelled, true},
        {"misspelled without guesses", Requirement::misspelled(), plain, false},
        {"fileRefs", Requirement::fileRefs(), withFileRefs, true},
        {"fileRefs of none", Requirement::fileRefs(), plain, false},
        {"not", Requirement::not_(Requirement::paste()), editable, true},
        {"not of a holding one", Requirement::not_(Requirement::text()), plain, false},
        {"double not", Requirement::not_(Requirement::not_(Requirement::text())), plain, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.requirement.isSatisfied(c.context, {}), c.expected) << c.name;
}

TEST(RequirementTest, ChecksOptionValues) {
    const SelectionContext context = contextWith("hello");
    const struct {
        Requirement requirement;
        Options options;
        bool expected;
    } cases[] = {
        {Requirement::option("mode", "fast"), {{"mode", "fast"}}, true},
        {Requirement::option("mode", "fast"), {{"mode", "Fast"}}, false},
        {Requirement::option("mode", "fast"), {{"mode", "fast "}}, false},
        {Requirement::option("mode", "fast"), {{"Mode", "fast"}}, false},
        {Requirement::option("mode", "fast"), {{"other", "fast"}}, false},
        {Requirement::option("mode", ""), {{"mode", ""}}, true},
        {Requirement::option("mode", ""), {{"other", "x"}}, false},
        // An empty map holds no value, not even an empty one.
        {Requirement::option("mode", ""), {}, false},
        {Requirement::not_(Requirement::option("mode", "")), {}, true},
        {Requirement::not_(Requirement::option("mode", "fast")), {{"mode", "slow"}}, true},
        // Names and values compare as canonically equal text.
        {Requirement::option("caf\u00e9", "\u00e9"), {{"cafe\u0301", "e\u0301"}}, true},
    };
    for (const auto& c : cases) {
        ::testing::Message options;
        for (const auto& [id, value] : c.options)
            options << id << "=" << value << " ";
        EXPECT_EQ(c.requirement.isSatisfied(context, c.options), c.expected)
            << ::testing::PrintToString(c.requirement) << " with " << options;
    }
}

TEST(RequirementTest, WordIsAShortSingleLine) {
    std::string combining40, combining41;
    for (int count = 0; count < 40; ++count)
        combining40 += "e\u0301";
    combining41 = combining40 + "e\u0301";
    const struct {
        std::string text;
        bool expected;
    } cases[] = {
        {"word", true},
        {"\n  word \r\n", true},
        {"a short phrase\twith a tab", true},
        {std::string(19, 'a') + "  " + std::string(19, 'b'), true},
        {std::string(20, 'a') + "  " + std::string(19, 'b'), false},
        {std::string(40, 'x'), true},
        {std::string(41, 'x'), false},
        {combining40, true},
        {combining41, false},
        {"two\nlines", false},
        {"two\rlines", false},
        {"two\vlines", false},
        {"two\flines", false},
        {"two\u0085lines", false},
        {"two\u2028lines", false},
        {"two\u2029lines", false},
        {"", false},
        {" \n\t ", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Requirement::word().isSatisfied(contextWith(c.text), {}), c.expected)
            << "text: \"" << c.text << "\"";
    }
}

// A requirement text from an extension file may hold any number of "!": reading, comparing,
// hashing, copying and releasing it must not recurse once per "!".
TEST(RequirementTest, LongNegationChainsAreHandledWithoutRecursion) {
    constexpr std::size_t depth = 100000;
    std::string text(depth, '!');
    text += "text";

    auto first = Requirement::parse(text);
    auto second = Requirement::parse(text);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(std::hash<Requirement>{}(*first), std::hash<Requirement>{}(*second));

    std::size_t negations = 0;
    const Requirement* current = &*first;
    for (; current->kind() == Requirement::Kind::not_; current = current->inner())
        ++negations;
    EXPECT_EQ(negations, depth);
    EXPECT_EQ(current->kind(), Requirement::Kind::text);

    EXPECT_TRUE(first->isSatisfied(contextWith("x"), {}));
    EXPECT_FALSE(Requirement::not_(*first).isSatisfied(contextWith("x"), {}));

    Requirement copy = *first;
    first.reset();
    EXPECT_EQ(copy, *second);
    EXPECT_FALSE(copy == Requirement::not_(*second));
    second.reset();
}

} // namespace

} // namespace velmo
