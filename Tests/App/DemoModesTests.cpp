/*
 * Exercises the demo modes' option parsing, the demo bar and the maker's demonstration snippet.
 * The option tests pass argument lists straight to DemoOptions and compare plain values. The bar
 * test sets the fixture's arguments, makes the controller, settles it and starts the demo, then
 * reads from the recording panel what was shown, called and pushed. The maker test expects an
 * empty list of problems.
 */
#include "Locale/L10n.h"
#include "Maker/MadeExtensionCheck.h"
#include "Support/ControllerFixture.h"
#include "Velmo/Controller/DemoModes.h"
#include "Velmo/Shell/SettingsWiring.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Arguments = std::vector<std::string>;

TEST(DemoOptionsTest, CountsAreStrictDecimalsKeptInTheirRange) {
    struct Case {
        Arguments arguments;
        std::int64_t bar;
        std::int64_t circles;
    };
    // A number outside the range is clamped: 0 and -3 become 1, and 12 circles become 5. Text that
    // is no strict decimal, such as "3x" or " 3", falls back to the defaults 7 and 5, and so does
    // a number too large to hold, which is not clamped. When an option is repeated, the first one
    // counts.
    const Case cases[] = {
        {{}, 7, 5},
        {{"--count=0", "--circles=0"}, 1, 1},
        {{"--count=-3", "--circles=12"}, 1, 5},
        {{"--count=abc", "--circles"}, 7, 5},
        {{"--count= 3", "--circles=3x"}, 7, 5},
        {{"--count=3x", "--circles= 2"}, 7, 5},
        {{"--count=+3", "--circles=+2"}, 3, 2},
        {{"--count=", "--circles=-"}, 7, 5},
        {{"--count=9", "--count=2"}, 9, 5},
        {{"--count=99999999999999999999999"}, 7, 5},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& argument : c.arguments)
            shown += argument + " ";
        EXPECT_EQ(DemoOptions::barCount(c.arguments), c.bar) << shown;
        EXPECT_EQ(DemoOptions::circleCount(c.arguments), c.circles) << shown;
    }
    // Empty and unreadable entries are skipped, and the rest of the list still counts.
    EXPECT_EQ(DemoOptions::installedCircles({"--installed=1,,x,3"}), (std::set<std::int64_t>{1, 3}));
    // A missing option means circle 0 is installed, while an option with an empty list means none
    // is.
    EXPECT_EQ(DemoOptions::installedCircles({}), std::set<std::int64_t>{0});
    EXPECT_EQ(DemoOptions::installedCircles({"--installed="}), std::set<std::int64_t>{});
}

TEST(DemoOptionsTest, TheAppearanceTakesTheOptionsInOrder) {
    const BarAppearance defaults;
    // An unknown theme name leaves the default theme in place.
    auto plain = DemoOptions::barAppearance({"--theme=sepia"});
    EXPECT_EQ(plain.theme, defaults.theme);
    EXPECT_FALSE(plain.colorTiles);
    // The later --no-magnify decides the hover here, so the result is none although --hover came
    // first.
    auto styled = DemoOptions::barAppearance({"--theme=chrome", "--tiles", "--grid", "--hover=bounce",
                                              "--no-magnify", "--no-ripple", "--no-shrink"});
    EXPECT_EQ(styled.theme, BarAppearance::Theme::chrome);
    EXPECT_TRUE(styled.colorTiles);
    EXPECT_EQ(styled.layout, BarAppearance::Layout::grid);
    EXPECT_EQ(styled.hover, BarAppearance::Hover::none);
    EXPECT_FALSE(styled.clickRipple);
    EXPECT_FALSE(styled.shrinkOnDismiss);
}

class BarDemoTest : public ControllerFixture {};

TEST_F(BarDemoTest, NineItemsRepeatTheSymbolsAndTheSeventhIsTheLanguageItem) {
    arguments = {"--demo-bar", "--count=9", "--labels"};
    auto& controller = makeLocal();
    settle();
    controller.startBarDemo();
    auto* panel = parts.panel;
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->shown.size(), 1u);
    EXPECT_TRUE(panel->labels.back());
    const auto& items = panel->shown[0];
    ASSERT_EQ(items.size(), 9u);
    std::vector<std::string> icons;
    // An item without an icon adds an empty string, so positions in icons match those in items.
    for (const auto& item : items)
        icons.push_back(item.icon ? item.icon->base.value : "");
    EXPECT_EQ(icons[7], "scissors");
    EXPECT_EQ(icons[8], "doc.on.doc");
    EXPECT_EQ(icons[6], DemoBar::flag("US"));
    EXPECT_EQ(items[6].tooltip,
              std::optional<std::string>(L10n::f("bar.holdForAlternates", {items[6].title})));
    // Titles are numbered from zero, so the fourth item carries 3.
    EXPECT_EQ(items[3].title, L10n::f("demo.item", {3L}));
    EXPECT_FALSE(panel->model().onReorder) << "the demo bar cannot be reordered";

    // Even items succeed, odd ones fail; both close the bar.
    items[2].perform();
    items[3].perform();
    EXPECT_EQ(panel->calls, (std::vector<std::string>{"show", "success", "finish current dismiss", "failure",
                                                      "finish current dismiss"}));
    // The language item's alternates: six flags, numbered from (6 + 1) * 10.
    items[6].openAlternates();
    ASSERT_EQ(panel->pushed.size(), 1u);
    const auto& alternates = panel->pushed[0];
    ASSERT_EQ(alternates.size(), 6u);
    EXPECT_EQ(alternates[0].id, "demo6.alt0");
    // The sixth alternate is 70 + 5 = 75.
    EXPECT_EQ(alternates[5].title, L10n::f("demo.item", {75L}));
    EXPECT_EQ(alternates[1].icon->base.value, DemoBar::flag("JP"));
}

// The maker's demonstration runs its snippet on "Velmo": the maker's own checks must let it run.
TEST(DemoMakerTest, TheDemonstrationSnippetPassesTheMakersChecks) {
    const auto problems = MadeExtensionCheck::problems(SettingsWiring::demoSnippet);
    EXPECT_TRUE(problems.empty()) << MadeExtensionProblem::message(problems);
}

} // namespace

} // namespace velmo
