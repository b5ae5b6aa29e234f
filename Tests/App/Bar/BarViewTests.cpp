// The bar's view offscreen over a model on a manual queue and a fake clock: how items look before
// and after the bar appears, where arrows and items sit, what pointer gestures do to the model, the
// card's slider, and that a bar at rest draws nothing.

#include "Locale/L10n.h"
#include "Support/BarModelTesting.h"
#include "Support/EmptyIconStore.h"
#include "Support/OffscreenApplication.h"
#include "Support/WidgetGestures.h"
#include "Velmo/Bar/BarAccessibility.h"
#include "Velmo/Bar/BarView.h"
#include "Velmo/Bar/SnippetCardView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <chrono>
#include <gtest/gtest.h>

namespace velmo {

namespace {

using testing::iconItem;
using testing::iconItems;
using testing::LanguageScope;
using Hover = BarAppearance::Hover;
using Motion = BarAppearance::Motion;
using Theme = BarAppearance::Theme;

// Puts a real view over the fixture's model. The usual order is layout(), makeView(), gestures,
// then checks on the model or on the current layout. Items may also be laid out again under a
// living view, whose next layout follows the model.
class BarViewTest : public testing::BarModelTest {
protected:
    // Qt needs an application object before the first widget exists, and the fixture's constructor
    // runs ahead of the test body.
    BarViewTest() { offscreenApplication(); }

    // Replaces an earlier view if there is one. Showing the view and running the event loop once
    // delivers the pending show and resize events, so gestures and geometry work on the final
    // size.
    BarView& makeView(double width = 420, double height = 120) {
        view = std::make_unique<BarView>(
            model, BarView::Services{preferences, velmo::testing::emptyIconStore(), clock});
        view->resize(static_cast<int>(width), static_cast<int>(height));
        view->show();
        QApplication::processEvents();
        return *view;
    }

    // Marks the bar as appeared right after the layout, because some motions hold the items shrunk
    // and transparent until then. Tests of the bar's first entry call model->layout() themselves.
    void layout(std::vector<BarItem> items, BarAppearance look = {}, bool back = false,
                double maxWidth = 400) {
        model->layout(std::move(items), false, look, back, std::nullopt, maxWidth, 600);
        model->effects.appeared.set(true);
    }

    // Returned by value on each call. A pointer from itemSlot() points into that value, so callers
    // copy the frame within the same expression or keep the layout in a local.
    BarViewLayout current() const { return view->currentLayout(); }

    QPoint centreOf(const Rect& rect) const {
        return QPoint(static_cast<int>(rect.midX()), static_cast<int>(rect.midY()));
    }

    QPoint itemCentre(std::int64_t index) const {
        const BarViewLayout now = current();
        const BarSlot* slot = now.itemSlot(index);
        // A missing slot is reported without stopping the test; the default point returned below
        // avoids reading through the null pointer.
        EXPECT_NE(slot, nullptr) << index;
        return slot ? centreOf(slot->frame) : QPoint();
    }

    // The arrows and the back button in the order of the layout, with the items left out.
    std::vector<BarSlot::Kind> kinds() const {
        std::vector<BarSlot::Kind> result;
        for (const BarSlot& slot : current().entries)
            if (slot.kind != BarSlot::Kind::item) result.push_back(slot.kind);
        return result;
    }

    const BarSlot* arrow(BarSlot::Kind kind) const {
        // Keeps the layout alive after the return so that the pointer stays valid, but only until
        // the next call overwrites it. Whoever needs an arrow for longer has to copy it.
        static BarViewLayout keep;
        keep = current();
        for (const BarSlot& slot : keep.entries)
            if (slot.kind == kind) return &slot;
        return nullptr;
    }

    // A member of the derived class, so it is destroyed before the model, clock and preferences
    // that it was built over.
    std::unique_ptr<BarView> view;
};

SnippetPreview snippet() {
    return SnippetPreview(ExtensionPackage("com.example.snippet", "Snippet", "/nonexistent"), false);
}

// Counts in the caller's variable, captured by reference, so setting that variable back to 0 also
// restarts the count for an item that is already laid out.
BarItem counting(std::string id, int& taps) {
    BarItem item = iconItem(std::move(id));
    item.perform = [&taps] { ++taps; };
    return item;
}

} // namespace

// With labels off, a title is drawn when there is no icon. A swatch counts when it has exactly
// three numbers, a colour button draws a dot instead of the icon, and the id builtin.copy brings
// the pill and the semibold title with or without an icon.
TEST_F(BarViewTest, ItemLookFollowsItsFields) {
    struct Case {
        const char* name;
        std::function<void(BarItem&)> change;
        bool swatch;
        BarItemLook::Glyph glyph;
        bool title;
        bool semibold;
        bool pill;
    };
    const std::vector<Case> cases = {
        {"plain icon", [](BarItem&) {}, false, BarItemLook::Glyph::icon, false, false, false},
        {"three numbers",
         [](BarItem& item) {
             item.swatch = std::vector<std::int64_t>{255, 0, 0};
         },
         true, BarItemLook::Glyph::icon, false, false, false},
        {"two numbers",
         [](BarItem& item) {
             item.swatch = std::vector<std::int64_t>{255, 0};
         },
         false, BarItemLook::Glyph::icon, false, false, false},
        {"four numbers",
         [](BarItem& item) {
             item.swatch = std::vector<std::int64_t>{1, 2, 3, 4};
         },
         false, BarItemLook::Glyph::icon, false, false, false},
        {"no icon", [](BarItem& item) { item.icon.reset(); }, false, BarItemLook::Glyph::none, true, false,
         false},
        {"copy", [](BarItem& item) { item.id = "builtin.copy"; }, false, BarItemLook::Glyph::icon, false,
         true, true},
        {"copy without icon",
         [](BarItem& item) {
             item.id = "builtin.copy";
             item.icon.reset();
         },
         false, BarItemLook::Glyph::none, true, true, true},
        {"colour button", [](BarItem& item) { item.colorButton = ColorButton{}; }, false,
         BarItemLook::Glyph::colorDot, false, false, false},
    };
    for (const Case& test : cases) {
        BarItem item = iconItem("item");
        test.change(item);
        layout({item});
        // Checked with and without the pointer on the item, since none of these fields may change
        // with the hover.
        for (const bool hovered : {false, true}) {
            model->hover.hovered.set(hovered ? std::optional<std::string>(item.id) : std::nullopt);
            const auto look = BarItemLook::of(*model, 0, item, Hover::subtle, Theme::glass, false);
            EXPECT_EQ(look.swatch.has_value(), test.swatch) << test.name;
            EXPECT_EQ(look.glyph, test.glyph) << test.name;
            EXPECT_EQ(look.showsTitle, test.title) << test.name;
            EXPECT_EQ(look.semiboldTitle, test.semibold) << test.name;
            EXPECT_EQ(look.copyPill, test.pill) << test.name << " hovered " << hovered;
        }
    }
    BarItem red = iconItem("red");
    red.swatch = std::vector<std::int64_t>{255, 0, 0};
    layout({red});
    const auto look = BarItemLook::of(*model, 0, red, Hover::subtle, Theme::glass, false);
    // Channels are scaled from 0..255 to 0..1, so 255 becomes 1.
    EXPECT_EQ(*look.swatch, (std::array<double, 3>{1, 0, 0}));
}

// Before the bar has appeared, spread holds its items at half size and stagger at 0.7, both fully
// transparent. Spring and none leave the items at rest, and reduced motion gives spread and
// stagger that same resting look.
TEST_F(BarViewTest, ItemsWaitForTheEntryByMotion) {
    struct Case {
        Motion motion;
        bool reduce;
        double scale;
        double opacity;
    };
    for (const Case& test : std::vector<Case>{{Motion::spread, false, 0.5, 0},
                                              {Motion::stagger, false, 0.7, 0},
                                              {Motion::spring, false, 1, 1},
                                              {Motion::none, false, 1, 1},
                                              {Motion::spread, true, 1, 1},
                                              {Motion::stagger, true, 1, 1}}) {
        preferences.reduce = test.reduce;
        BarAppearance look;
        look.motion = test.motion;
        // Not the fixture's layout(), which would mark the bar as appeared.
        model->layout(iconItems({"a", "b"}), false, look, false, std::nullopt, 400, 600);
        model->effects.appeared.set(false);
        const auto before =
            BarItemLook::of(*model, 1, model->visibleItems->at(1), Hover::none, Theme::glass, false);
        EXPECT_DOUBLE_EQ(before.entryScale, test.scale) << rawValue(test.motion) << " reduce " << test.reduce;
        EXPECT_DOUBLE_EQ(before.entryOpacity, test.opacity)
            << rawValue(test.motion) << " reduce " << test.reduce;
        model->effects.appeared.set(true);
        const auto after =
            BarItemLook::of(*model, 1, model->visibleItems->at(1), Hover::none, Theme::glass, false);
        EXPECT_DOUBLE_EQ(after.entryScale, 1);
        EXPECT_DOUBLE_EQ(after.entryOpacity, 1);
    }
}

// A click runs the item, and its press starts the ripple. Holding for 0.5 s, past the 0.45 s of
// the hold, opens the alternates instead, and the release of that same press must not run the item
// as well.
TEST_F(BarViewTest, ATapRunsTheItemAndAHoldSuppressesTheNextTap) {
    int taps = 0;
    int alternates = 0;
    BarItem item = counting("held", taps);
    item.openAlternates = [&alternates] { ++alternates; };
    layout({item, iconItem("other")});
    makeView();
    // The ripple is checked against this earlier reading, so the test does not depend on where the
    // token starts.
    const auto ripples = model->effects.rippleToken.get();
    gestures::mouseClick(view.get(), Qt::LeftButton, {}, itemCentre(0));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(model->effects.rippleToken.get(), ripples + 1) << "the press starts the ripple";
    EXPECT_FALSE(model->press.pressing);

    gestures::mousePress(view.get(), Qt::LeftButton, {}, itemCentre(0));
    advance(0.5);
    ASSERT_EQ(alternates, 1) << "the hold opens the alternates";
    gestures::mouseRelease(view.get(), Qt::LeftButton, {}, itemCentre(0));
    EXPECT_EQ(taps, 1) << "the tap that ends the hold is suppressed";
}

// Pointer events over the item must leave the model alone: no ripple, no hover, no pending hold
// and no action.
TEST_F(BarViewTest, ADisabledItemTakesNothing) {
    int taps = 0;
    BarItem item = counting("off", taps);
    item.isEnabled = false;
    layout({item, iconItem("on")});
    makeView();
    const auto ripples = model->effects.rippleToken.get();
    gestures::mouseMove(view.get(), itemCentre(0));
    gestures::mouseClick(view.get(), Qt::LeftButton, {}, itemCentre(0));
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(model->effects.rippleToken.get(), ripples);
    EXPECT_FALSE(model->hover.hovered.get());
    EXPECT_FALSE(model->press.holdActive);
}

// In a row an arrow exists when there is a page to go to: next alone on the first page, both in
// the middle and previous alone on the last.
TEST_F(BarViewTest, RowArrowsComeAndGoWithThePages) {
    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back("i" + std::to_string(i));
    layout(iconItems(ids), {}, false, 200);
    makeView();
    ASSERT_GE(model->paging.pages->size(), 3u);
    using K = BarSlot::Kind;
    EXPECT_EQ(kinds(), std::vector<K>{K::next});
    model->paging.setPageIndex(1);
    EXPECT_EQ(kinds(), (std::vector<K>{K::previous, K::next}));
    model->paging.setPageIndex(static_cast<std::int64_t>(model->paging.pages->size()) - 1);
    EXPECT_EQ(kinds(), std::vector<K>{K::previous});

    // The previous arrow pages back and drops the hover.
    model->hover.hovered.set("i19");
    gestures::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(arrow(K::previous)->frame));
    EXPECT_EQ(model->paging.pageIndex.get(), static_cast<std::int64_t>(model->paging.pages->size()) - 2);
    // i19 was on the last page, so a hover kept across the change would name an item that is no
    // longer visible.
    EXPECT_FALSE(model->hover.hovered.get());

    layout(iconItems({"a", "b"}), {}, true);
    EXPECT_EQ(kinds(), std::vector<K>{K::back}) << "one page: no arrows";
    int backs = 0;
    // Clicked before a callback is set, which must do nothing. The count of 1 below comes from the
    // second click.
    gestures::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(arrow(K::back)->frame));
    model->onBack = [&backs] { ++backs; };
    gestures::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(arrow(K::back)->frame));
    EXPECT_EQ(backs, 1);
}

// The pushed row is 20 wider, half of it on each side, so the arrows give way by 10. The back and
// previous arrows stand at the leading end, left in English and right in Arabic, which flips the
// signs.
TEST_F(BarViewTest, PushedRowArrowsMoveOutwardMirroredRightToLeft) {
    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back("i" + std::to_string(i));
    BarAppearance look;
    look.hover = Hover::push;
    layout(iconItems(ids), look, true, 260);
    // A middle page, so that both arrows are there to check.
    model->paging.setPageIndex(1);
    model->hover.pushTotal.set(20);
    makeView();
    for (const bool rtl : {false, true}) {
        // The language changes under the living view, and the next layout follows it without a
        // rebuild.
        LanguageScope language(rtl ? AppLanguage::ar : AppLanguage::en);
        const double outward = rtl ? 10 : -10;
        EXPECT_DOUBLE_EQ(arrow(BarSlot::Kind::back)->offset, outward) << rtl;
        EXPECT_DOUBLE_EQ(arrow(BarSlot::Kind::previous)->offset, outward) << rtl;
        EXPECT_DOUBLE_EQ(arrow(BarSlot::Kind::next)->offset, -outward) << rtl;
        // Right to left the back button stands at the right end.
        EXPECT_EQ(arrow(BarSlot::Kind::back)->frame.midX() > current().body.midX(), rtl);
    }
}

// Ten rows of four would be 10 * 36 + 8 = 368 high, so the limit of 120 splits them into pages.
// Unlike a row, a grid keeps the slot of an arrow that leads nowhere, invisible and disabled, so
// the cells stay in place while paging.
TEST_F(BarViewTest, GridArrowsKeepTheirPlaces) {
    std::vector<std::string> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back("i" + std::to_string(i));
    BarAppearance look;
    look.layout = BarAppearance::Layout::grid;
    look.setGridColumns(4);
    model->layout(iconItems(ids), false, look, false, std::nullopt, 400, 120);
    model->effects.appeared.set(true);
    ASSERT_TRUE(model->grid.get() && model->grid.get()->isPaginated());
    makeView(420, 200);
    // Copied, because the next arrow() call overwrites the storage behind the pointer.
    const BarSlot previous = *arrow(BarSlot::Kind::previous);
    EXPECT_EQ(previous.opacity, 0);
    EXPECT_FALSE(previous.enabled);
    const Rect block = current().content;
    gestures::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(previous.frame));
    EXPECT_EQ(model->paging.pageIndex.get(), 0) << "the hidden arrow is inert";
    gestures::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(arrow(BarSlot::Kind::next)->frame));
    EXPECT_EQ(model->paging.pageIndex.get(), 1);
    EXPECT_EQ(arrow(BarSlot::Kind::previous)->opacity, 1);
    EXPECT_EQ(current().content, block) << "paging does not move the cells";
}

TEST_F(BarViewTest, BodyShapeAndTooltipLift) {
    // Two grid rows: a rounded rectangle of radius 14, 80 high; one row keeps the capsule.
    BarAppearance grid;
    grid.layout = BarAppearance::Layout::grid;
    grid.setGridColumns(4);
    layout(iconItems({"a", "b", "c", "d", "e", "f", "g", "h"}), grid);
    makeView(420, 200);
    ASSERT_EQ(model->grid.get()->rows, 2);
    EXPECT_EQ(current().bodyRadius, 14.0);
    // 2 * 36 + 8 = 80, and the body ends at 200, so the bar stands on the bottom edge of the view.
    EXPECT_DOUBLE_EQ(current().body.height, 80);
    EXPECT_DOUBLE_EQ(current().body.maxY(), 200);
    layout(iconItems({"a", "b", "c"}));
    EXPECT_FALSE(current().bodyRadius) << "the row is a capsule";
    EXPECT_DOUBLE_EQ(current().body.height, 36);

    // The tooltip ends above the bar by a gap of 4, the offset of 2 set below and the lift. With
    // subtle hover the lift is the top inset held between 0 and 8: 12 gives 8, 5 stays 5 and -3
    // gives 0. Bounce gets no lift.
    struct Case {
        Hover hover;
        double inset;
        double lift;
    };
    for (const Case& test : std::vector<Case>{
             {Hover::subtle, 12, 8}, {Hover::subtle, 5, 5}, {Hover::subtle, -3, 0}, {Hover::bounce, 12, 0}}) {
        BarAppearance look;
        look.hover = test.hover;
        layout(iconItems({"a", "b"}), look);
        model->topInset.set(test.inset);
        model->hover.tooltipOffsetY.set(-2);
        const BarViewLayout now = current();
        EXPECT_DOUBLE_EQ(now.tooltip.maxY(), now.body.y - 4 - 2 - test.lift)
            << rawValue(test.hover) << " inset " << test.inset;
    }
}

// With push, a strip beside the row still belongs to the hovered edge item. The pointer enters the
// first item, then moves 10 to the left of the content; the hover and the click stay with the
// item, and the raw position reads -10.
TEST_F(BarViewTest, PushMarginClickRunsTheHoveredEdgeItem) {
    int taps = 0;
    BarAppearance look;
    look.hover = Hover::push;
    layout({counting("first", taps), iconItem("second"), iconItem("third")}, look);
    makeView();
    const Rect first = current().itemSlot(0)->frame;
    gestures::mouseMove(view.get(), QPoint(static_cast<int>(first.x) + 4, static_cast<int>(first.midY())));
    ASSERT_EQ(model->hover.hovered.get(), "first");
    // Read after the hover, as the push can move the edge from which the 10 points are counted.
    const BarViewLayout pushed = current();
    const QPoint outside(static_cast<int>(pushed.content.x) - 10, static_cast<int>(first.midY()));
    gestures::mouseMove(view.get(), outside);
    EXPECT_EQ(model->hover.hovered.get(), "first") << "the push margin keeps the hover";
    EXPECT_DOUBLE_EQ(*model->hover.rawHoverX, -10);
    gestures::mouseClick(view.get(), Qt::LeftButton, {}, outside);
    EXPECT_EQ(taps, 1);
    // The click lies beside the item, so the ripple's centre is held at the item's edge instead of
    // outside it.
    EXPECT_DOUBLE_EQ(model->effects.rippleCenter->x, model->effects.rippleRect->x)
        << "ripple at the leading edge";

    // Without push the margin is not part of the row.
    taps = 0;
    layout({counting("first", taps), iconItem("second")});
    advance(1); // the items leave the pushed places they were drawn at
    gestures::mouseClick(view.get(), Qt::LeftButton, {},
                         QPoint(static_cast<int>(current().content.x) - 10, static_cast<int>(first.midY())));
    EXPECT_EQ(taps, 0);
}

// The bar takes the pointer below 90 degrees and the card from 90 on. Between the two ends the
// picture is turned. With reduced motion it is not, though the sides still swap at 90.
TEST_F(BarViewTest, CardFlipSwapsWhatTakesThePointer) {
    layout(iconItems({"a", "b"}));
    SnippetPreview preview = snippet();
    preview.name = "Snippet";
    model->snippet.showCard(preview);
    makeView(420, 220);
    struct Case {
        double flip;
        bool reduce;
        bool card;
        bool turned;
    };
    for (const Case& test : std::vector<Case>{{0, false, false, false},
                                              {45, false, false, true},
                                              {89.9, false, false, true},
                                              {90, false, true, true},
                                              {135, false, true, true},
                                              {180, false, true, false},
                                              {45, true, false, false},
                                              {90, true, true, false}}) {
        preferences.reduce = test.reduce;
        model->snippet.cardFlip.set(test.flip);
        const bool cardSide = test.flip >= 90;
        const QTransform turn = cardSide ? view->cardFlip() : view->barFlip();
        // The unturned state differs by side: the bar is drawn in the view's own coordinates, so
        // its plain transform is the identity, while the card is moved to its frame.
        const QTransform plain =
            cardSide ? QTransform::fromTranslate(view->cardFrame().x(), view->cardFrame().y()) : QTransform();
        EXPECT_EQ(turn != plain, test.turned) << test.flip << " reduce " << test.reduce;
        int closes = 0;
        model->snippet.onCardClose = [&closes] { ++closes; };
        // The close button's middle, where the turned card shows it.
        const QPointF close = view->cardFlip().map(QPointF(320 - 26, 26));
        gestures::mouseClick(view.get(), Qt::LeftButton, {}, close);
        // At exactly 90 degrees the turned card is edge-on and has no width to hit, so the close
        // button gets no click although the card side is active. With reduced motion the card lies
        // flat at 90 and the click counts.
        EXPECT_EQ(closes, test.card && !(!test.reduce && test.flip == 90) ? 1 : 0) << test.flip;
    }
}

TEST_F(BarViewTest, CardSliderInstallsOnlyFromTheEnd) {
    // A handle 36 wide on the track of 280 has 244 to travel. Progress is (x - 18) / 244 held
    // between 0 and 1, where 18 is half the handle, so 18 + 122 gives 0.5. Right to left the track
    // is mirrored: 262 is the start and 18 the end.
    EXPECT_DOUBLE_EQ(SnippetCardView::trackWidth - 36, 244);
    struct Case {
        double x;
        bool rtl;
        double progress;
    };
    for (const Case& test : std::vector<Case>{{18, false, 0},
                                              {0, false, 0},
                                              {262, false, 1},
                                              {280, false, 1},
                                              {18 + 122, false, 0.5},
                                              {262, true, 0},
                                              {18, true, 1},
                                              {280 - 18 - 122, true, 0.5}})
        EXPECT_DOUBLE_EQ(SnippetCardView::progress(test.x, 36, test.rtl), test.progress)
            << test.x << " " << test.rtl;
    // A handle as wide as the track, or wider, leaves nothing to divide by or a negative length;
    // the answer is then 0.
    EXPECT_EQ(SnippetCardView::progress(100, 280, false), 0) << "no travel";
    EXPECT_EQ(SnippetCardView::progress(100, 300, false), 0);

    layout(iconItems({"a"}));
    int installs = 0;
    model->snippet.onCardInstall = [&installs] { ++installs; };
    struct Slide {
        double progress;
        bool installs;
    };
    // Letting go at 0.9 sends the handle back to 0; from 0.92 it installs and stays at 1.
    for (const Slide& slide : std::vector<Slide>{{0.9, false}, {0.92, true}, {1, true}}) {
        model->snippet.showCard(snippet());
        const SnippetCardView card{*model, *model->snippet.card.get(), Theme::glass, 36};
        // The progress formula turned round: 0.92 becomes x = 18 + 224.48 = 242.48.
        card.dragChanged(18 + 244 * slide.progress, false);
        EXPECT_NEAR(model->snippet.card.get()->progress, slide.progress, 1e-9);
        card.dragEnded();
        EXPECT_EQ(model->snippet.card.get()->installing, slide.installs) << slide.progress;
        EXPECT_EQ(model->snippet.card.get()->progress, slide.installs ? 1 : 0) << slide.progress;
        // x = 18 is the start of the track and would set the progress to 0 if the drag were still
        // taken.
        if (slide.installs) {
            card.dragChanged(18, false);
            EXPECT_EQ(model->snippet.card.get()->progress, 1) << "no drag while installing";
        }
        // The next round has to start with a card that is not installing.
        model->snippet.hideCard();
    }
    EXPECT_EQ(installs, 2);

    // Through the view: a press at the far end of the track and its release install.
    model->snippet.showCard(snippet());
    model->snippet.cardFlip.set(180);
    makeView(420, 220);
    const QRectF frame = view->cardFrame();
    // 279 is one short of the track's width and past 262, where the travel ends, so the press
    // alone gives full progress. Going up by 16 and then 18 from the card's bottom edge reaches
    // the middle of the 36 high slider.
    const QPoint end(static_cast<int>(frame.x() + 16 + 279), static_cast<int>(frame.bottom() - 16 - 18));
    gestures::mousePress(view.get(), Qt::LeftButton, {}, end);
    EXPECT_EQ(model->snippet.card.get()->progress, 1);
    gestures::mouseRelease(view.get(), Qt::LeftButton, {}, end);
    EXPECT_TRUE(model->snippet.card.get()->installing);
    EXPECT_EQ(installs, 3);
}

TEST_F(BarViewTest, ABarAtRestPaintsNothing) {
    layout(iconItems({"a", "b", "c"}));
    makeView();
    // repaint() draws at once instead of queueing an update, so the count read next already
    // includes it.
    view->repaint();
    const auto painted = view->paintCount();
    ASSERT_GT(painted, 0u);
    // Gives queued events and short waits the chance to bring in a stray update. A view that kept
    // asking for frames would raise the count here.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        gestures::qWait(20);
    }
    EXPECT_EQ(view->paintCount(), painted);
    model->hover.hovered.set("b");
    view->repaint();
    EXPECT_GT(view->paintCount(), painted);
}

} // namespace velmo

namespace velmo {

// Three items go in and two children come out, so a child index is not an item index: the disabled
// item is item 2 but child 1. Showing the alternates is the second of two actions, and the
// disabled item offers none.
TEST_F(BarViewTest, EachItemIsOneAccessibleButton) {
    int taps = 0;
    int alternates = 0;
    BarItem withAlternates = counting("search", taps);
    withAlternates.title = "Search the web";
    withAlternates.openAlternates = [&alternates] { ++alternates; };
    BarItem separator = iconItem("sep");
    separator.isFiller = true;
    separator.isSeparator = true;
    BarItem disabled = iconItem("off");
    disabled.isEnabled = false;
    layout({withAlternates, separator, disabled});
    makeView();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->childCount(), 2) << "the separator is not exposed";
    QAccessibleInterface* first = bar->child(0);
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), "Search the web");
    // Compared through L10n instead of a fixed text, so the check follows the language in force.
    EXPECT_EQ(first->text(QAccessible::Description).toStdString(), L10n::t("bar.alternatesHint"));
    auto* actions = first->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actionNames().size(), 2);
    EXPECT_EQ(actions->localizedActionName(actions->actionNames()[1]).toStdString(),
              L10n::t("bar.showAlternates"));
    // Actions reach the item's callbacks without any pointer event, and each of the two counters
    // must move by one.
    actions->doAction(QAccessibleActionInterface::pressAction());
    actions->doAction(actions->actionNames()[1]);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(alternates, 1);
    EXPECT_EQ(bar->indexOfChild(first), 0);
    // A client may hold on to the interface, so asking again has to return the same object and not
    // a second one.
    EXPECT_EQ(bar->child(0), first) << "one interface per item";

    QAccessibleInterface* off = bar->child(1);
    EXPECT_TRUE(off->state().disabled);
    EXPECT_TRUE(off->actionInterface()->actionNames().isEmpty());
    EXPECT_TRUE(off->text(QAccessible::Description).isEmpty());
}

} // namespace velmo

namespace velmo {

namespace {

using Curve = BarAnimation::Curve;

// Reads the poses of the view at chosen moments. step() moves the clock alone, which is enough
// because the view works out a pose from the time at which it is asked; no frame has to be drawn
// in between.
class BarViewMotionTest : public BarViewTest {
protected:
    void step(double seconds) {
        clock.advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
    }

    // Runs `write` under the animation a writer hands the view.
    void under(const BarAnimation& animation, const std::function<void()>& write) {
        // Set for the length of the write alone. The reset keeps the animation from reaching a
        // later, unrelated change.
        model->changeAnimation = animation;
        write();
        model->changeAnimation.reset();
    }
};

// A machine so busy that every reading of the clock finds it 0.1 s later: each paint takes longer
// than a short move.
struct SlowPaintClock : Time::Clock {
    // Wall time is taken from the same reading, so asking for either kind of time costs 0.1 s.
    Time::SystemTime now() const override {
        return Time::SystemTime{} + std::chrono::nanoseconds(monotonicNow());
    }
    Time::Nanoseconds continuousNow() const override { return monotonicNow(); }
    // Adds the 0.1 s before returning, so no two readings are equal.
    Time::Nanoseconds monotonicNow() const override { return reading += 100'000'000; }
    // Mutable because the clock's methods are const. It starts at 1 s, so the first reading is 1.1
    // s.
    mutable Time::Nanoseconds reading = 1'000'000'000;
};

// The paint can sample the move at one reading and find it over at a later one. If the view
// concluded from the later time that nothing moves any more, a half-drawn reveal would stay on the
// screen, so the closing frame still has to be asked for.
TEST_F(BarViewMotionTest, APaintSlowerThanTheRestOfAMoveStillAsksForTheFrameWhereItEnds) {
    SlowPaintClock slow;
    BarAppearance look;
    look.motion = Motion::spread;
    model->layout(iconItems({"a", "b", "c"}), false, look, false, std::nullopt, 400, 600);
    model->effects.appeared.set(false);
    // Built by hand because makeView() passes the fixture's clock.
    view = std::make_unique<BarView>(model,
                                     BarView::Services{preferences, velmo::testing::emptyIconStore(), slow});
    view->resize(420, 120);
    view->show();
    QApplication::processEvents();
    model->effects.appeared.set(true);
    view->repaint();
    EXPECT_TRUE(view->frameScheduled()) << "the reveal drawn part way needs one more frame";
}

} // namespace

// In the table -1 stands for a value that is on its way, since the exact figure depends on the
// curve; a value of 0 or more is compared exactly. Reduced motion keeps the bar's fade but drops
// its scale and the wait of the items.
TEST_F(BarViewMotionTest, TheBarComesInByItsMotion) {
    struct Case {
        Motion motion;
        bool reduce;
        // Soon after the bar appears: its opacity and scale, and the last item's entry.
        double opacity;
        double scale;
        double entry;
    };
    // 20 ms in: the fades are under way, the spring's scale has started, held items still wait or
    // have just begun.
    for (const Case& test : std::vector<Case>{{Motion::none, false, 1, 1, 1},
                                              {Motion::spring, false, -1, -1, 1},
                                              {Motion::stagger, false, -1, 1, -1},
                                              {Motion::spread, false, -1, 1, -1},
                                              {Motion::spring, true, -1, 1, 1},
                                              {Motion::spread, true, -1, 1, 1}}) {
        const std::string name = std::string(rawValue(test.motion)) + (test.reduce ? " reduced" : "");
        preferences.reduce = test.reduce;
        BarAppearance look;
        look.motion = test.motion;
        model->layout(iconItems({"a", "b", "c"}), false, look, false, std::nullopt, 400, 600);
        model->effects.appeared.set(false);
        makeView();
        const BarPose before = view->pose();
        EXPECT_EQ(before.barOpacity, 0) << name;
        EXPECT_FALSE(view->animating()) << name << ": a hidden bar at rest asks for no frame";

        model->effects.appeared.set(true);
        step(0.02);
        const BarPose soon = view->pose();
        const double entry = view->itemPose("c").entry;
        const auto expect = [&](double want, double got, const char* what) {
            if (want >= 0) {
                EXPECT_DOUBLE_EQ(got, want) << name << " " << what;
            } else {
                EXPECT_GT(got, 0) << name << " " << what << " has begun";
                EXPECT_LT(got, 1) << name << " " << what << " has not ended";
            }
        };
        expect(test.opacity, soon.barOpacity, "opacity");
        expect(test.scale, soon.barScale, "scale");
        // An entry on its way is checked from above alone: after 20 ms the last item may still be
        // waiting at 0.
        if (test.entry >= 0) {
            EXPECT_DOUBLE_EQ(entry, test.entry) << name;
        } else {
            EXPECT_LT(entry, 0.5) << name << ": the last item is held back longest";
        }
        // Motion none is complete at once and needs no frame, so it is left out of this check.
        if (test.opacity < 0 || test.scale < 0 || test.entry < 0) {
            EXPECT_TRUE(view->animating()) << name;
        }

        // Long enough for each of the motions to end. The values must then be exactly 1, with no
        // further frame asked for.
        step(1.5);
        const BarPose settled = view->pose();
        EXPECT_EQ(settled.barOpacity, 1) << name;
        EXPECT_EQ(settled.barScale, 1) << name;
        EXPECT_EQ(view->itemPose("c").entry, 1) << name;
        EXPECT_FALSE(view->animating()) << name << ": at rest again";
        // Each case gets a new view, so no pose carries over from the one before.
        view.reset();
    }
}

// The items are replaced first, then the index of the first new one is set, here 2. From that
// index on the items start at entry 0, while a and b stay at 1.
TEST_F(BarViewMotionTest, ItemsAddedToAShownBarComeInOneAfterAnother) {
    for (const bool reduce : {false, true}) {
        preferences.reduce = reduce;
        layout(iconItems({"a", "b"}));
        makeView();
        // As the panel grows a shown bar: the items first, then where the new ones begin.
        layout(iconItems({"a", "b", "c", "d"}));
        model->expansion.expandFirstNew.set(2);
        EXPECT_EQ(view->itemPose("a").entry, 1) << "items already shown stay";
        const BarItemPose first = view->itemPose("c");
        EXPECT_EQ(first.entry, 0) << reduce;
        EXPECT_EQ(first.entryScale, reduce ? 1 : 0.5) << "reduce motion only fades";
        // At 0.04 s c is under way, while d, due 0.045 s later, has not begun.
        step(0.04);
        if (!reduce) {
            EXPECT_GT(view->itemPose("c").entry, view->itemPose("d").entry) << "the later item waits 0.045 s";
        }
        step(1);
        EXPECT_EQ(view->itemPose("d").entry, 1);
        EXPECT_FALSE(view->animating());
        view.reset();
    }

    // The items of the next page fade in where they stand.
    preferences.reduce = false;
    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back("i" + std::to_string(i));
    layout(iconItems(ids), {}, false, 200);
    makeView();
    // A page change fades its items in without shrinking them: the scale is 1 from the start and
    // the entry alone runs from 0 to 1.
    model->paging.setPageIndex(1);
    const std::string first = model->visibleItems->front().id;
    EXPECT_EQ(view->itemPose(first).entry, 0);
    EXPECT_EQ(view->itemPose(first).entryScale, 1);
    step(0.5);
    EXPECT_EQ(view->itemPose(first).entry, 1);
}

// dismissing is already set when appeared falls, so the change arrives at a bar known to be
// leaving. At 0.04 s the bar is partly faded; at 0.24 s it is gone and asks for no further frame.
TEST_F(BarViewMotionTest, TheBarLeavesByItsCloseAnimation) {
    layout(iconItems({"a", "b"}));
    makeView();
    model->effects.dismissing.set(true);
    model->effects.appeared.set(false);
    step(0.04);
    const BarPose leaving = view->pose();
    EXPECT_GT(leaving.barOpacity, 0);
    EXPECT_LT(leaving.barOpacity, 1);
    step(0.2);
    EXPECT_EQ(view->pose().barOpacity, 0);
    EXPECT_FALSE(view->animating());
}

// The model's flip jumps to 180 in the write, and the view's pose travels there. Twenty frames of
// 0.02 s cover 0.4 s, longer than either animation, so the last one must read exactly 180.
TEST_F(BarViewMotionTest, TheCardTurnsInOverTheFlipAnimation) {
    struct Case {
        bool reduce;
        BarAnimation animation;
    };
    for (const Case& test : std::vector<Case>{{false, BarAnimation::ease(Curve::easeInOut, 0.35)},
                                              {true, BarAnimation::ease(Curve::easeOut, 0.15)}}) {
        preferences.reduce = test.reduce;
        layout(iconItems({"a", "b"}));
        model->snippet.showCard(snippet());
        makeView(420, 220);
        under(test.animation, [&] { model->snippet.cardFlip.set(180); });
        EXPECT_EQ(view->pose().flip, 0) << "nothing turns inside the write";

        // Sample the turn: the bar side until 90 degrees, the card side after.
        bool sawBarTurned = false;
        bool sawCardTurned = false;
        double last = 0;
        for (int frame = 0; frame < 20; ++frame) {
            step(0.02);
            const double flip = view->pose().flip;
            EXPECT_GE(flip, last) << "the turn runs one way";
            last = flip;
            const bool cardSide = flip >= 90;
            const QTransform turn = cardSide ? view->cardFlip() : view->barFlip();
            const QTransform plain =
                cardSide ? QTransform::fromTranslate(view->cardFrame().x(), view->cardFrame().y())
                         : QTransform();
            // The bounds are strict, so a frame that lands on exactly 0, 90 or 180 proves nothing
            // either way.
            if (flip > 0 && flip < 90 && turn != plain) sawBarTurned = true;
            if (flip > 90 && flip < 180 && turn != plain) sawCardTurned = true;
        }
        EXPECT_EQ(last, 180) << "reduce " << test.reduce;
        // With reduced motion the angle still runs to 180, but it serves to swap the sides at 90
        // and neither side is drawn turned.
        EXPECT_EQ(sawBarTurned, !test.reduce) << "reduce motion swaps without a turn";
        EXPECT_EQ(sawCardTurned, !test.reduce);
        EXPECT_FALSE(view->animating());
        view.reset();
        model->snippet.hideCard();
    }
}

TEST_F(BarViewMotionTest, OneHighlightGlidesBetweenHoveredItems) {
    for (const bool reduce : {false, true}) {
        preferences.reduce = reduce;
        layout(iconItems({"a", "b", "c"}));
        makeView();
        // Where the highlight belongs: centred on the item's slot, as wide as the item's pushed
        // width and 30 high.
        const auto rectOf = [&](std::int64_t index) {
            const BarViewLayout now = current();
            const Rect frame = now.itemSlot(index)->frame;
            const double width = model->hover.pushedWidth(index).first;
            return Rect{frame.midX() - width / 2, frame.midY() - 15, width, 30};
        };
        EXPECT_FALSE(view->pose().highlight);
        model->hover.hovered.set("a");
        ASSERT_TRUE(view->pose().highlight);
        EXPECT_EQ(*view->pose().highlight, rectOf(0)) << "the first hover shows the highlight in place";

        // a and c have b between them, so after 30 ms the highlight's edge lies somewhere between
        // the two places. With reduced motion it is already at c.
        model->hover.hovered.set("c");
        step(0.03);
        const double x = view->pose().highlight->x;
        if (reduce) {
            EXPECT_EQ(x, rectOf(2).x) << "reduce motion: no glide";
        } else {
            EXPECT_GT(x, rectOf(0).x) << "on its way";
            EXPECT_LT(x, rectOf(2).x);
        }
        step(0.5);
        EXPECT_EQ(*view->pose().highlight, rectOf(2));
        // Losing the hover removes the highlight at once; the clock does not move before the
        // check.
        model->hover.hovered.set(std::nullopt);
        EXPECT_FALSE(view->pose().highlight);
        view.reset();
    }
}

// Each part checks one move in the middle and at its end. The middle is given as a range, because
// the curve decides the figure, while the end has to be exact.
TEST_F(BarViewMotionTest, FadesAndSpringsOfTheTooltipSliderAndMark) {
    layout(iconItems({"a"}));
    makeView(420, 220);

    // The tooltip line fades in over 0.12 s.
    model->hover.tooltipText.set("Copy");
    // Set after the text, so the line already has its words when the fade starts.
    model->hover.tooltip.set("a");
    EXPECT_EQ(view->pose().tooltipOpacity, 0);
    step(0.06);
    EXPECT_GT(view->pose().tooltipOpacity, 0.5) << "ease-out: more than half at half time";
    step(0.06);
    EXPECT_EQ(view->pose().tooltipOpacity, 1);

    // The feedback mark comes in over the items in 0.1 s and goes the same way.
    under(BarAnimation::ease(Curve::easeOut, 0.1), [&] { model->setFeedback(BarFeedback::success); });
    step(0.05);
    EXPECT_GT(view->pose().feedback, 0);
    EXPECT_LT(view->pose().feedback, 1);
    EXPECT_TRUE(view->pose().mark == BarFeedback::success);
    step(0.05);
    EXPECT_EQ(view->pose().feedback, 1);
    // From here on the model has no feedback, but the view keeps the mark it was showing while it
    // fades; without that the fade would have no symbol to draw.
    under(BarAnimation::ease(Curve::easeOut, 0.1), [&] { model->setFeedback(std::nullopt); });
    step(0.05);
    EXPECT_GT(view->pose().feedback, 0) << "the mark fades out with its symbol";
    EXPECT_TRUE(view->pose().mark == BarFeedback::success);
    step(0.05);
    EXPECT_EQ(view->pose().feedback, 0);

    // A slide released short springs the handle back; a drag moves it at once.
    model->snippet.showCard(snippet());
    model->snippet.cardFlip.set(180);
    const SnippetCardView card{*model, *model->snippet.card.get(), Theme::glass, 36};
    // 244 * 0.5 = 122, half of the handle's travel.
    card.dragChanged(18 + 244 * 0.5, false);
    EXPECT_DOUBLE_EQ(view->pose().cardProgress, 0.5) << "the handle follows the pointer without delay";
    // Half way is short of installing, so the model's progress drops to 0 immediately, while the
    // drawn handle springs back from 0.5.
    card.dragEnded();
    EXPECT_EQ(model->snippet.card.get()->progress, 0);
    step(0.05);
    const double back = view->pose().cardProgress;
    EXPECT_GT(back, 0);
    EXPECT_LT(back, 0.5);
    step(1);
    EXPECT_EQ(view->pose().cardProgress, 0);
    EXPECT_FALSE(view->animating());
}

namespace {

// How far the view's drawing inside `region` is from `reference`: the summed channel differences.
long long difference(const QImage& image, const QImage& reference, const QRect& region) {
    long long sum = 0;
    // QRect's bottom() and right() name the last row and column inside it, hence the <=. A sum of
    // 0 means that no pixel in the region differs. Alpha counts too, so even a faint remainder
    // shows.
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor a = image.pixelColor(x, y);
            const QColor b = reference.pixelColor(x, y);
            sum += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) + std::abs(a.alpha() - b.alpha());
        }
    return sum;
}

// Cuts off fractions to get whole pixels for the comparison.
QRect pixels(const Rect& rect) {
    return QRect(static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
                 static_cast<int>(rect.height));
}

} // namespace

// The reference is a picture of a bar that never held the third item. The item's old area is
// compared with it right after the removal, 0.1 s later and after 1 s more. The difference has to
// shrink and end at exactly 0, so that nothing of the item is left behind.
TEST_F(BarViewMotionTest, AnItemTakenOutFadesAwayWhereItWasDrawn) {
    for (const bool reduce : {false, true}) {
        preferences.reduce = reduce;
        // Labelled items, so that each one draws its title. What the bar looks like once the last
        // one is gone:
        const auto labelled = [&](std::vector<std::string> ids) {
            model->layout(iconItems(ids), true, {}, false, std::nullopt, 400, 600);
            model->effects.appeared.set(true);
        };
        labelled({"a", "bb"});
        makeView();
        const QImage after = view->grab().toImage();
        // The second view is built with all three items in place; adding one to the first view
        // would mix its entry into the pictures.
        view.reset();

        labelled({"a", "bb", "ccc"});
        makeView();
        // Taken while the item still has a slot; after the removal there is no index 2 to ask for.
        const QRect region = pixels(current().itemSlot(2)->frame);
        model->layout(iconItems({"a", "bb"}), true, {}, false, std::nullopt, 400, 600);
        const long long start = difference(view->grab().toImage(), after, region);
        step(0.1);
        const long long middle = difference(view->grab().toImage(), after, region);
        EXPECT_TRUE(view->animating()) << reduce;
        step(1);
        const long long end = difference(view->grab().toImage(), after, region);
        EXPECT_GT(start, middle) << reduce;
        EXPECT_GT(middle, 0) << reduce << ": still on its way out";
        EXPECT_EQ(end, 0) << reduce;
        EXPECT_FALSE(view->animating());
        view.reset();
    }
}

TEST_F(BarViewMotionTest, ItemsMoveToTheirNewPlacesAndAreHitWhereTheyAreDrawn) {
    int a = 0;
    int c = 0;
    layout({counting("a", a), iconItem("b"), counting("c", c)});
    makeView();
    // A move starts from the place where an item was drawn, so the items have to be painted once
    // before the layout changes.
    view->repaint();
    const Rect firstPlace = current().itemSlot(0)->frame;
    under(BarAnimation::ease(Curve::easeInOut, 0.3), [&] {
        model->layout({counting("c", c), iconItem("b"), counting("a", a)}, false, {}, false, std::nullopt,
                      400, 600);
    });
    const QPoint spot = centreOf(firstPlace);
    // The ease-in-out curve is symmetric, so half of the 0.3 s gives half of the way.
    const struct {
        double at;
        double aDone; // fraction of a's way to its new place
    } frames[] = {{0, 0}, {0.15, 0.5}, {0.3, 1}};
    // The layout already gives the final slot, while itemPose() gives the place drawn at the
    // moment.
    const double aTo = current().itemSlot(2)->frame.x;
    double elapsed = 0;
    for (const auto& frame : frames) {
        // The table holds times from the start of the move, and the clock takes steps, hence the
        // difference.
        step(frame.at - elapsed);
        elapsed = frame.at;
        const auto drawn = view->itemPose("a").frame;
        ASSERT_TRUE(drawn);
        EXPECT_NEAR(drawn->x, firstPlace.x + frame.aDone * (aTo - firstPlace.x), 0.5) << frame.at;
    }
    EXPECT_FALSE(view->animating());
    // Back to the start of the move: the press lands on the item drawn under the pointer.
    view.reset();
    a = c = 0;
    layout({counting("a", a), iconItem("b"), counting("c", c)});
    makeView();
    view->repaint();
    under(BarAnimation::ease(Curve::easeInOut, 0.3), [&] {
        model->layout({counting("c", c), iconItem("b"), counting("a", a)}, false, {}, false, std::nullopt,
                      400, 600);
    });
    // No time has passed, so a is still drawn in the first place although the layout has given
    // that slot to c. Choosing the item by its slot would run c here.
    gestures::mouseClick(view.get(), Qt::LeftButton, {}, spot);
    EXPECT_EQ(a, 1) << "a is still drawn there";
    EXPECT_EQ(c, 0);
    step(1);
    gestures::mouseClick(view.get(), Qt::LeftButton, {}, spot);
    EXPECT_EQ(c, 1) << "c has arrived there";
}

TEST_F(BarViewMotionTest, NewItemsAreAnnouncedOnce) {
    // The sink below captures nothing and reaches this list through static storage. A static list
    // survives the test, so it is emptied at the start.
    static std::vector<std::pair<QObject*, QAccessible::Event>> events;
    events.clear();
    const BarNoticeSink previous = installBarNoticeSink(
        [](QAccessibleEvent* event) { events.emplace_back(event->object(), event->type()); });
    layout(iconItems({"a", "b"}));
    makeView();
    const auto reorders = [&] {
        // Counts just the reorder events sent for this view; other objects and other kinds of
        // event do not matter here.
        return std::count_if(events.begin(), events.end(), [&](const auto& event) {
            return event.first == view.get() && event.second == QAccessible::ObjectReorder;
        });
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        long announced;
    };
    // The cases build on one another: a b, then a b c, then c a b, then a result. Laying out the
    // same items again notifies the model's own subscribers but must not reach a screen reader.
    const std::vector<Case> cases = {
        {"same items again",
         [&] {
             layout(iconItems({"a", "b"}));
         },
         0},
        {"a new item",
         [&] {
             layout(iconItems({"a", "b", "c"}));
         },
         1},
        {"a new order",
         [&] {
             layout(iconItems({"c", "a", "b"}));
         },
         1},
        {"a result in their place", [&] { model->showResult("Done", nullptr); }, 1},
    };
    for (const Case& test : cases) {
        // Counting from a fresh reading keeps out the events of the setup and of the earlier
        // cases.
        const auto before = reorders();
        test.change();
        EXPECT_EQ(reorders() - before, test.announced) << test.name;
    }
    // Puts the former sink back; otherwise events of later tests would still land in this list.
    installBarNoticeSink(previous);
}

} // namespace velmo
