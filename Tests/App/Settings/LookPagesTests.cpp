// The appearance and bar layout pages offscreen: theme cards and their miniatures, the appearance
// controls and live preview, the layout controls, the designer's canvas and tray under real
// pointer gestures, the order list from the keyboard, and what Tab reaches.

#include "Base/Defaults.h"
#include "Extension/ExtensionPackage.h"
#include "Locale/L10n.h"
#include "Support/BarModelTesting.h"
#include "Support/EmptyIconStore.h"
#include "Support/OffscreenApplication.h"
#include "Support/WidgetGestures.h"
#include "Velmo/Bar/BarView.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Settings/ActionsTab.h"
#include "Velmo/Settings/AppearancePage.h"
#include "Velmo/Settings/LayoutDesignerPage.h"
#include "Velmo/Settings/ThemeCards.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace velmo {
namespace {
using namespace gestures;
using testing::LanguageScope;
using Theme = BarAppearance::Theme;

// The action's ID is the extension's ID plus ".0", the index of its single action. "ext.tidy"
// therefore gives "ext.tidy.0", the ID the layout tests look for in the order and in the hidden
// set.
ActionItem extensionItem(const std::string& extension) {
    // The package is shared because the item's kind keeps it; this function gives up its own
    // pointer in the return statement.
    auto package = std::make_shared<ExtensionPackage>(extension, "Tidy", "/tmp/none");
    package->actions.emplace_back("Tidy up", ExtensionActionKind::NoOp{});
    // A copy, taken before the package is moved away. Arguments are evaluated in no fixed order,
    // so reading the title through the package in the same call could meet an already emptied
    // pointer.
    const auto action = package->actions.front();
    return ActionItem(extension + ".0", action.title, IconSpec::symbol("star"), {},
                      ActionKind::extensionAction(std::move(package), action));
}

// By class name: this program's copies of Qt's class descriptions are not the library's, so Qt's
// own type tests (findChildren) would find nothing.
std::vector<QCheckBox*> checkBoxesIn(QObject* root) {
    std::vector<QCheckBox*> found;
    // Depth first in child order, so the result follows the order in which the widgets were added
    // to their parents.
    for (QObject* child : root->children()) {
        // The cast is unchecked and rests on the name test just before it, which also accepts
        // classes derived from QCheckBox.
        if (child->inherits("QCheckBox")) found.push_back(static_cast<QCheckBox*>(child));
        for (QCheckBox* deeper : checkBoxesIn(child))
            found.push_back(deeper);
    }
    return found;
}

// Joins a real settings model to the bar model, clock and motion preferences of the base fixture,
// so that a test can change a setting or click a control and then read the result from either
// side.
class LookPagesTest : public testing::BarModelTest {
protected:
    LookPagesTest() {
        // Qt needs its application object before any widget is made, so this comes ahead of
        // everything a test builds.
        offscreenApplication();
        language =
            std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
        SettingsModel::Services services;
        services.main = &queue;
        // The bar model of the base fixture doubles as the preview bar, which lets a test look at
        // the preview through `model`.
        services.previewBar = model;
        // The save callback stores nothing and only counts, so a test can tell one save from two
        // or none.
        settings = SettingsModel::make(
            VelmoSettings(), language, [this](const VelmoSettings&) { ++saves; }, services);
        // The look holds plain pointers to members of the base fixture. Those are destroyed after
        // this class's own members, so the pointers stay valid for as long as `look` exists. The
        // screen is a fixed 1440 by 900 rectangle, whatever machine runs the test.
        look = SettingsLook{&clock, &velmo::testing::emptyIconStore(), &measurer, [] {
                                return std::optional<Rect>(Rect{0, 0, 1440, 900});
                            }};
    }

    // Changes a copy and sets it as a whole, so observers see one change however many fields
    // `change` touches. The events are processed before returning, so an open page has caught up
    // when the caller checks it.
    void edit(const std::function<void(VelmoSettings&)>& change) {
        VelmoSettings next = settings->settings.get();
        change(next);
        settings->settings.set(next);
        QApplication::processEvents();
    }

    // Builds a page into the caller's pointer. On a second call the new page is constructed before
    // the old one is deleted, so pointers to the old page's widgets must be fetched again
    // afterwards.
    template <typename Page> Page& show(std::unique_ptr<Page>& page) {
        page = std::make_unique<Page>(settings, preferences, look);
        // The size is set before showing and the events run after it, so frames and visibility are
        // settled when a test measures them.
        page->resize(820, 1400);
        page->show();
        QApplication::processEvents();
        return *page;
    }

    // Declared first, so English is in force before the language model is made and until the other
    // members of this class are gone.
    LanguageScope english{AppLanguage::en};
    MemoryDefaults defaults;
    std::shared_ptr<LanguageModel> language;
    std::shared_ptr<SettingsModel> settings;
    SettingsLook look;
    // Tests compare this with a value noted just before the gesture, not with zero, so earlier
    // saves do not matter.
    int saves = 0;
};

// --- Theme cards ----------------------------------------------------------------------------------

TEST_F(LookPagesTest, AutoCardShowsGlassAboveMidnightWithTheSecondOfTwoIconsHighlighted) {
    ThemeCard card(Theme::automatic);
    const std::vector<MiniBar> minis = card.miniatures();
    ASSERT_EQ(minis.size(), 2U);
    EXPECT_EQ(minis[0].theme, Theme::glass);
    EXPECT_EQ(minis[1].theme, Theme::midnight);
    for (const MiniBar& mini : minis) {
        EXPECT_EQ(mini.icons, 2);
        // The highlight is checked by its symbol and not by its index, so the test also holds the
        // order of the symbol list in place.
        EXPECT_EQ(MiniBar::symbols[static_cast<std::size_t>(mini.highlighted())], "magnifyingglass");
        // With the 82 expected for three icons below, one more icon widens the miniature by 26.
        EXPECT_EQ(mini.width(), 56);
    }
    EXPECT_EQ(ThemeCard(Theme::chrome).miniatures().front().icons, 3);
    EXPECT_EQ(ThemeCard(Theme::chrome).miniatures().front().width(), 82);
}

TEST_F(LookPagesTest, MidnightStaysDarkAndChromeLightUnderBothSchemesGlassFollows) {
    struct Case {
        Theme theme;
        bool windowDark;
        bool dark;
    };
    const Case cases[] = {{Theme::midnight, false, true}, {Theme::midnight, true, true},
                          {Theme::chrome, false, false},  {Theme::chrome, true, false},
                          {Theme::glass, false, false},   {Theme::glass, true, true}};
    // `dark()` is checked for all six cases, the painted result only for the two themes that keep
    // their scheme.
    for (const Case& c : cases) {
        const MiniBar mini{c.theme, 3, c.windowDark};
        EXPECT_EQ(mini.dark(), c.dark) << rawValue(c.theme) << c.windowDark;
        if (c.theme == Theme::glass) continue;
        QImage image(90, 30, QImage::Format_ARGB32_Premultiplied);
        // The grey has a lightness of 128, between the limits 100 and 160 used below. A miniature
        // that painted nothing at the sampled point would fail as a dark bar and as a light one.
        image.fill(QColor(128, 128, 128));
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // Drawn 4 pixels in from both edges. The sample below adds the same 4, so it reads the
            // point (28, 11) of the miniature itself.
            mini.draw(painter, QPointF(4, 4));
        }
        // Between the first and the second icon, on the bar's own background.
        const int lightness = image.pixelColor(4 + 28, 4 + 11).lightness();
        if (c.dark)
            EXPECT_LT(lightness, 100) << rawValue(c.theme) << c.windowDark;
        else
            EXPECT_GT(lightness, 160) << rawValue(c.theme) << c.windowDark;
    }
}

TEST_F(LookPagesTest, ExactlyTheCurrentThemesCardIsSelectedAndItsPaddingTakesClicks) {
    // Set before the page exists, so this covers the selection a page starts with; the clicks
    // further down cover a change while it is open.
    edit([](VelmoSettings& next) { next.appearance.theme = Theme::midnight; });
    std::unique_ptr<AppearancePage> page;
    show(page);
    const auto& cards = page->cards();
    ASSERT_EQ(cards.size(), 4U);
    for (ThemeCard* card : cards) {
        const bool current = card->theme() == Theme::midnight;
        EXPECT_EQ(card->selected(), current);
        // Qt gives null for an object without an accessible interface, hence the fatal check
        // before it is used.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(card);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->state().selected, current) << rawValue(card->theme());
        EXPECT_EQ(reader->text(QAccessible::Name), card->themeName());
        EXPECT_FALSE(card->themeName().isEmpty());
        // The left edge, halfway down: the accent border is 2 points wide on the selected card only.
        const QImage image = card->grab().toImage();
        const QColor edge = image.pixelColor(1, image.height() / 2);
        const QColor accent = card->palette().color(QPalette::Highlight);
        // The saturation test is needed because Qt reports a hue of -1 for greys. With an accent
        // hue of 5 a grey edge would differ by only 6 and pass the hue test alone.
        const bool accented = std::abs(edge.hue() - accent.hue()) < 12 && edge.saturation() > 100;
        EXPECT_EQ(accented, current) << rawValue(card->theme());
    }

    // A click in the padding beside the thumbnail chooses the theme; choosing it again saves nothing.
    const int before = saves;
    // The cards are in a fixed order with Chrome last; the theme expected after the click confirms
    // that this is the right card.
    ThemeCard* chrome = cards[3];
    // Three points from the left edge lies just inside the 2 point border, so it is the card and
    // not its thumbnail that must take the click.
    mouseClick(chrome, Qt::LeftButton, {}, QPointF(3, chrome->height() / 2.0));
    EXPECT_EQ(settings->settings->appearance.theme, Theme::chrome);
    EXPECT_EQ(saves, before + 1);
    mouseClick(chrome, Qt::LeftButton, {}, QPointF(3, chrome->height() / 2.0));
    EXPECT_EQ(saves, before + 1);
    EXPECT_TRUE(cards[3]->selected());
    EXPECT_FALSE(cards[2]->selected());
}

// --- Appearance page ------------------------------------------------------------------------------

TEST_F(LookPagesTest, AppearancePageDrivesTheRealPreviewBarAndItsNotes) {
    std::unique_ptr<AppearancePage> page;
    show(page);
    ASSERT_NE(page->preview(), nullptr);
    // The page must show the bar model handed to it through the services and not one of its own;
    // the item counts below are read from that model.
    EXPECT_EQ(page->preview()->model(), model);
    EXPECT_EQ(model->items->size(), 5U);
    EXPECT_FALSE(model->effects.appeared.get()); // the entry motion replays on every visit
    // The entry motion depends on the test's own time, so nothing appears until it is advanced.
    advance(0.2);
    EXPECT_TRUE(model->effects.appeared.get());
    EXPECT_FALSE(page->previewFrame()->accessibleName().isEmpty());
    // A picture to a screen reader, without the sample items as buttons.
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(page->preview());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->childCount(), 0);
    EXPECT_EQ(picture->text(QAccessible::Name).toStdString(), L10n::t("settings.appearance.preview"));

    // `isVisible` is true only if all parents are shown as well, so these checks need the page to
    // be on screen.
    EXPECT_FALSE(page->gridNote()->isVisible());
    edit([](VelmoSettings& next) { next.appearance.layout = BarAppearance::Layout::grid; });
    EXPECT_TRUE(page->gridNote()->isVisible());
    // The row preview has five sample items; the grid must bring more than that.
    EXPECT_GT(model->items->size(), 5U);

    edit([](VelmoSettings& next) { next.appearance.hover = BarAppearance::Hover::none; });
    EXPECT_EQ(page->hoverNote()->text(),
              QString::fromStdString(L10n::t("settings.appearance.hoverNote.none")));
    EXPECT_FALSE(page->reduceMotionNote()->isVisible());
    // Set before the edit, so that the page already finds motion reduced when it reacts to the new
    // hover setting.
    preferences.reduce = true;
    edit([](VelmoSettings& next) { next.appearance.hover = BarAppearance::Hover::push; });
    EXPECT_TRUE(page->reduceMotionNote()->isVisible());
}

TEST_F(LookPagesTest, EveryAppearanceSwitchWritesItsOwnField) {
    std::unique_ptr<AppearancePage> page;
    show(page);
    // Pairs the title of a switch with a pointer to the field it must write. A new switch is
    // covered by adding a line to the table.
    struct Case {
        const char* titleKey;
        bool BarAppearance::*field;
    };
    const Case cases[] = {
        {"settings.appearance.avoidBars", &BarAppearance::avoidOtherBars},
        {"settings.appearance.startExpanded", &BarAppearance::startExpanded},
        {"settings.appearance.hoverMore", &BarAppearance::hoverExpandMore},
        {"settings.appearance.ripple", &BarAppearance::clickRipple},
        {"settings.appearance.clickShine", &BarAppearance::clickShine},
        {"settings.appearance.shrink", &BarAppearance::shrinkOnDismiss},
        {"settings.appearance.tiles", &BarAppearance::colorTiles},
    };
    for (const Case& c : cases) {
        QCheckBox* box = nullptr;
        // The boxes are found by the name a screen reader gets, so a switch without its accessible
        // name fails here too.
        for (QCheckBox* candidate : checkBoxesIn(page.get())) {
            if (candidate->accessibleName() == QString::fromStdString(L10n::t(c.titleKey))) box = candidate;
        }
        ASSERT_NE(box, nullptr) << c.titleKey;
        // The starting value is read and not assumed, so the test does not depend on the defaults.
        // Each field is expected to flip from whatever it was.
        const bool before = settings->settings->appearance.*(c.field);
        EXPECT_EQ(box->isChecked(), before) << c.titleKey;
        box->click();
        EXPECT_EQ(settings->settings->appearance.*(c.field), !before) << c.titleKey;
    }
}

// --- Layout page ----------------------------------------------------------------------------------

class LayoutPageTest : public LookPagesTest {
protected:
    // Three built-in actions and then one extension action. With no saved order and nothing
    // hidden, the canvas shows them as tiles 0 to 3 in this sequence, and the tests rely on those
    // indexes.
    LayoutPageTest() {
        settings->allActions.set({builtinItem("builtin.copy", "Copy"),
                                  builtinItem("builtin.search", "Search"),
                                  builtinItem("builtin.paste", "Paste"), extensionItem("ext.tidy")});
    }

    static ActionItem builtinItem(const std::string& id, const std::string& title) {
        // Each item gets the copy kind whatever its title says; these tests tell items apart by ID
        // and title and do not run them.
        return ActionItem(id, title, IconSpec::symbol("star"), {}, ActionKind::builtin(BuiltinKind::copy));
    }

    // A point of a tile in the canvas widget.
    QPointF tileCentre(const LayoutDesignerPage& page, std::size_t index) const {
        // The frame is the one at the time of the call. A drop moves the tiles, so the centre has
        // to be read again for the next gesture; an index past the last tile throws.
        return page.canvas()->tiles().at(index).frame.center();
    }

    // Presses at `from` in `source`, moves in steps to `to` in `target` and releases there; the
    // pressed widget keeps the pointer, as the window system's implicit grab does.
    void dragBetween(QWidget* source, QPointF from, QWidget* target, QPointF to) {
        mousePress(source, Qt::LeftButton, {}, from);
        // The end point goes from the target to the window and from there to the source, so both
        // widgets must stand in the same window. The result may lie outside the source, even at
        // negative coordinates.
        const QPointF end = source->mapFrom(target->window(), target->mapTo(target->window(), to));
        // Going from x = 10 to x = 60 gives moves at 20, 30, 40, 50 and 60, so the last move is
        // already at the place of the release.
        for (int step = 1; step <= 5; ++step)
            mouseMove(source, from + (end - from) * (step / 5.0), Qt::LeftButton);
        mouseRelease(source, Qt::LeftButton, {}, end);
        QApplication::processEvents();
    }

    std::unique_ptr<LayoutDesignerPage> page;
};

TEST_F(LayoutPageTest, StepperStopsAtFourAndSixteenAndTheRowLayoutKeepsTheColumns) {
    show(page);
    EXPECT_FALSE(page->stepperRow()->isVisible());
    page->gridButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(settings->settings->appearance.layout, BarAppearance::Layout::grid);
    EXPECT_TRUE(page->stepperRow()->isVisible());
    // Each pair is the number asked for and the number kept: 2 is raised to 4, 12 passes unchanged
    // and 40 is lowered to 16.
    for (const auto& [asked, kept] : std::vector<std::pair<int, int>>{{2, 4}, {12, 12}, {40, 16}}) {
        page->stepper()->setValue(asked);
        EXPECT_EQ(settings->settings->appearance.gridColumns(), kept) << asked;
    }
    // At the upper limit a step must change nothing; a stepper that wrapped round would jump back
    // to 4.
    page->stepper()->stepUp();
    EXPECT_EQ(settings->settings->appearance.gridColumns(), 16);
    EXPECT_FALSE(page->stepper()->accessibleName().isEmpty());

    EXPECT_FALSE(page->pushNote()->isVisible());
    // The push note needs both the grid and the push hover. It is absent before this edit and goes
    // again when the row layout returns.
    edit([](VelmoSettings& next) { next.appearance.hover = BarAppearance::Hover::push; });
    EXPECT_TRUE(page->pushNote()->isVisible());

    page->rowButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(page->stepperRow()->isVisible());
    EXPECT_FALSE(page->pushNote()->isVisible());
    // The column count outlives the switch to the row, so going back to the grid finds it as it
    // was.
    EXPECT_EQ(settings->settings->appearance.gridColumns(), 16);
}

TEST_F(LayoutPageTest, EmptyCanvasAndTrayShowTheirNotes) {
    show(page);
    EXPECT_TRUE(page->tray()->showsEmptyNote());
    // The tray still offers both sources.
    ASSERT_EQ(page->tray()->chips().size(), 2U);
    // Hiding all four actions swaps the two states: the canvas is empty and the tray is not.
    edit([](VelmoSettings& next) {
        next.disabledActionIDs = {"builtin.copy", "builtin.search", "builtin.paste", "ext.tidy.0"};
    });
    EXPECT_EQ(page->canvas()->form(), DesignerCanvas::Form::empty);
    EXPECT_FALSE(page->tray()->showsEmptyNote());
    // The two sources plus the four hidden actions.
    EXPECT_EQ(page->tray()->chips().size(), 6U);
}

TEST_F(LayoutPageTest, OneGridRowIsACapsuleTwoRowsAreRoundedAndPadded) {
    show(page);
    edit([](VelmoSettings& next) {
        next.appearance.layout = BarAppearance::Layout::grid;
        next.disabledActionIDs = {"builtin.paste", "ext.tidy.0"};
    });
    // Two items stand in one row.
    EXPECT_EQ(page->canvas()->form(), DesignerCanvas::Form::grid);
    // A single row has no corner radius of its own; only from two rows on is a number given.
    EXPECT_FALSE(page->canvas()->cornerRadius());
    EXPECT_EQ(page->canvas()->verticalPadding(), 0);
    EXPECT_EQ(page->canvas()->barRect().height(), 36);

    // Four are squared into two rows of two.
    edit([](VelmoSettings& next) { next.disabledActionIDs.clear(); });
    EXPECT_EQ(page->designer().canvasColumns(), 2);
    EXPECT_EQ(page->canvas()->cornerRadius(), 14);
    EXPECT_EQ(page->canvas()->verticalPadding(), 4);
    // Two rows of 36 and the padding of 4 above and below make 80.
    EXPECT_EQ(page->canvas()->barRect().height(), 2 * 36 + 8);
}

TEST_F(LayoutPageTest, DraggingOnTheCanvasAndFromTheTrayWritesTheOrder) {
    show(page);
    DesignerCanvas* canvas = page->canvas();
    ASSERT_EQ(canvas->tiles().size(), 4U);
    // The first tile dragged past the third lands third.
    const QPointF first = tileCentre(*page, 0);
    // The release is 10 points beyond the centre of the third tile, which places the dragged tile
    // after it and not before.
    dragBetween(canvas, first, canvas, tileCentre(*page, 2) + QPointF(10, 0));
    EXPECT_EQ(settings->settings->actionOrder,
              (std::vector<std::string>{"builtin.search", "builtin.paste", "builtin.copy", "ext.tidy.0"}));
    // The drag state is shared through the settings model, so it must be cleared once the pointer
    // is released.
    EXPECT_FALSE(settings->designer().drag.get());

    // A spacer from the tray dropped at the front of the bar.
    const QPointF source = page->tray()->chips().at(0).frame.center();
    dragBetween(page->tray(), source, canvas, tileCentre(*page, 0) - QPointF(12, 0));
    ASSERT_EQ(settings->settings->actionOrder.size(), 5U);
    // Only the prefix is compared, because the rest of a new spacer's ID is not known to the test.
    EXPECT_TRUE(settings->settings->actionOrder.front().starts_with("spacer."));

    // The extension's tile dragged onto the tray is hidden.
    const int saved = saves;
    // The spacer at the front has moved every tile on by one, so the extension's tile is now at
    // index 4 and no longer at 3.
    dragBetween(canvas, tileCentre(*page, 4), page->tray(), QPointF(40, 20));
    EXPECT_EQ(settings->settings->disabledActionIDs, (std::set<std::string>{"ext.tidy.0"}));
    // The whole gesture counts as one save, although the pointer moved in five steps.
    EXPECT_EQ(saves, saved + 1);
}

TEST_F(LayoutPageTest, AfterADropTheTilesSettleIntoTheirNewPlacesOnASpring) {
    using namespace std::chrono_literals;
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        preferences.reduce = reduce;
        show(page);
        DesignerCanvas* canvas = page->canvas();
        ASSERT_EQ(canvas->tiles().size(), 4U);
        // A copy, because the canvas lays its tiles out anew after the drop and the old frame is
        // still needed for the expected offset.
        const DesignerCanvas::Tile first = canvas->tiles().at(0);
        const QPointF from = first.frame.center();
        const QPointF to = tileCentre(*page, 2) + QPointF(10, 0);
        // Drawn at every step, as the desktop draws the pointer's moves.
        mousePress(canvas, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 5; ++step) {
            mouseMove(canvas, from + (to - from) * (step / 5.0), Qt::LeftButton);
            canvas->repaint();
        }
        mouseRelease(canvas, Qt::LeftButton, {}, to);
        const auto& order = settings->settings->actionOrder;
        ASSERT_GE(order.size(), 3U);
        // The animation checks mean nothing unless the drop really reordered the bar, so this one
        // is fatal.
        ASSERT_EQ(order[2], first.id) << "the drop changed the bar";
        QRectF landed;
        for (const auto& tile : canvas->tiles())
            if (tile.id == first.id) landed = tile.frame;
        // The dropped tile was drawn under the pointer; it starts there.
        const QPointF start = first.frame.topLeft() + (to - from) - landed.topLeft();
        const QImage atStart = canvas->grab().toImage();
        if (reduce) {
            EXPECT_EQ(canvas->offsetOf(first.id), QPointF()) << "in place at once";
            continue;
        }
        // The offset is the distance from the tile's new place to where it was last drawn. If it
        // lands exactly where the third tile stood, this is the 10 points by which the pointer
        // went past that centre.
        EXPECT_NEAR(canvas->offsetOf(first.id).x(), start.x(), 0.01);
        EXPECT_NEAR(canvas->offsetOf(first.id).y(), start.y(), 0.01);
        // The tiles that made way start where they were drawn: their old places.
        const QPointF second = canvas->offsetOf(canvas->tiles().at(0).id);
        EXPECT_GT(second.x(), 10) << "the tile now first was drawn one place further on";

        // The spring runs on the test's clock, so 120 ms is an exact step. The tile must have
        // covered more than half of its way without having arrived.
        clock.advance(120ms);
        const double halfway = std::abs(canvas->offsetOf(first.id).x());
        EXPECT_GT(halfway, 0.5);
        EXPECT_LT(halfway, std::abs(start.x()) / 2);
        const QImage atMiddle = canvas->grab().toImage();
        // Comparing pictures shows that the offset reaches the painting and is not just a number
        // that is kept.
        EXPECT_NE(atMiddle, atStart);

        clock.advance(1s);
        EXPECT_NEAR(canvas->offsetOf(first.id).x(), 0, 0.01);
        EXPECT_NEAR(canvas->offsetOf(canvas->tiles().at(0).id).x(), 0, 0.01);
        EXPECT_NE(canvas->grab().toImage(), atMiddle);
        // Restores the original order, so that the next pass again starts with Copy in front. The
        // reduced pass leaves the loop earlier, which is fine because it is the last.
        settings->settings.modify([](VelmoSettings& next) { next.actionOrder.clear(); });
    }
}

TEST_F(LayoutPageTest, ADraggedTileLiftsOnASpringUnlessMotionIsReduced) {
    using namespace std::chrono_literals;
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        preferences.reduce = reduce;
        show(page);
        DesignerCanvas* canvas = page->canvas();
        const QPointF from = tileCentre(*page, 0);
        mousePress(canvas, Qt::LeftButton, {}, from);
        // One move of 10 points is enough to turn the press into a drag.
        mouseMove(canvas, from + QPointF(10, 0), Qt::LeftButton);
        canvas->repaint();
        const QImage atStart = canvas->grab().toImage();
        if (reduce) {
            EXPECT_EQ(canvas->liftNow(), 1) << "lifted at once";
        } else {
            EXPECT_EQ(canvas->liftNow(), 0) << "the start";
            clock.advance(60ms);
            EXPECT_GT(canvas->liftNow(), 0.2);
            EXPECT_LT(canvas->liftNow(), 1);
            EXPECT_NE(canvas->grab().toImage(), atStart);
            double largest = 0;
            // Fifty steps of 10 ms follow the first 60 ms. The largest value is kept because the
            // overshoot lies between two moments and would not show at the end, where the lift is
            // back near 1.
            for (int step = 0; step < 50; ++step) {
                clock.advance(10ms);
                largest = std::max(largest, canvas->liftNow());
            }
            EXPECT_GT(largest, 1) << "the spring overshoots a little";
            EXPECT_NEAR(canvas->liftNow(), 1, 0.01) << "the end";
        }
        mouseRelease(canvas, Qt::LeftButton, {}, from + QPointF(10, 0));
        QApplication::processEvents();
        canvas->repaint();
        // The clock has not moved since the release, so the lift drops to zero at once in both
        // modes and does not spring back.
        EXPECT_EQ(canvas->liftNow(), 0) << "nothing lifted after the drag";
    }
}

TEST_F(LayoutPageTest, AfterADropTheTraysChipsSettleIntoTheirNewPlacesOnASpring) {
    using namespace std::chrono_literals;
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        preferences.reduce = reduce;
        // Order and hidden set are put back at the start of each pass, since the drop in the first
        // pass brings Paste into the bar. Doing it before the page is shown gives the new page its
        // chips in these places from the beginning.
        settings->settings.modify([](VelmoSettings& next) {
            next.actionOrder.clear();
            next.disabledActionIDs = {"builtin.paste", "ext.tidy.0"};
        });
        show(page);
        DesignerTray* tray = page->tray();
        tray->repaint();
        const auto chips = tray->chips();
        // Two sources come first, then the hidden actions: Paste at index 2 and Tidy at index 3.
        ASSERT_EQ(chips.size(), 4U);
        ASSERT_EQ(chips[2].dragID, "builtin.paste");
        const QPointF before = chips[3].frame.topLeft();
        // Paste goes to the bar; Tidy moves into its place in the tray.
        dragBetween(tray, chips[2].frame.center(), page->canvas(), tileCentre(*page, 0) - QPointF(12, 0));
        ASSERT_EQ(settings->settings->disabledActionIDs, (std::set<std::string>{"ext.tidy.0"}));
        const auto after = tray->chips();
        ASSERT_EQ(after.size(), 3U);
        const QPointF start = before - after[2].frame.topLeft();
        // If the chip had not changed its place, offsets of zero would satisfy nearly all that
        // follows. Both directions are added up, so a chip that wraps to another line counts as
        // moved too.
        ASSERT_GT(std::abs(start.x()) + std::abs(start.y()), 1);
        if (reduce) {
            EXPECT_EQ(tray->offsetOf("ext.tidy.0"), QPointF()) << "in place at once";
            continue;
        }
        EXPECT_NEAR(tray->offsetOf("ext.tidy.0").x(), start.x(), 0.01);
        EXPECT_NEAR(tray->offsetOf("ext.tidy.0").y(), start.y(), 0.01);
        const QImage atStart = tray->grab().toImage();
        clock.advance(120ms);
        // The extra 0.01 matters when the chip moves only up or down: start.x is then 0, and a
        // plain "less than half" could not be met.
        EXPECT_LT(std::abs(tray->offsetOf("ext.tidy.0").x()), std::abs(start.x()) / 2 + 0.01);
        const QImage atMiddle = tray->grab().toImage();
        EXPECT_NE(atMiddle, atStart);
        clock.advance(1s);
        EXPECT_NEAR(tray->offsetOf("ext.tidy.0").x(), 0, 0.01);
        EXPECT_NEAR(tray->offsetOf("ext.tidy.0").y(), 0, 0.01);
        EXPECT_NE(tray->grab().toImage(), atMiddle);
    }
}

// While the tiles make way for a chip dragged from the tray, the last of them stays inside the bar:
// beyond the bar's end the canvas shows what it showed before the drag.
TEST_F(LayoutPageTest, TilesMakingWayStayInsideTheBar) {
    preferences.reduce = true; // the tiles stand at once where they make way
    show(page);
    DesignerCanvas* canvas = page->canvas();
    // Measured before the drag, so the strip is placed beyond the end of the bar as it was at
    // rest.
    const QRectF bar = canvas->barRect();
    // The strip begins 2 points to the right of the bar, is 24 wide and leaves out 4 points at the
    // top and bottom. Rounding outwards gives whole pixels for the picture.
    const QRect beyond = QRectF(bar.right() + 2, bar.top() + 4, 24, bar.height() - 8).toAlignedRect();
    // A strip reaching outside the canvas would compare an area in which no tile could be drawn.
    ASSERT_TRUE(canvas->rect().contains(beyond));
    const QImage before = canvas->grab(beyond).toImage();

    const QPointF source = page->tray()->chips().at(0).frame.center();
    const QPointF to = tileCentre(*page, 0) - QPointF(12, 0);
    // The gesture is spelled out here because the picture has to be taken while the button is
    // still down; `dragBetween` would already have released it.
    mousePress(page->tray(), Qt::LeftButton, {}, source);
    const QPointF end = page->tray()->mapFrom(canvas->window(), canvas->mapTo(canvas->window(), to));
    for (int step = 1; step <= 5; ++step)
        mouseMove(page->tray(), source + (end - source) * (step / 5.0), Qt::LeftButton);
    QApplication::processEvents();
    // Without a drag in progress the two pictures would be equal for the wrong reason.
    ASSERT_TRUE(settings->designer().drag.get());
    EXPECT_EQ(canvas->grab(beyond).toImage(), before);
    // Finishes the gesture, so the page is not destroyed with a drag still under way.
    mouseRelease(page->tray(), Qt::LeftButton, {}, end);
}

TEST_F(LayoutPageTest, OrderListMovesTheFocusedRowWithAltArrowsAndOffersDeleteOnlyForExtensions) {
    show(page);
    ActionsTab* list = page->orderList();
    ASSERT_EQ(list->rows().size(), 4U);
    EXPECT_FALSE(list->hasDelete(0));
    EXPECT_FALSE(list->hasDelete(2));
    EXPECT_TRUE(list->hasDelete(3));
    EXPECT_EQ(list->rows()[3]->accessibleName(), "Tidy up");

    // The shortcut acts on the focused row, so the focus is set first, even though the event is
    // then sent straight to that row.
    list->rows()[0]->setFocus();
    const int before = saves;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    QApplication::sendEvent(list->rows()[0], &down);
    QApplication::processEvents();
    EXPECT_EQ(saves, before + 1);
    EXPECT_EQ(settings->settings->actionOrder,
              (std::vector<std::string>{"builtin.search", "builtin.copy", "builtin.paste", "ext.tidy.0"}));
    // The rows are fetched again because the move may have changed which widget stands at which
    // index.
    ASSERT_EQ(list->rows().size(), 4U);
    EXPECT_EQ(list->rows()[1]->accessibleName(), "Copy");

    // Unchecking hides the action: the tray shows it and the canvas no longer does.
    list->rows()[1]->click();
    EXPECT_TRUE(settings->settings->disabledActionIDs.contains("builtin.copy"));
    // The two sources and Copy; the canvas is left with three of its four tiles.
    EXPECT_EQ(page->tray()->chips().size(), 3U);
    EXPECT_EQ(page->canvas()->tiles().size(), 3U);
}

// Walks the Tab chain from `start` and gives every widget it reaches.
std::vector<QWidget*> tabChain(QWidget* start) {
    std::vector<QWidget*> reached;
    QWidget* at = start;
    // Qt's focus chain is a ring, so the walk ends when it is back at `start`. Testing at the
    // bottom lets `start` itself be considered too.
    do {
        // The mask also accepts the strong and wheel policies, which contain the Tab bit, but not
        // click focus alone. Hidden and disabled widgets stay in the ring although Tab passes over
        // them, so they are left out here.
        if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(start->window()) && at->isEnabled())
            reached.push_back(at);
        at = at->nextInFocusChain();
    } while (at != start);
    return reached;
}

TEST_F(LayoutPageTest, TabReachesEveryCardStepperAndOrderRowWithAName) {
    std::unique_ptr<AppearancePage> appearance;
    show(appearance);
    const auto appearanceChain = tabChain(appearance.get());
    for (ThemeCard* card : appearance->cards()) {
        EXPECT_NE(std::find(appearanceChain.begin(), appearanceChain.end(), card), appearanceChain.end());
        EXPECT_FALSE(card->accessibleName().isEmpty());
    }

    // The stepper is shown only for the grid, and hidden widgets are not counted as reached, so
    // the layout must be switched before the walk.
    edit([](VelmoSettings& next) { next.appearance.layout = BarAppearance::Layout::grid; });
    show(page);
    const auto chain = tabChain(page.get());
    std::vector<QWidget*> wanted = {page->stepper()};
    for (QCheckBox* row : page->orderList()->rows())
        wanted.push_back(row);
    for (QWidget* widget : wanted) {
        EXPECT_NE(std::find(chain.begin(), chain.end(), widget), chain.end());
        EXPECT_FALSE(widget->accessibleName().isEmpty());
    }

    // The canvas and the tray expose their items by name.
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(page->canvas());
    ASSERT_NE(canvas, nullptr);
    // One child for each tile, in the order of the bar.
    ASSERT_EQ(canvas->childCount(), 4);
    EXPECT_EQ(canvas->child(0)->text(QAccessible::Name), "Copy");
    EXPECT_EQ(canvas->child(3)->text(QAccessible::Name), "Tidy up");
    QAccessibleInterface* tray = QAccessible::queryAccessibleInterface(page->tray());
    ASSERT_NE(tray, nullptr);
    // Nothing is hidden here, so the tray offers only its two sources, the spacer first.
    ASSERT_EQ(tray->childCount(), 2);
    EXPECT_EQ(tray->child(0)->text(QAccessible::Name),
              QString::fromStdString(L10n::t("settings.designer.spacer")));
}

} // namespace
} // namespace velmo
