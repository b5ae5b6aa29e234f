#include "Selection/MenuCopyFinder.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using MenuCopyFinder::Candidate;
using MenuCopyFinder::FingerprintOutcome;
using Menu = std::vector<Candidate>;
using Found = std::optional<std::pair<std::size_t, std::size_t>>;

Candidate item(const char* key, int modifiers, bool enabled) {
    return {std::string(key), modifiers, enabled};
}

TEST(MenuCopyFinderTest, CopyCandidates) {
    const struct {
        Candidate candidate;
        bool expected;
    } cases[] = {
        {item("c", 0, true), true},       {item("C", 0, true), true},   {item("C", 1, true), false},
        {item("C", -1, true), false},     {item("C", 0, false), false}, {item("V", 0, true), false},
        {{std::nullopt, 0, true}, false}, {item("CC", 0, true), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuCopyFinder::isCopyCandidate(c.candidate), c.expected)
            << c.candidate.cmdChar.value_or("(none)") << " " << c.candidate.modifiers;
    }
}

TEST(MenuCopyFinderTest, FingerprintOutcome) {
    EXPECT_EQ(
        MenuCopyFinder::fingerprintOutcome({item("x", 0, true), item("C", 0, true), item("V", 0, true)}),
        FingerprintOutcome::matched(1));
    // A disabled Paste still marks the Edit menu.
    EXPECT_EQ(MenuCopyFinder::fingerprintOutcome({item("V", 0, false)}),
              FingerprintOutcome::matched(std::nullopt));
    EXPECT_EQ(MenuCopyFinder::fingerprintOutcome({item("C", 0, true), item("V", 1, true)}),
              FingerprintOutcome::noFingerprint());
}

TEST(MenuCopyFinderTest, CopyItemOverMenus) {
    const Menu quit = {item("Q", 0, true)};
    const Menu edit = {item("C", 1, true), item("c", 0, true)};
    const Menu disabledEdit = {item("v", 0, false), item("c", 0, false)};
    const struct {
        const char* name;
        std::vector<Menu> menus;
        bool exhausted;
        Found expected;
    } cases[] = {
        {"the marked menu with a disabled copy decides", {quit, edit, disabledEdit}, false, std::nullopt},
        {"no marked menu, walk complete", {quit, edit}, false, Found({1, 1})},
        {"no marked menu, walk cut short", {quit, edit}, true, std::nullopt},
        {"marked menu first", {{item("X", 0, true), item("c", 0, true)}, edit}, true, Found({0, 1})},
        {"no copy at all", {quit}, false, std::nullopt},
        {"no menus", {}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuCopyFinder::copyItem(c.menus, c.exhausted), c.expected) << c.name;
    }
}

} // namespace
} // namespace velmo
