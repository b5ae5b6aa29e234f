/*
 * Draws the bar, its snippet card and its tooltip from the model, and hands mouse events to the
 * pointer object. A change in a watched value goes through changed(), which tells the motion state
 * when it came and with what animation, then asks for a repaint. A paint works out the layout
 * afresh, syncs the motion state to it, reads the pose for that moment and draws from the two
 * together. It ends by arming a single-shot timer while something still moves, so a bar at rest
 * costs no frames. The queries sync before they read too, so they answer for the model as it is
 * now rather than as last painted.
 */
#include "Velmo/Bar/BarView.h"

#include "Bar/BarPalette.h"
#include "Locale/L10n.h"
#include "Velmo/Bar/BarAccessibility.h"
#include "Velmo/Bar/BarEffectViews.h"
#include "Velmo/Bar/BarFonts.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/SeparatorGroove.h"
#include "Velmo/Bar/SnippetCardView.h"
#include "Velmo/Bar/TileViews.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace velmo {

using Hover = BarAppearance::Hover;
using Theme = BarAppearance::Theme;

namespace {

QRectF qt(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

// The bytes are read as UTF-8.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Forward and backward chevrons point the other way right to left.
std::string directional(const std::string& symbol, bool rightToLeft) {
    if (!rightToLeft) return symbol;
    if (symbol == "chevron.forward") return "chevron.backward";
    if (symbol == "chevron.backward") return "chevron.forward";
    return symbol;
}

// Scales about `anchor`.
QTransform scaledAbout(const QPointF& anchor, double sx, double sy) {
    // In Qt's matrix product the left factor acts first: the anchor moves to the origin, the scale
    // follows, then the anchor moves back. With the anchor at x 100 and sx 2, a point at 110 goes
    // to 10, 20 and then 120, while the anchor itself stays put.
    return QTransform::fromTranslate(-anchor.x(), -anchor.y()) * QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(anchor.x(), anchor.y());
}

// Used both to measure the result's text in currentLayout() and to draw it; two different sizes
// would leave the result's button too wide or too narrow for its text.
constexpr double titleSize = 13;

// In seconds; scheduleFrame() rounds it to 33 whole milliseconds.
constexpr double frameInterval = 1.0 / 30;

} // namespace

QTransform flipTransform(const QRectF& rect, double degrees, double perspective) {
    if (degrees == 0) return {};
    const double radians = degrees * M_PI / 180;
    const double side = std::max(rect.width(), rect.height());
    const double distance = perspective > 0 && side > 0 ? side / perspective : 0;
    const double tilt = distance > 0 ? std::sin(radians) / distance : 0;
    // Around the middle: x shrinks by the cosine, and the side turned away recedes.
    const QTransform turn(std::cos(radians), 0, tilt, 0, 1, 0, 0, 0, 1);
    const QPointF middle = rect.center();
    return QTransform::fromTranslate(-middle.x(), -middle.y()) * turn *
           QTransform::fromTranslate(middle.x(), middle.y());
}

BarView::BarView(std::shared_ptr<BarModel> model, Services services, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), services_(services) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // Without tracking, Qt sends moves only while a button is down, and hovering would not follow
    // the pointer.
    setMouseTracking(true);
    // A click on the bar must not take the keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    frameTimer_ = new QTimer(this);
    // Single shot, so each frame has to ask for the next one and the drawing stops by itself once
    // nothing moves.
    frameTimer_->setSingleShot(true);
    QObject::connect(frameTimer_, &QTimer::timeout, this, [this] { update(); });
    observe();
    installBarAccessibility();
}

BarView::~BarView() = default;

// The callbacks capture this, and their tokens are kept in tokens_. A value that painting reads
// belongs in this list; if it is left out, its change shows only when something else causes a
// repaint.
void BarView::observe() {
    BarModel& m = *model_;
    // Generic because the watched values have different types; the callback ignores the value,
    // since painting reads the model again.
    const auto watch = [this](auto& value) { tokens_.push_back(value.subscribe([this] { changed(); })); };
    watch(m.hover.tooltip);
    watch(m.hover.tooltipText);
    watch(m.hover.tooltipOffsetX);
    watch(m.hover.tooltipOffsetY);
    watch(m.topInset);
    watch(m.expansion.expanded);
    watch(m.appearance);
    watch(m.feedback);
    watch(m.effects.appeared);
    watch(m.effects.dismissing);
    watch(m.effects.collapseAnchor);
    watch(m.snippet.cardFlip);
    watch(m.snippet.card);
    watch(m.resultText);
    watch(m.grid);
    watch(m.paging.pages);
    watch(m.paging.pageIndex);
    watch(m.pageGeneration);
    watch(m.hasBack);
    watch(m.visibleItems);
    watch(m.hover.hovered);
    watch(m.currentBarWidth);
    watch(m.hover.pushTotal);
    watch(m.hover.pushExtras);
    watch(m.hover.magnifyScales);
    watch(m.paging.pageWidths);
    watch(m.press.reorder);
    watch(m.hover.entryCounts);
    watch(m.showLabels);
    watch(m.effects.rippleToken);
    watch(m.effects.shineToken);
    watch(m.effects.rippleCenter);
    watch(m.effects.rippleRect);
    watch(m.effects.originX);
    watch(m.effects.originY);
    // A change among the icons takes the same route as a model change, so it is also noted with
    // the model's current changeAnimation.
    tokens_.push_back(services_.icons.changed.subscribe([this] { changed(); }));
    // A second subscription beside the repaint: these two values decide what assistive technology
    // is told about.
    tokens_.push_back(m.visibleItems.subscribe([this] { itemsChanged(); }));
    tokens_.push_back(m.resultText.subscribe([this] { itemsChanged(); }));
    // The starting list to compare with, so the first change is announced only if it alters what
    // is exposed.
    announcedItems_ = exposedBarItems(m);
}

// Compares what is exposed, not the items themselves: a change that leaves the exposed list equal,
// such as one of looks alone, is not announced.
void BarView::itemsChanged() {
    std::vector<std::string> exposed = exposedBarItems(*model_);
    if (exposed == announcedItems_) return;
    // Stored before the announcement, so a change raised while it runs is compared with the new
    // list.
    announcedItems_ = std::move(exposed);
    announceBarItemsChanged(*this);
}

// The time and the animation are noted here rather than at the paint, which comes later, when the
// model's changeAnimation may already be another. update() merges several changes into one paint,
// but each of them is still noted.
void BarView::changed() {
    motion_.noteChange(model_->changeAnimation, now());
    update();
}

// Const for its callers, though it brings the motion state up to date; call it before reading a
// pose.
void BarView::syncMotion() const {
    motion_.sync(*model_, currentLayout(), theme(), L10n::isRightToLeft(), now());
}

// The layout with item slots where they are at this moment instead of where they come to rest.
// Only the frame is replaced: push offsets, magnification and hover motion are left out, and
// arrows keep their resting frames. One time serves both the sync and the reads, so all frames
// belong to the same instant.
BarViewLayout BarView::drawnLayout() const {
    BarViewLayout layout = currentLayout();
    const double t = now();
    motion_.sync(*model_, layout, theme(), L10n::isRightToLeft(), t);
    const auto& items = model_->visibleItems.get();
    for (BarSlot& slot : layout.entries) {
        if (slot.kind != BarSlot::Kind::item || slot.index < 0 ||
            static_cast<std::size_t>(slot.index) >= items.size())
            continue;
        if (const auto frame = motion_.item(items[static_cast<std::size_t>(slot.index)].id, t).frame)
            slot.frame = *frame;
    }
    return layout;
}

// Syncs first, so a caller between two paints gets the pose for the model's present state.
BarPose BarView::pose() const {
    syncMotion();
    return motion_.pose(now());
}

BarItemPose BarView::itemPose(const std::string& id) const {
    syncMotion();
    return motion_.item(id, now());
}

// The clock's count divided by 1e9, so 2,500,000,000 becomes 2.5 seconds. It is monotonic, so
// setting the system's time does not make motions jump.
double BarView::now() const {
    return static_cast<double>(services_.clock.monotonicNow()) / 1e9;
}

Theme BarView::theme() const {
    return BarAppearance::resolved(model_->appearance->theme, services_.preferences.prefersDark());
}

BarEnvironment BarView::environment() const {
    const Theme resolved = theme();
    BarEnvironment environment =
        BarEnvironment::read(services_.preferences, resolved, model_->appearance->colorTiles);
    // Midnight is dark and chrome light whatever the preferences say; other themes keep the value
    // read from them.
    if (resolved == Theme::midnight) environment.dark = true;
    if (resolved == Theme::chrome) environment.dark = false;
    return environment;
}

// Works the layout out anew at each call from the model and the view's size; nothing is cached.
// Text is measured here and passed in as plain widths. The tooltip's font has to match the one in
// paintTooltip(), and the result's the one in paintContent().
BarViewLayout BarView::currentLayout() const {
    const bool rtl = L10n::isRightToLeft();
    double resultWidth = 0;
    if (const auto& result = model_->resultText.get())
        resultWidth = BarFonts::textWidth(BarFonts::systemFont(titleSize, QFont::Medium), text(*result));
    const double tooltipWidth =
        BarFonts::textWidth(BarFonts::systemFont(11, QFont::Medium), text(model_->hover.tooltipText.get()));
    return BarViewLayout::of(*model_, {static_cast<double>(width()), static_cast<double>(height())},
                             resultWidth, tooltipWidth, rtl);
}

// Empty when the layout has no card.
QRectF BarView::cardFrame() const {
    const BarViewLayout layout = currentLayout();
    return layout.card ? qt(*layout.card) : QRectF();
}

// The bar has the first half of the flip, the card the second. At a flip of 60 the bar is turned
// by 60; from 90 on it stays edge on. With reduced motion neither side turns and they simply swap
// at 90.
QTransform BarView::barFlip() const {
    const double degrees = model_->reduceMotion() ? 0 : std::min(pose().flip, 90.0);
    return flipTransform(qt(currentLayout().body), degrees);
}

// Maps the card's own points, counted from its top left corner, into the view: the move to the
// frame comes first, since the flip turns about the frame's middle in view points. A flip of 135
// leaves the card at -45, and 180 shows it flat; below 90 it is held edge on.
QTransform BarView::cardFlip() const {
    const QRectF frame = cardFrame();
    const double degrees = model_->reduceMotion() ? 0 : std::max(pose().flip - 180, -90.0);
    return QTransform::fromTranslate(frame.x(), frame.y()) * flipTransform(frame, degrees);
}

bool BarView::animating() const {
    return animatingAt(now());
}

// The sync has to come before moving(), or a change not yet painted would be missed.
bool BarView::animatingAt(double t) const {
    if (clicks_.running(t)) return true;
    syncMotion();
    if (motion_.moving(t)) return true;
    for (const auto& [id, motion] : hoverMotions_)
        if (motion.running(t)) return true;
    // Shining and ghost items animate for as long as they carry the flag, so they count only while
    // the bar has appeared or is being dismissed. Otherwise they would keep the frame timer going
    // for a bar that is not shown.
    if (!model_->effects.appeared.get() && !model_->effects.dismissing.get()) return false;
    const bool calm = model_->reduceMotion();
    for (const BarItem& item : model_->visibleItems.get())
        if ((item.isShining || item.isGhost) && !calm) return true;
    return false;
}

bool BarView::frameScheduled() const {
    return frameTimer_->isActive();
}

// Asks about the time of the paint, not the present: a motion that ran then but has ended since
// still gets one more frame, which draws its final state. A hidden view asks for none, and a
// pending frame is not put off by a paint that came from elsewhere.
void BarView::scheduleFrame(double paintedAt) {
    if (animatingAt(paintedAt) && isVisible() && !frameTimer_->isActive())
        frameTimer_->start(static_cast<int>(std::lround(frameInterval * 1000)));
}

// --- Painting -----------------------------------------------------------------------------------

void BarView::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const BarEnvironment environment = this->environment();
    const BarViewLayout layout = currentLayout();
    // This one time goes to the sync, the pose, the click and hover updates and, at the end,
    // scheduleFrame().
    const double t = now();
    motion_.sync(*model_, layout, environment.resolvedTheme(), L10n::isRightToLeft(), t);
    const BarPose pose = motion_.pose(t);
    // Has to run before paintBar() reads the ripple and the shine, and before scheduleFrame() asks
    // whether a click is still running.
    clicks_.update(model_->effects.rippleToken.get(), model_->effects.shineToken.get(), t);
    const Hover style = model_->hover.effectiveHover();
    // Rebuilt at each paint from the visible items, so motions of items that are gone drop out. A
    // motion is carried over only while the hover style stays the same; a new style starts afresh.
    std::map<std::string, BarEffects::HoverMotion> motions;
    for (const BarItem& item : model_->visibleItems.get()) {
        auto found = hoverMotions_.find(item.id);
        BarEffects::HoverMotion motion = found != hoverMotions_.end() && found->second.style() == style
                                             ? found->second
                                             : BarEffects::HoverMotion(style);
        const auto& counts = model_->hover.entryCounts.get();
        const auto count = counts.find(item.id);
        // An item missing from the counts is taken as entered 0 times.
        motion.update(count == counts.end() ? 0 : count->second, t);
        motions.emplace(item.id, motion);
    }
    hoverMotions_ = std::move(motions);

    paintBar(painter, layout, pose, environment);
    // paintBar() stops at the same 90 degrees, so the two sides are never drawn together.
    if (model_->snippet.card.get() && pose.flip >= 90) paintCard(painter, pose, environment);
    // Drawn last and outside the bar's transform and mask, so the tooltip lies above bar and card
    // and does not turn with them.
    paintTooltip(painter, layout, pose, environment);
    scheduleFrame(t);
}

void BarView::paintTooltip(QPainter& painter, const BarViewLayout& layout, const BarPose& pose,
                           const BarEnvironment& environment) {
    if (pose.tooltipOpacity <= 0) return;
    const QRectF rect = qt(layout.tooltip);
    painter.save();
    // Clamped because an animated value may run past its target.
    painter.setOpacity(std::clamp(pose.tooltipOpacity, 0.0, 1.0));
    tooltipBackground_.paint(
        painter, rect, BarBackgroundStyle{theme(), std::nullopt, false}, environment, [&] {
            BarFonts::drawLine(painter, rect.adjusted(8, 0, -8, 0), BarFonts::systemFont(11, QFont::Medium),
                               text(model_->hover.tooltipText.get()), environment.primary());
        });
    painter.restore();
}

void BarView::paintBar(QPainter& painter, const BarViewLayout& layout, const BarPose& pose,
                       const BarEnvironment& environment) {
    const BarModel& m = *model_;
    // From 90 degrees on, the bar faces away and draws nothing.
    if (pose.flip >= 90 || pose.barOpacity <= 0) return;
    const QRectF body = qt(layout.body);
    const double spread = pose.spreadRadius;
    if (spread <= 0) return;

    painter.save();
    // Entry and exit: offset, scale about the collapse anchor or the bottom middle, then the flip.
    QPointF anchor(body.center().x(), body.bottom());
    // The anchor is a fraction of the body: with the body at x 20 and 300 wide, an anchor x of
    // 0.25 lies at 95. An anchor of (0.5, 1) is the same point as the default.
    if (m.effects.collapsesToAnchor() && m.effects.collapseAnchor.get())
        anchor = QPointF(body.x() + m.effects.collapseAnchor.get()->x * body.width(),
                         body.y() + m.effects.collapseAnchor.get()->y * body.height());
    const double scale = pose.barScale;
    // The offset comes after the scale and is not scaled with it: at scale 0.5 an offset of 10
    // still moves the bar by 10.
    const QTransform placement =
        scaledAbout(anchor, scale, scale) * QTransform::fromTranslate(0, pose.barOffsetY);
    const double degrees = m.reduceMotion() ? 0 : std::min(pose.flip, 90.0);
    painter.setTransform(placement * flipTransform(body, degrees), true);
    painter.setOpacity(painter.opacity() * std::clamp(pose.barOpacity, 0.0, 1.0));
    // Set after the transform, so the opening mask scales and flips with the bar. Its origin is
    // counted from the body's top left corner, and it clips everything drawn up to the final
    // restore.
    QPainterPath mask = BarEffectViews::spreadMask(
        QPointF(body.x() + m.effects.originX.get(), body.y() + m.effects.originY.get()), spread);
    painter.setClipPath(mask, Qt::IntersectClip);

    const BarBackgroundStyle style{theme(), layout.bodyRadius, false};
    const QRectF plate = qt(pose.body);
    // The background is drawn in two parts with the content between them; paintAbove() has to stay
    // after the content and the mark. Both use the plate's moving rectangle, while anchor, flip
    // and mask use the resting body.
    background_.paintBehind(painter, plate, style, environment);
    // Content and mark cross-fade on this value: at 0.25 the content has 0.75 of its opacity and
    // the mark 0.25. At 1 the content is skipped altogether.
    const double mark = std::clamp(pose.feedback, 0.0, 1.0);
    if (mark < 1) {
        painter.save();
        painter.setOpacity(painter.opacity() * (1 - mark));
        paintContent(painter, layout, pose, environment);
        painter.restore();
    }
    if (pose.mark && mark > 0) {
        // The mark grows from a point and fades in with it.
        const bool success = *pose.mark == BarFeedback::success;
        const QColor color = success ? environment.accent : QColor(255, 59, 48);
        const double side = 16;
        painter.save();
        painter.setOpacity(painter.opacity() * mark);
        // The floor keeps the matrix from collapsing to a point when the mark has barely begun.
        painter.setTransform(scaledAbout(body.center(), std::max(mark, 0.00001), std::max(mark, 0.00001)),
                             true);
        drawSymbol(painter, success ? "checkmark" : "xmark",
                   QRectF(body.center().x() - side / 2, body.center().y() - side / 2, side, side), color);
        painter.restore();
    }
    background_.paintAbove(painter, plate, style);

    // Click ripple and shine over the clicked slot, in the body's points.
    const double t = now();
    painter.save();
    painter.translate(body.topLeft());
    const Rect slot = m.effects.rippleRect.get();
    const auto [rippleScale, rippleOpacity] = clicks_.ripple(t);
    if (rippleOpacity > 0)
        BarEffectViews::drawRipple(painter, QPointF(m.effects.rippleCenter->x, m.effects.rippleCenter->y),
                                   qt(slot), rippleScale, rippleOpacity, environment.primary());
    const auto [progress, rim] = clicks_.shine(t);
    if (clicks_.running(t) && (progress > 0 || rim > 0))
        BarEffectViews::drawClickShine(painter, qt(slot), progress, rim, environment.isLightBar());
    painter.restore();
    painter.restore();
}

void BarView::paintContent(QPainter& painter, const BarViewLayout& layout, const BarPose& pose,
                           const BarEnvironment& environment) {
    const BarModel& m = *model_;
    // A result takes the place of items and arrows alike, hence the early return.
    if (layout.result) {
        // A result without a tap action is dimmed to 0.45.
        const QColor color = environment.primary(m.onResultTap ? 1 : 0.45);
        BarFonts::drawLine(painter, qt(layout.resultButton).adjusted(12, 0, -12, 0),
                           BarFonts::systemFont(titleSize, QFont::Medium), text(*m.resultText.get()), color);
        return;
    }
    const auto& items = m.visibleItems.get();
    const bool rtl = L10n::isRightToLeft();
    // Drawn in z order: a dragged item above all, a jelly item above its neighbours.
    std::vector<std::pair<int, const BarSlot*>> order;
    const double t = now();
    for (const BarSlot& slot : layout.entries) {
        int z = 0;
        if (slot.kind == BarSlot::Kind::item) {
            const auto look = BarEffects::reorder(m.press.reorder.get(), slot.index,
                                                  items[slot.index].isGhost, rtl ? -1 : 1);
            z = look.zIndex;
            const auto motion = hoverMotions_.find(items[static_cast<std::size_t>(slot.index)].id);
            if (motion != hoverMotions_.end()) {
                const auto cell = motion->second.cell(m.hover.hovered.get() == items[slot.index].id, t);
                // Hovering can raise an item but not lower it: a dragged item at 3 with a hover
                // level of 1 stays at 3.
                if (cell.zIndex) z = std::max(z, *cell.zIndex);
            }
        }
        // Holds pointers into layout.entries, which must not change until the drawing below is
        // done.
        order.emplace_back(z, &slot);
    }
    // Stable, so slots on the same level keep the layout's order: levels 0, 2, 0 are drawn first,
    // third, second.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Items on their way out fade beneath the others, where they were last drawn.
    for (const BarLeavingItem& gone : motion_.leaving(t)) {
        // An item that has no frame was not placed anywhere, so there is nowhere to fade it out.
        if (!gone.pose.frame) continue;
        // Uses the look saved with the item, since the item no longer has a slot from which one
        // could be worked out. It takes no part in reordering.
        paintItem(painter, gone.item, gone.look, BarEffects::ReorderLook{}, gone.pose, qt(*gone.pose.frame),
                  layout, pose, environment);
    }
    const Theme theme = environment.resolvedTheme();
    const Hover style = m.hover.effectiveHover();
    for (const auto& [z, slot] : order) {
        if (slot->kind == BarSlot::Kind::item) {
            const BarItem& item = items[static_cast<std::size_t>(slot->index)];
            const BarItemPose moving = motion_.item(item.id, t);
            // Where the motion state has no frame for the item, the layout's resting frame is
            // used.
            paintItem(painter, item, BarItemLook::of(m, slot->index, item, style, theme, rtl),
                      BarEffects::reorder(m.press.reorder.get(), slot->index, item.isGhost, rtl ? -1 : 1),
                      moving, qt(moving.frame.value_or(slot->frame)), layout, pose, environment);
        } else {
            paintArrow(painter, *slot, layout, pose, environment);
        }
    }
}

void BarView::paintArrow(QPainter& painter, const BarSlot& slot, const BarViewLayout& layout,
                         const BarPose& pose, const BarEnvironment& environment) {
    if (slot.opacity <= 0) return;
    // Row arrows ride the row's widening outward: back and previous before it, next after it.
    double offset = slot.offset;
    if (!layout.grid) {
        const double outward = slot.kind == BarSlot::Kind::next ? 1 : -1;
        // The row widens about its middle, so each end moves by half: with pushTotal 12, the next
        // arrow goes 6 right and the others 6 left, and the other way round right to left. Grid
        // arrows keep the slot's own offset.
        offset = outward * (L10n::isRightToLeft() ? -1 : 1) * 0.5 * pose.pushTotal;
    }
    const QRectF frame = qt(slot.frame).translated(offset, 0);
    const double side = 11;
    drawSymbol(painter, directional(slot.symbol, L10n::isRightToLeft()),
               QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side),
               environment.primary(0.55 * slot.opacity));
}

// Draws one item at `frame`, which may differ from its resting slot. Transforms nest in the order
// reorder, entry, magnification, cell hover; the label adds its push, scale and glyph motion
// inside those. Opacities multiply down the same chain. Each early return has to restore the
// painter saved at the top, or the next item would inherit its state.
void BarView::paintItem(QPainter& painter, const BarItem& item, const BarItemLook& look,
                        const BarEffects::ReorderLook& reorder, const BarItemPose& moving,
                        const QRectF& frame, const BarViewLayout& layout, const BarPose& pose,
                        const BarEnvironment& environment) {
    const BarModel& m = *model_;
    const bool rtl = L10n::isRightToLeft();
    const Theme theme = environment.resolvedTheme();
    const Hover style = m.hover.effectiveHover();
    const double t = now();
    const bool calm = m.reduceMotion();

    painter.save();
    painter.translate(reorder.offset.width, reorder.offset.height);
    if (reorder.scale != 1)
        painter.setTransform(scaledAbout(frame.center(), reorder.scale, reorder.scale), true);
    painter.setOpacity(painter.opacity() * reorder.opacity);

    // Fillers take up room but have no entry, hover or label; a separator among them draws its
    // groove.
    if (item.isFiller) {
        if (item.isSeparator && moving.groove > 0) {
            const double height = layout.grid ? 19.8 : 18;
            // Scaled in height alone, so the groove opens up and down from its middle.
            painter.setTransform(scaledAbout(frame.center(), 1, moving.groove), true);
            SeparatorGroove{theme, height, environment.dark, rtl}.draw(
                painter,
                QPointF(frame.center().x() - SeparatorGroove::width / 2, frame.center().y() - height / 2));
        }
        painter.restore();
        return;
    }

    // The entry runs from the held size and nothing to the full size.
    const double entryOpacity = std::clamp(moving.entry, 0.0, 1.0);
    if (entryOpacity <= 0) {
        painter.restore();
        return;
    }
    // Uses the unclamped entry, so an overshoot shows in the size though not in the opacity. With
    // a held size of 0.6, an entry of 0.5 gives 0.8 and one of 1.05 gives 1.02.
    const double entryScale = moving.entryScale + (1 - moving.entryScale) * moving.entry;
    // Anchored at the bottom middle, so the item grows upwards from its lower edge.
    painter.setTransform(scaledAbout(QPointF(frame.center().x(), frame.bottom()), entryScale, entryScale),
                         true);
    if (moving.magnify != 1)
        painter.setTransform(scaledAbout(frame.center(), moving.magnify, moving.magnify), true);
    BarEffects::HoverTransform cell;
    BarEffects::HoverTransform glyph;
    double sweepShift = 0;
    double sweepOpacity = 0;
    // Items on their way out are no longer among the visible ones and so keep the default
    // transforms.
    if (const auto found = hoverMotions_.find(item.id); found != hoverMotions_.end()) {
        cell = found->second.cell(look.hovered, t);
        glyph = found->second.glyph(look.hovered, t);
        std::tie(sweepShift, sweepOpacity) = found->second.sweep(look.hovered, look.slotWidth, t);
    }
    const auto apply = [&](const BarEffects::HoverTransform& motion, const QPointF& about) {
        QTransform transform = QTransform::fromTranslate(-about.x(), -about.y());
        transform *= QTransform::fromScale(motion.scale * motion.scaleX, motion.scale * motion.scaleY);
        transform.rotate(motion.rotation);
        transform *= QTransform::fromTranslate(about.x(), about.y() + motion.y);
        painter.setTransform(transform, true);
    };
    // Moves highlight, label and outlines together; the glyph's motion is applied further down, to
    // the label alone.
    apply(cell, frame.center());
    double opacity = entryOpacity;
    std::optional<BarEffects::GhostLook> ghost = BarEffects::ghost(item.isGhost, calm, t);
    // The factors multiply: a disabled item halfway through its entry is drawn at 0.5 * 0.4 = 0.2,
    // on top of the bar's own fade and the reorder opacity.
    if (ghost) opacity *= ghost->itemOpacity;
    if (!item.isEnabled) opacity *= 0.4;
    painter.setOpacity(painter.opacity() * opacity);

    // Highlight layers.
    const QRectF highlight(frame.center().x() - look.slotWidth / 2 + moving.pushOffset,
                           frame.center().y() - 15, look.slotWidth, 30);
    if (look.copyPill) {
        // Dark glass keeps the default fill and white ring; light glass and chrome replace them
        // below.
        const bool glassDark = theme == Theme::glass && environment.dark;
        QColor fill = environment.accent;
        QColor ring = QColor::fromRgbF(1, 1, 1, 0.45f);
        fill.setAlphaF(0.14f);
        if (theme == Theme::chrome) {
            fill = QColor::fromRgbF(0.12f, 0.45f, 0.95f, 0.14f);
            ring = QColor::fromRgbF(0.55f, 0.75f, 1.0f, 0.75f);
        } else if (theme == Theme::glass && !glassDark) {
            fill.setAlphaF(0.12f);
            ring = environment.accent;
            ring.setAlphaF(0.35f);
        }
        painter.fillPath(BarPainting::capsule(highlight), fill);
        BarPainting::strokeInside(painter, BarShape{std::nullopt, 0}, highlight, 1, ring);
    }
    if (look.recommended) {
        QColor fill = environment.accent;
        fill.setAlphaF(0.22f);
        painter.fillPath(BarPainting::capsule(highlight), fill);
    }
    if (look.hovered) {
        // A colour button gets a plain tint and does not take part in the gliding highlight.
        if (item.colorButton) {
            painter.fillPath(BarPainting::capsule(highlight), environment.primary(0.08));
        } else {
            // The one highlight, where its glide from the item hovered before has brought it.
            const QRectF gliding = pose.highlight ? qt(*pose.highlight) : highlight;
            // Falls back to the item's own slot when the pose has no highlight. Either way it is
            // drawn under this item's entry, magnification and hover transforms.
            drawBarHighlight(painter, gliding, theme, environment.dark);
            if (style == Hover::shine) BarEffectViews::drawShineRing(painter, gliding, environment.accent);
        }
    }
    // Does not ask whether the item is hovered, so a sweep can finish after the pointer has left.
    if (style == Hover::shine && sweepOpacity > 0)
        BarEffectViews::drawShineSweep(painter, highlight, sweepShift, sweepOpacity);

    // The label: swatch, glyph, title, side by side and centred.
    const QColor foreground = look.whiteForeground ? QColor(Qt::white) : environment.primary();
    const QFont titleFont =
        BarFonts::systemFont(titleSize, look.semiboldTitle ? QFont::DemiBold : QFont::Medium);
    // A colour dot brings its title even where the look does not ask for one.
    const bool titleAfterDot = look.glyph == BarItemLook::Glyph::colorDot;
    struct Part {
        enum class Kind { swatch, glyph, title } kind;
        double width;
    };
    // Widths are gathered before anything is drawn, because the starting point depends on the
    // total.
    std::vector<Part> parts;
    if (look.swatch) parts.push_back({Part::Kind::swatch, 16});
    double glyphWidth = 0;
    switch (look.glyph) {
    case BarItemLook::Glyph::colorDot:
        glyphWidth = 24;
        break;
    case BarItemLook::Glyph::tile:
        glyphWidth = 24;
        break;
    case BarItemLook::Glyph::icon:
        glyphWidth = 20;
        break;
    case BarItemLook::Glyph::none:
        break;
    }
    if (glyphWidth > 0) parts.push_back({Part::Kind::glyph, glyphWidth});
    const bool showsTitle = look.showsTitle || titleAfterDot;
    double fixed = 0;
    for (const Part& part : parts)
        fixed += part.width;
    const double spacing = 6;
    if (showsTitle) {
        const double gaps = static_cast<double>(parts.size()) * spacing;
        // The title gets what the other parts leave, with one gap for each of them. In a frame of
        // 120 with a swatch of 16 and a tile of 24, that is 120 - 8 - 40 - 12 = 60, so a title of
        // 75 is held to 60. A frame too narrow gives 0, not a negative width.
        const double room = std::max(0.0, frame.width() - 8 - fixed - gaps);
        parts.push_back(
            {Part::Kind::title, std::min(BarFonts::textWidth(titleFont, text(item.title)) + 1, room)});
    }
    double total = 0;
    for (const Part& part : parts)
        total += part.width;
    // Gaps lie between parts only: 16 + 24 + 60 with two gaps makes 112. The check for an empty
    // list is needed because size() - 1 would wrap round to a huge number.
    if (!parts.empty()) total += spacing * static_cast<double>(parts.size() - 1);

    painter.save();
    painter.translate(moving.pushOffset, 0);
    painter.setTransform(scaledAbout(frame.center(), moving.labelScale, moving.labelScale), true);
    apply(glyph, frame.center());
    // Reversing the parts leaves the total unchanged, so the loop can still run from left to
    // right.
    if (rtl) std::reverse(parts.begin(), parts.end());
    double x = frame.center().x() - total / 2;
    const double midY = frame.center().y();
    for (const Part& part : parts) {
        const QRectF box(x, midY - 12, part.width, 24);
        switch (part.kind) {
        case Part::Kind::swatch: {
            const auto& rgb = *look.swatch;
            const QRectF dot(x, midY - 8, 16, 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                                              static_cast<float>(rgb[2])));
            painter.drawEllipse(dot);
            painter.setPen(BarPainting::borderPen(environment.primary(0.25), 0.5));
            painter.setBrush(Qt::NoBrush);
            // Drawn in by half the pen's width of 0.5, which keeps the whole outline inside the
            // dot.
            painter.drawEllipse(dot.adjusted(0.25, 0.25, -0.25, -0.25));
            break;
        }
        case Part::Kind::glyph:
            // The look and the item have to agree: a colour dot reads item.colorButton, and a tile
            // or an icon reads item.icon, without a further check.
            if (look.glyph == BarItemLook::Glyph::colorDot) {
                ColorDot{*item.colorButton, theme == Theme::midnight, 20}.draw(painter, box, environment,
                                                                               services_.icons);
            } else if (look.glyph == BarItemLook::Glyph::tile) {
                const ActionTile tile{*item.icon, item.iconDirectory, item.tileID.value_or(item.id),
                                      theme == Theme::midnight, 24};
                // Asked for at each paint; when the icons change, the subscription in observe()
                // brings a repaint.
                tile.glyph().load(services_.icons);
                tile.draw(painter, box, foreground, services_.icons);
            } else {
                const IconView icon{*item.icon, item.iconDirectory, 16, std::nullopt};
                icon.load(services_.icons);
                icon.draw(painter, QRectF(box.center().x() - 10, midY - 10, 20, 20), foreground,
                          services_.icons);
            }
            break;
        case Part::Kind::title:
            BarFonts::drawLine(painter, QRectF(x, midY - 10, part.width, 20), titleFont, text(item.title),
                               foreground);
            break;
        }
        x += part.width + spacing;
    }
    // Drops the label's push, scale and glyph motion, so the outlines below follow the item's
    // frame instead of its label.
    painter.restore();

    // Outlines of shining and ghost items, and the drag's marks.
    if (const auto shining = BarEffects::shining(item.isShining, calm, environment.isLightBar(), t,
                                                 {frame.width(), frame.height()}))
        BarEffectViews::drawShining(painter, frame, *shining, environment.accent);
    if (ghost) BarEffectViews::drawGhostOutline(painter, frame, *ghost, environment.accent);
    if (reorder.removalBadge) BarEffectViews::drawRemovalBadge(painter, frame, rtl);
    painter.restore();
}

void BarView::paintCard(QPainter& painter, const BarPose& pose, const BarEnvironment& environment) {
    if (!model_->snippet.card.get()) return;
    // The handle is drawn where its spring has brought it.
    BarModel::SnippetCard card = *model_->snippet.card.get();
    // Set on a copy, so the animated position does not reach the model.
    card.progress = pose.cardProgress;
    painter.save();
    // cardFlip() includes the move to the card's frame, so the card draws from its own top left
    // corner.
    painter.setTransform(cardFlip(), true);
    SnippetCardView{*model_, card, theme(), 36}.draw(painter, environment, services_.icons);
    painter.restore();
}

// --- Pointer ------------------------------------------------------------------------------------

void BarView::mouseMoveEvent(QMouseEvent* event) {
    pointer_.moved(event->position());
}

void BarView::enterEvent(QEnterEvent* event) {
    pointer_.entered(event->position());
}

void BarView::leaveEvent(QEvent*) {
    pointer_.left();
}

void BarView::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored here and at the release, so letting go of one does not end a
    // left-button press.
    if (event->button() == Qt::LeftButton) pointer_.pressed(event->position());
}

void BarView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pointer_.released(event->position());
}

} // namespace velmo
