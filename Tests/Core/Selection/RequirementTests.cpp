#include "Selection/Requirement.h"

#include <gtest/gtest.h>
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

    Requirement copy = *first;
    first.reset();
    EXPECT_EQ(copy, *second);
    EXPECT_FALSE(copy == Requirement::not_(*second));
    second.reset();
}

} // namespace

} // namespace velmo
