/*
 * Checks the demonstration modes in three layers, from parsing to what appears on screen. Argument
 * lists go through the DemoOptions readers and the results are compared with expected options.
 * Those options are then turned into circle specs and finder content, which are checked value by
 * value. Last, BarDemoTest runs Demonstrations itself over a recording panel, callbacks in
 * DemoSurfaces and a manual queue on a fake clock, so a delayed step runs when a test advances the
 * queue. Each of those tests sets its arguments and surfaces before it calls make(), and calls
 * make() again after changing them.
 */
#include "Locale/L10n.h"
#include "Maker/MadeExtensionCheck.h"
#include "Sense/Classifier/IntentName.h"
#include "Support/ControllerDoubles.h"
#include "Velmo/Shell/SettingsWiring.h"
#include "VelmoLogic/Controller/DemoModes.h"
#include "VelmoLogic/Controller/Demonstrations.h"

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
    // A value that is not a whole decimal number falls back to the default, 7 for the bar and 5
    // for the circles; a blank before the digits or a letter after them is enough for that, and so
    // is a number too large for 64 bits. A number that parses is moved into range instead: 0 and
    // -3 become 1, and 12 circles become 5. A leading plus sign is accepted, and when an option is
    // repeated the first one counts, so 9 then 2 gives 9.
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
        // The rows share the same assertions, so the joined arguments are printed to tell which
        // row failed.
        std::string shown;
        for (const auto& argument : c.arguments)
            shown += argument + " ";
        EXPECT_EQ(DemoOptions::barCount(c.arguments), c.bar) << shown;
        EXPECT_EQ(DemoOptions::circleCount(c.arguments), c.circles) << shown;
    }
    // Empty pieces and pieces that are not numbers are dropped, leaving 1 and 3. A missing option
    // and an empty one differ: without the option circle 0 counts as installed, while an empty
    // list means that none is.
    EXPECT_EQ(DemoOptions::installedCircles({"--installed=1,,x,3"}), (std::set<std::int64_t>{1, 3}));
    EXPECT_EQ(DemoOptions::installedCircles({}), std::set<std::int64_t>{0});
    EXPECT_EQ(DemoOptions::installedCircles({"--installed="}), std::set<std::int64_t>{});
}

TEST(DemoOptionsTest, TheAppearanceTakesTheOptionsInOrder) {
    // An unknown theme is compared with a default-built appearance rather than a named theme, so
    // this test keeps holding if the default theme changes.
    const BarAppearance defaults;
    auto plain = DemoOptions::barAppearance({"--theme=sepia"});
    EXPECT_EQ(plain.theme, defaults.theme);
    EXPECT_FALSE(plain.colorTiles);
    auto styled = DemoOptions::barAppearance({"--theme=chrome", "--tiles", "--grid", "--hover=bounce",
                                              "--no-magnify", "--no-ripple", "--no-shrink"});
    EXPECT_EQ(styled.theme, BarAppearance::Theme::chrome);
    EXPECT_TRUE(styled.colorTiles);
    EXPECT_EQ(styled.layout, BarAppearance::Layout::grid);
    // Two of the arguments act on the hover: bounce is asked for first, then --no-magnify follows
    // and leaves none.
    EXPECT_EQ(styled.hover, BarAppearance::Hover::none);
    EXPECT_FALSE(styled.clickRipple);
    EXPECT_FALSE(styled.shrinkOnDismiss);
}

TEST(DemoOptionsTest, LayoutTipAndStepAreReadByExactName) {
    using Step = SenseFinderModel::Step;
    using Tip = DemoOptions::CircleTip;
    const Tip plus{Tip::Target::finderDot, 0};
    auto circle = [](std::int64_t index) { return Tip{Tip::Target::circle, index}; };
    struct Case {
        Arguments arguments;
        IntentCircleLayout layout;
        std::optional<Tip> tip;
        Step step;
    };
    // Names match by exact case, so "Drawer", "Plus" and "Ask" count as unknown and give orbit, no
    // tip and the store step. The steps "working" and "search" are not taken from the command line
    // either. A tip number follows the same strict reading as the counts but is not moved into a
    // range: +2 gives 2, a leading blank gives no tip, and -1 stays -1. The last row shows that
    // the first of repeated options wins for all three.
    const Case cases[] = {
        {{}, IntentCircleLayout::orbit, std::nullopt, Step::store},
        {{"--layout=cascade", "--tip=plus", "--step=ask"}, IntentCircleLayout::cascade, plus, Step::ask},
        {{"--layout=drawer", "--tip=3", "--step=make"}, IntentCircleLayout::drawer, circle(3), Step::make},
        {{"--layout=Drawer", "--tip=Plus", "--step=review"},
         IntentCircleLayout::orbit,
         std::nullopt,
         Step::review},
        {{"--layout=", "--tip=+2", "--step=working"}, IntentCircleLayout::orbit, circle(2), Step::store},
        {{"--tip= 1", "--step=search"}, IntentCircleLayout::orbit, std::nullopt, Step::store},
        {{"--tip=-1", "--step=Ask"}, IntentCircleLayout::orbit, circle(-1), Step::store},
        {{"--layout=cascade", "--layout=drawer", "--tip=1", "--tip=plus", "--step=make", "--step=ask"},
         IntentCircleLayout::cascade,
         circle(1),
         Step::make},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& argument : c.arguments)
            shown += argument + " ";
        const auto circles = DemoOptions::circles(c.arguments);
        EXPECT_EQ(circles.layout, c.layout) << shown;
        EXPECT_EQ(circles.tip, c.tip) << shown;
        EXPECT_EQ(DemoOptions::finder(c.arguments).step, c.step) << shown;
    }
}

TEST(DemoOptionsTest, TheFinderTakesItsThemeTilesAndInstallStates) {
    const auto plain = DemoOptions::finder({"--theme=sepia"});
    EXPECT_EQ(plain.theme, BarAppearance::Theme::glass) << "not a theme: the finder's own glass";
    EXPECT_FALSE(plain.tiles);
    EXPECT_FALSE(plain.installing);
    EXPECT_FALSE(plain.error);
    const auto styled = DemoOptions::finder({"--theme=midnight", "--tiles", "--installing", "--error"});
    EXPECT_EQ(styled.theme, BarAppearance::Theme::midnight);
    EXPECT_TRUE(styled.tiles);
    EXPECT_TRUE(styled.installing);
    EXPECT_TRUE(styled.error);
}

TEST(DemoCirclesTest, InstalledCirclesRunTheMadeUpActionAndTheRestOfferToFindOne) {
    DemoOptions::Circles options;
    options.count = 5;
    // Index 7 lies past the five circles and must simply have no effect.
    options.installed = {1, 3, 7};
    const auto specs = DemoCircles::specs(options);
    ASSERT_EQ(specs.size(), 5u);
    // The certainty goes with the position of the circle and not with its installed state: circles
    // 1 and 3 are both installed, yet one is certain and the other a candidate.
    const SenseCertainty certainties[] = {SenseCertainty::certain, SenseCertainty::certain,
                                          SenseCertainty::candidate, SenseCertainty::candidate,
                                          SenseCertainty::needsMeaning};
    for (std::size_t index = 0; index < specs.size(); ++index) {
        const auto& spec = specs[index];
        const bool installed = index == 1 || index == 3;
        EXPECT_EQ(spec.id, DemoCircles::intents[index]);
        EXPECT_EQ(spec.certainty, certainties[index]) << spec.id;
        EXPECT_EQ(spec.installed, installed) << spec.id;
        EXPECT_EQ(spec.hint, installed ? L10n::f("sense.circle.run", {std::string("DeepL")})
                                       : L10n::t("sense.plus.tooltip"))
            << spec.id;
        // The comparison works in both directions: an installed circle must name the action in its
        // tip, and one that is not installed must not mention it.
        EXPECT_EQ(spec.tip.find("DeepL") != std::string::npos, installed) << spec.tip;
        EXPECT_FALSE(spec.symbol.empty()) << spec.id;
    }
    // More circles than there are certainties never reads past them.
    options.count = 12;
    EXPECT_EQ(DemoCircles::specs(options).size(), 5u);
    // The count is set directly here, without passing the option reader and its range, so specs
    // has to keep the bounds itself: 12 gives five circles and 0 still gives one.
    options.count = 0;
    EXPECT_EQ(DemoCircles::specs(options).size(), 1u);
}

TEST(DemoFinderTest, TheFinderIsFilledWithTheDemoContentAndItsInstallStates) {
    SenseFinderModel model;
    DemoFinder::fill(model, DemoOptions::finder({"--step=review", "--installing", "--error"}));
    const auto& entries = model.storeEntries.get();
    ASSERT_EQ(entries.size(), 3u);
    std::set<std::string> urls;
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.version, "1.0");
        EXPECT_EQ(entry.size, 1);
        EXPECT_EQ(entry.license, "MIT");
        EXPECT_EQ(entry.sha256, std::string(64, '0'));
        EXPECT_FALSE(entry.unlisted);
        // The .invalid top-level domain is reserved and never resolves, so a demo entry's address
        // cannot lead to a real download.
        EXPECT_NE(entry.downloadURL.find(".invalid/"), std::string::npos) << "a host that resolves";
        urls.insert(entry.downloadURL);
    }
    // Three distinct addresses from three entries: a set would shrink if two of them shared one.
    EXPECT_EQ(urls.size(), 3u);
    EXPECT_EQ(entries[0].shortcode, "demo1");
    EXPECT_EQ(entries[1].identifier, std::optional<std::string>("demo.two"));
    EXPECT_EQ(entries[1].icon, std::optional<std::string>("symbol:textformat"));
    EXPECT_EQ(entries[2].name, "Shorten");
    EXPECT_EQ(entries[2].icon, std::nullopt);
    std::vector<std::string> choices;
    for (const auto& choice : model.choices.get())
        choices.push_back(choice.id);
    EXPECT_EQ(choices, (std::vector<std::string>{"translate", "define", "cleanup"}));
    EXPECT_EQ(model.choices.get()[1].want, IntentName::sentence("define"));
    EXPECT_EQ(model.intentName.get(), IntentName::shortName("rewrite"));
    EXPECT_EQ(model.wantName.get(), IntentName::sentence("rewrite"));
    EXPECT_EQ(model.snippet.get(), "// demo\nreturn text.trim()");
    EXPECT_EQ(model.snippetName.get(), "Demo");
    EXPECT_EQ(model.step.get(), SenseFinderModel::Step::review);
    // With both flags on, the first entry is shown installing while the second carries the error,
    // so the two states can be seen side by side.
    EXPECT_EQ(model.installingID.get(), std::optional<std::string>("demo1"));
    EXPECT_TRUE(model.busy.get());
    EXPECT_EQ(model.installError.get(), std::optional<FinderInstallError>(FinderInstallError{
                                            "demo2", "Download failed: the file is damaged."}));

    // Filled again without the flags, the kept panel shows no install left over.
    DemoFinder::fill(model, DemoOptions::finder({}));
    EXPECT_EQ(model.step.get(), SenseFinderModel::Step::store);
    EXPECT_EQ(model.installingID.get(), std::nullopt);
    EXPECT_FALSE(model.busy.get());
    EXPECT_EQ(model.installError.get(), std::nullopt);
}

// The demonstrations over a recording bar, the main queue manual on a fake clock.
class BarDemoTest : public ::testing::Test {
protected:
    // Builds new demonstrations from the current arguments and surfaces. The new object is
    // complete before the assignment destroys the one from an earlier call, so for a moment both
    // exist.
    Demonstrations& make() {
        demos = std::make_unique<Demonstrations>(
            Demonstrations::Environment{main, screens, panel, nullptr, arguments, surfaces});
        return *demos;
    }

    // The order of these members matters. The queue is built on the clock and the panel on the
    // trail, so each must come after what it uses; demos stands last so that it is destroyed
    // first, while everything it was given is still alive.
    Time::FakeClock clock;
    ManualQueue main{clock};
    FixedScreens screens;
    std::vector<std::string> trail;
    RecordingPanel panel{trail};
    Arguments arguments;
    DemoSurfaces surfaces;
    std::unique_ptr<Demonstrations> demos;
};

TEST_F(BarDemoTest, NineItemsRepeatTheSymbolsAndTheSeventhIsTheLanguageItem) {
    arguments = {"--demo-bar", "--count=9", "--labels"};
    make().startBarDemo();
    auto* panel = &this->panel;
    ASSERT_EQ(panel->shown.size(), 1u);
    EXPECT_TRUE(panel->labels.back());
    const auto& items = panel->shown[0];
    ASSERT_EQ(items.size(), 9u);
    std::vector<std::string> icons;
    for (const auto& item : items)
        icons.push_back(item.icon ? item.icon->base.value : "");
    EXPECT_EQ(icons[7], "scissors");
    EXPECT_EQ(icons[8], "doc.on.doc");
    EXPECT_EQ(icons[6], DemoBar::flag("US"));
    EXPECT_EQ(items[6].tooltip,
              std::optional<std::string>(L10n::f("bar.holdForAlternates", {items[6].title})));
    // Titles count from zero like the indexes, so items[3] is number 3.
    EXPECT_EQ(items[3].title, L10n::f("demo.item", {3L}));
    EXPECT_FALSE(panel->model().press.onReorder) << "the demo bar cannot be reordered";

    // Even items succeed, odd ones fail; both close the bar.
    items[2].perform();
    items[3].perform();
    // The calls pile up from the start of the demo, so one list proves the order too: the result
    // is shown before the bar is told to close.
    EXPECT_EQ(panel->calls, (std::vector<std::string>{"show", "success", "finish current dismiss", "failure",
                                                      "finish current dismiss"}));
    // The language item's alternates: six flags, numbered from (6 + 1) * 10.
    items[6].openAlternates();
    ASSERT_EQ(panel->pushed.size(), 1u);
    const auto& alternates = panel->pushed[0];
    ASSERT_EQ(alternates.size(), 6u);
    EXPECT_EQ(alternates[0].id, "demo6.alt0");
    // The last of the six alternates carries 70 + 5 = 75.
    EXPECT_EQ(alternates[5].title, L10n::f("demo.item", {75L}));
    EXPECT_EQ(alternates[1].icon->base.value, DemoBar::flag("JP"));
}

TEST_F(BarDemoTest, TheCirclesComeWithTheBarAndTheirTipOneAndAHalfSecondsLater) {
    struct Case {
        Arguments arguments;
        bool circles;
        std::optional<DemoOptions::CircleTip> tip;
    };
    const Case cases[] = {
        {{"--demo-bar"}, false, std::nullopt},
        {{"--demo-bar", "--circles"}, true, std::nullopt},
        {{"--demo-bar", "--circles=3", "--layout=cascade", "--tip=2", "--theme=midnight"},
         true,
         DemoOptions::CircleTip{DemoOptions::CircleTip::Target::circle, 2}},
        {{"--demo-bar", "--circles=3", "--tip=plus"},
         true,
         DemoOptions::CircleTip{DemoOptions::CircleTip::Target::finderDot, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        arguments = c.arguments;
        // The callbacks below refer to these two vectors, which live for one pass of the loop; the
        // queue is advanced past the tip's delay within the same pass, while they still exist.
        std::vector<std::pair<BarAppearance, DemoOptions::Circles>> shown;
        std::vector<DemoOptions::CircleTip> hovered;
        surfaces.showCircles = [&](const BarAppearance& appearance, const DemoOptions::Circles& options) {
            shown.emplace_back(appearance, options);
        };
        surfaces.hover = [&](const DemoOptions::CircleTip& tip) { hovered.push_back(tip); };
        make().startBarDemo();
        ASSERT_EQ(shown.size(), c.circles ? 1u : 0u);
        if (c.circles) {
            EXPECT_EQ(shown[0].first, DemoOptions::barAppearance(c.arguments)) << "the bar's own appearance";
            EXPECT_EQ(shown[0].second.layout, DemoOptions::circles(c.arguments).layout);
            EXPECT_EQ(shown[0].second.count, DemoOptions::circles(c.arguments).count);
        }
        // Stopping one millisecond short and then adding it pins the delay exactly: an earlier
        // hover fails the first check, a later one the second. Rows without a tip must stay empty
        // at both points.
        main.advance(DemoCircles::tipDelay - std::chrono::milliseconds(1));
        EXPECT_TRUE(hovered.empty()) << "hovered too early";
        main.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(hovered, c.tip ? std::vector<DemoOptions::CircleTip>{*c.tip}
                                 : std::vector<DemoOptions::CircleTip>{});
    }

    // Demonstrations gone before the tip is due hover nothing.
    arguments = {"--demo-bar", "--circles", "--tip=plus"};
    int hovers = 0;
    // The callbacks left by the loop refer to vectors that ended with its last pass. This run asks
    // for circles again, so they must be cleared before the demo starts.
    surfaces = {};
    surfaces.hover = [&](const DemoOptions::CircleTip&) { ++hovers; };
    make().startBarDemo();
    // The queue outlives the demonstrations, so the advance below reaches the moment of the tip
    // with its owner already destroyed.
    demos.reset();
    main.advance(DemoCircles::tipDelay);
    EXPECT_EQ(hovers, 0);
}

TEST_F(BarDemoTest, TheFinderDemoIsAskedWithItsOptionsLeftOfTheScreensMiddle) {
    arguments = {"--demo-finder", "--theme=chrome", "--step=make", "--error"};
    screens.visible = {100, 40, 1340, 860};
    make().startFinderDemo(); // nothing bound: nothing happens
    std::vector<std::pair<DemoOptions::Finder, Rect>> shown;
    surfaces.showFinder = [&](const DemoOptions::Finder& options, const Rect& anchor) {
        shown.emplace_back(options, anchor);
    };
    make().startFinderDemo();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first.theme, BarAppearance::Theme::chrome);
    EXPECT_EQ(shown[0].first.step, SenseFinderModel::Step::make);
    EXPECT_TRUE(shown[0].first.error);
    // The middle of the visible area is x = 100 + 670 = 770 and y = 40 + 430 = 470. The anchor
    // starts at x = 400, which is 370 left of it, and at y = 350.
    EXPECT_EQ(shown[0].second, (Rect{400, 40 + 430 - 120, 100, 20}));
    EXPECT_TRUE(panel.shown.empty()) << "the finder demo shows no bar";
}

// The maker's demonstration runs its snippet on "Velmo": the maker's own checks must let it run.
TEST(DemoMakerTest, TheDemonstrationSnippetPassesTheMakersChecks) {
    const auto problems = MadeExtensionCheck::problems(SettingsWiring::demoSnippet);
    EXPECT_TRUE(problems.empty()) << MadeExtensionProblem::message(problems);
}

} // namespace

} // namespace velmo
