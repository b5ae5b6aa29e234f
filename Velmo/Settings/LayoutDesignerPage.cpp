/*
 * Lets the user arrange the bar by dragging tiles on a drawn canvas and chips in a tray below it.
 * Both turn mouse events into block coordinates and hand them to the LayoutDesigner, which keeps
 * the drag in the DesignerModel; its subscriptions repaint the canvas, the tray and the ghost
 * under the pointer. The page must publish the frames of these areas through writeFrames(), since
 * drags are judged against them. Painting also records where tiles and chips were drawn, and after
 * a drop settleAfterDrop() uses those places to ease them into their new slots. The widgets
 * recompute their geometry from the model when asked.
 */
#include "Velmo/Settings/LayoutDesignerPage.h"

#include "Actions/ActionRegistry.h"
#include "Locale/L10n.h"
#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/BarFonts.h"
#include "Velmo/Bar/BarPainting.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/SeparatorGroove.h"
#include "Velmo/Bar/TileViews.h"
#include "Velmo/Settings/ActionsTab.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "Velmo/Settings/ThemeCards.h"
#include "Velmo/Settings/ThemedActionIcon.h"
#include "VelmoLogic/Settings/ChipFlow.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

namespace velmo {

using namespace SettingsWidgets;
using Theme = BarAppearance::Theme;
using Source = DesignerModel::Source;

namespace {

// Taken from the LayoutDesigner, so that the rows drawn here have the height its own calculations
// use.
constexpr double rowHeight = LayoutDesigner::rowHeight;

Point pointOf(const QPointF& at) {
    return {at.x(), at.y()};
}

QRectF rectOf(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

// QWidget::mapTo() needs `space` to be an ancestor of the widget. The callers pass the designer
// block, which holds both the canvas's scroll area and the tray.
Rect frameIn(QWidget* widget, QWidget* space) {
    const QPoint origin = widget->mapTo(space, QPoint(0, 0));
    return {static_cast<double>(origin.x()), static_cast<double>(origin.y()),
            static_cast<double>(widget->width()), static_cast<double>(widget->height())};
}

// The opacity replaces the alpha of the palette's placeholder colour rather than multiplying it,
// so the default of 1 gives a fully opaque colour even where the palette's own is translucent.
QColor secondary(const QWidget& widget, double opacity = 1) {
    QColor color = widget.palette().color(QPalette::PlaceholderText);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// A rounded rectangle stroked inside `rect` with a dashed line.
void dashedRect(QPainter& painter, const QRectF& rect, double radius, double width, const QColor& color,
                QVector<qreal> dashes) {
    // QPen counts dash lengths in pen widths, while the callers give them in pixels. With width
    // 1.5, {4, 3} becomes about {2.67, 2}, which is drawn as 4 on and 3 off again.
    QPen pen(color, width);
    for (qreal& dash : dashes)
        dash /= width;
    pen.setDashPattern(dashes);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A stroke straddles its path, so the path is moved in by half the pen width to keep the line
    // within `rect`; a 2 wide pen runs 1 inside the edge.
    const double half = width / 2;
    painter.drawPath(BarPainting::continuousRect(rect.adjusted(half, half, -half, -half), radius));
    painter.restore();
}

QFont calloutFont() {
    return BarFonts::systemFont(12, QFont::Normal);
}

QFont labelFont() {
    return BarFonts::systemFont(13, QFont::Medium);
}

// Serves ordinary items too: a spacer or separator gets a localized generic name, and another item
// its settings title.
QString fillerName(const ActionItem& item) {
    if (item.isSpacer()) return localized("settings.designer.spacer");
    if (item.isSeparator()) return localized("settings.designer.separator");
    return text(item.settingsTitle());
}

// The glyph of a tray chip or the ghost, in a 20 by 20 square.
void drawChipGlyph(QPainter& painter, const QRectF& square, const ActionItem& item, const QWidget& widget,
                   Theme theme, bool colorTiles, IconImageStore& icons, bool dark) {
    if (item.isSpacer()) {
        dashedRect(painter, square.adjusted(2, 2, -2, -2), 5, 1, secondary(widget), {3, 3});
    } else if (item.isSeparator()) {
        // The groove is 16 high, so starting 8 above the centre places it in the middle: in a
        // square centred at y 14 it runs from 6 to 22.
        const SeparatorGroove groove{theme, 16, dark, L10n::isRightToLeft()};
        groove.draw(painter,
                    QPointF(square.center().x() - SeparatorGroove::width / 2, square.center().y() - 8));
    } else {
        ThemedActionIcon{item, colorTiles, 20, theme == Theme::midnight}.draw(
            painter, square, widget.palette().color(QPalette::WindowText), icons);
    }
}

// The parts of the width are the left margin 8, the glyph 20, the gap 6, the label and the right
// margin 12. A label 40 wide gives 86, and the height is at least 28. drawChip() lays out by the
// same numbers, so a change here has to be made there as well.
QSizeF chipSize(const QString& label) {
    const double labelWidth = std::ceil(BarFonts::textWidth(calloutFont(), label));
    const double height = std::max(20.0, QFontMetricsF(calloutFont()).height()) + 8;
    return {8 + 20 + 6 + labelWidth + 12, height};
}

void drawChip(QPainter& painter, const QRectF& frame, const QString& label, const ActionItem& item,
              const QWidget& widget, Theme theme, bool colorTiles, IconImageStore& icons, bool dark,
              const QBrush& fill) {
    painter.fillPath(BarPainting::capsule(frame), fill);
    // With the glyph starting 8 in and 20 wide, the label begins 34 from the left edge and ends 12
    // before the right one, which leaves exactly the label width that chipSize() measured.
    const QRectF glyph(frame.left() + 8, frame.center().y() - 10, 20, 20);
    drawChipGlyph(painter, glyph, item, widget, theme, colorTiles, icons, dark);
    BarFonts::drawLine(
        painter,
        QRectF(glyph.right() + 6, frame.top(), frame.right() - 12 - glyph.right() - 6, frame.height()),
        calloutFont(), label, widget.palette().color(QPalette::WindowText), true);
}

// A tile or chip as screen readers find it: its name and where it is.
class DesignerPartAccessible : public QAccessibleInterface {
public:
    // Holds a position in the owner's list, not an item: name and frame are looked up at each
    // query, so after a reorder the same object speaks for whatever now stands at that index. The
    // owner is a guarded pointer, and once it is destroyed or the list is shorter than the index,
    // isValid() is false.
    DesignerPartAccessible(QWidget* owner, int index) : owner_(owner), index_(index) {}

    bool isValid() const override { return !owner_.isNull() && part().has_value(); }
    // There is no QObject behind a tile or chip, since both are only painted. That is why these
    // interfaces are registered by hand in DesignerAreaAccessible::child() instead of coming from
    // the factory.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return owner_ ? QAccessible::queryAccessibleInterface(owner_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        const auto found = part();
        return kind == QAccessible::Name && found ? found->first : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto found = part();
        if (!found || !owner_) return {};
        // The frame has fractional edges; toAlignedRect() rounds outwards, so the reported
        // rectangle covers the whole tile. It is then moved to screen coordinates, which
        // QAccessibleInterface::rect() has to return.
        const QRect local = found->second.toAlignedRect();
        return QRect(owner_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override { return {}; }

private:
    std::optional<std::pair<QString, QRectF>> part() const;

    QPointer<QWidget> owner_;
    int index_;
};

// Canvas and tray share no base class of their own, so the list is fetched by trying each type.
// The order of the returned pairs defines the child indices used by both accessibility classes.
std::vector<std::pair<QString, QRectF>> partsOf(QWidget* owner) {
    if (auto* canvas = dynamic_cast<DesignerCanvas*>(owner)) return canvas->namedParts();
    if (auto* tray = dynamic_cast<DesignerTray*>(owner)) return tray->namedParts();
    return {};
}

std::optional<std::pair<QString, QRectF>> DesignerPartAccessible::part() const {
    if (!owner_) return std::nullopt;
    const auto parts = partsOf(owner_.data());
    // The list may have shrunk since the interface was handed out, so the index is checked against
    // the current length before each use.
    if (index_ < 0 || static_cast<std::size_t>(index_) >= parts.size()) return std::nullopt;
    return parts[static_cast<std::size_t>(index_)];
}

// The canvas and the tray expose their tiles and chips by name.
class DesignerAreaAccessible : public QAccessibleWidget {
public:
    explicit DesignerAreaAccessible(QWidget* area)
        : QAccessibleWidget(area, QAccessible::List), area_(area) {}

    // Counted afresh at each call, because tiles and chips come and go with the model while this
    // interface lives on.
    int childCount() const override { return static_cast<int>(partsOf(area_).size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // One interface is kept per index, so that a screen reader asking twice for the same child
        // gets the same object. Registering passes ownership to QAccessible, so the map keeps just
        // the id; if that id no longer leads to an interface, a new one is made and takes its
        // place.
        const auto found = ids_.find(index);
        if (found != ids_.end())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
        auto* made = new DesignerPartAccessible(area_, index);
        ids_[index] = QAccessible::registerAccessibleInterface(made);
        return made;
    }
    // Finds only children that child() has already handed out, as the search goes through the
    // registered ids; for another pointer the answer is -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [index, id] : ids_)
            if (QAccessible::accessibleInterface(id) == child) return index;
        return -1;
    }

private:
    QWidget* area_;
    mutable std::map<int, QAccessible::Id> ids_;
};

// Qt offers each object to the installed factories in turn; returning null for other objects
// leaves them to the remaining ones.
QAccessibleInterface* designerFactory(const QString&, QObject* object) {
    if (auto* canvas = dynamic_cast<DesignerCanvas*>(object)) return new DesignerAreaAccessible(canvas);
    if (auto* tray = dynamic_cast<DesignerTray*>(object)) return new DesignerAreaAccessible(tray);
    return nullptr;
}

void installDesignerAccessibility() {
    // The canvas and the tray both call this, and the static initializer makes sure the factory is
    // installed once. Each constructor calls it before setting its accessible name, so the factory
    // is in place before Qt can ask for that widget's interface.
    static const bool installed = [] {
        QAccessible::installFactory(designerFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

// The dragged item under the pointer, over the whole designer block.
class DesignerGhost : public QWidget {
public:
    DesignerGhost(LayoutDesignerPage& page, SettingsModel& model, IconImageStore& icons, QWidget* parent)
        : QWidget(parent), page_(page), model_(model), icons_(icons) {
        // The ghost covers the whole block and is raised above it, so without this attribute it
        // would take the presses meant for the canvas and the tray.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The item shown, when one is.
    std::optional<ActionItem> shown() const {
        const auto& drag = model_.designer().drag.get();
        if (!drag) return std::nullopt;
        // The counterpart of the canvas's painting: a tile dragged from the canvas is drawn there
        // while the pointer is inside, and here once it has left. A chip from the tray is shown
        // here in both places. The result is also empty when the designer finds no item for the
        // dragged id.
        const bool inside = model_.designer().canvasFrame.get().contains(drag->pointer);
        if (drag->source == Source::canvas && inside) return std::nullopt;
        return page_.designer().item(drag->id);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const std::optional<ActionItem> item = shown();
        if (!item) return;
        // The drag can be read without a test here, because shown() gives an item only while there
        // is one. writeFrames() keeps the ghost's geometry equal to the block's rectangle, so the
        // pointer's block coordinates are also the ghost's own.
        const Point at = model_.designer().drag.get()->pointer;
        const QString label = fillerName(*item);
        const double labelWidth = std::ceil(BarFonts::textWidth(calloutFont(), label));
        const double height = std::max(20.0, QFontMetricsF(calloutFont()).height()) + 10;
        // Margins of 10 on both sides, the glyph of 20 and a gap of 6 make 46 plus the label: a
        // label 40 wide gives a pill of 86, centred on the pointer.
        const double width = 10 + 20 + 6 + labelWidth + 10;
        const QRectF frame(at.x - width / 2, at.y - height / 2, width, height);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        BarPainting::drawBlurred(
            painter, frame, 6, QPointF(0, 2), QColor(0, 0, 0, 77),
            [&](QPainter& shadow) { shadow.fillPath(BarPainting::capsule(frame), Qt::black); });
        painter.fillPath(BarPainting::capsule(frame), palette().color(QPalette::Window));
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        const QRectF glyph(frame.left() + 10, frame.center().y() - 10, 20, 20);
        drawChipGlyph(painter, glyph, *item, *this, page_.resolvedTheme(),
                      model_.settings->appearance.colorTiles, icons_, dark);
        BarFonts::drawLine(painter, QRectF(glyph.right() + 6, frame.top(), labelWidth + 1, frame.height()),
                           calloutFont(), label, palette().color(QPalette::WindowText), true);
    }

private:
    LayoutDesignerPage& page_;
    SettingsModel& model_;
    IconImageStore& icons_;
};

// --- Page ---------------------------------------------------------------------------------------

LayoutDesignerPage::LayoutDesignerPage(std::shared_ptr<SettingsModel> model,
                                       const Platform::DesktopPreferences& preferences, SettingsLook look,
                                       QWidget* parent)
    : QWidget(parent), model_(std::move(model)), preferences_(preferences), look_(look.resolved()) {
    // The designer has to exist before the canvas and the tray, whose methods reach it through the
    // page. The look is resolved in the initializer list because its measurer is dereferenced
    // here, and its clock and icons further down.
    designer_ = std::make_unique<LayoutDesigner>(
        *model_, LayoutDesigner::Services{*look_.measurer, look_.mainScreenFrame, {}});

    auto* form = formPage(this);

    // The layout section.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* title = new QLabel(localized("settings.appearance.layoutSection"));
    title->setFont(SettingsFonts::heading());
    header->addWidget(title);
    header->addStretch(1);
    auto* segments = new QWidget;
    segments->setFixedWidth(220);
    segments->setAccessibleName(localized("settings.appearance.layoutSection"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    // The section checks the layout's segment itself: in a button group Qt would take the other
    // segment out of the Tab order.
    for (const auto layout : BarAppearance::allLayouts) {
        auto* button =
            new QPushButton(text(L10n::t("settings.designer.layout." + std::string(rawValue(layout)))));
        button->setCheckable(true);
        segmentRow->addWidget(button, 1);
        (layout == BarAppearance::Layout::row ? rowButton_ : gridButton_) = button;
        connect(button, &QPushButton::clicked, this, [this, layout] {
            VelmoSettings next = model_->settings.get();
            next.appearance.layout = layout;
            model_->settings.set(std::move(next));
            // A checkable button flips itself when clicked, so a click on the active segment would
            // uncheck it. Refreshing at once puts both segments back to what the settings say,
            // even where the layout did not change.
            refreshLayoutSection();
        });
    }
    header->addWidget(segments);
    form->addLayout(header);
    layoutNote_ = line({}, LineStyle::note);
    form->addWidget(layoutNote_);
    stepperRow_ = new QWidget;
    auto* stepperLine = new QHBoxLayout(stepperRow_);
    stepperLine->setContentsMargins(0, 0, 0, 0);
    // The title names the number the box shows; the box alone says how many.
    stepperLabel_ = new QLabel(localized("settings.appearance.gridColumnsLabel"), stepperRow_);
    stepper_ = new QSpinBox(stepperRow_);
    stepperLabel_->setBuddy(stepper_);
    stepper_->setAccessibleName(stepperLabel_->text());
    stepper_->setRange(static_cast<int>(BarAppearance::minGridColumns),
                       static_cast<int>(BarAppearance::maxGridColumns));
    stepper_->setSingleStep(1);
    stepperLine->addWidget(stepperLabel_);
    stepperLine->addWidget(stepper_);
    stepperLine->addStretch(1);
    // A change of the number is written to the settings straight away. refreshLayoutSection()
    // blocks this signal when it sets the box, so a value read from the settings is not written
    // back to them.
    connect(stepper_, &QSpinBox::valueChanged, this, [this](int columns) {
        VelmoSettings next = model_->settings.get();
        next.appearance.setGridColumns(columns);
        model_->settings.set(std::move(next));
    });
    form->addWidget(stepperRow_);
    pushNote_ = line(localized("settings.appearance.layoutPushNote"), LineStyle::note);
    form->addWidget(pushNote_);

    // The designer block: its own coordinates are the drags' space.
    block_ = new QWidget;
    auto* blockStack = new QVBoxLayout(block_);
    blockStack->setContentsMargins(0, 0, 0, 0);
    blockStack->setSpacing(10);
    auto* canvasTitle = new QLabel(localized("settings.designer.canvas"));
    canvasTitle->setFont(SettingsFonts::heading());
    blockStack->addWidget(canvasTitle);
    canvasScroll_ = new QScrollArea;
    canvasScroll_->setFrameShape(QFrame::NoFrame);
    // Tab reaches the canvas's content, never the area, which shows no focus.
    canvasScroll_->setFocusPolicy(Qt::NoFocus);
    // With a resizable widget the canvas fills the viewport but never falls below its minimum
    // size, which relayout() sets to the drawn bar. A bar wider than the viewport therefore
    // scrolls sideways instead of being squeezed.
    canvasScroll_->setWidgetResizable(true);
    canvasScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvasScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    canvas_ = new DesignerCanvas(*this, *model_, *look_.icons,
                                 DesignerCanvas::Motion{*look_.clock, preferences_}, nullptr);
    // The canvas is made without a parent; setWidget() takes ownership and places it in the
    // viewport. relayout() counts on this nesting when it looks for the scroll area two parents
    // up.
    canvasScroll_->setWidget(canvas_);
    blockStack->addWidget(canvasScroll_);
    blockStack->addWidget(line(localized("settings.designer.canvasNote"), LineStyle::note));
    auto* trayTitle = new QLabel(localized("settings.designer.tray"));
    trayTitle->setFont(SettingsFonts::heading());
    trayTitle->setContentsMargins(0, 4, 0, 0);
    blockStack->addWidget(trayTitle);
    tray_ = new DesignerTray(*this, *model_, *look_.icons, DesignerCanvas::Motion{*look_.clock, preferences_},
                             block_);
    // A drop that changed the bar lets the tiles and chips settle from where they were drawn into
    // their new places once the drag has ended; under reduced motion they stand there at once.
    designer_->onDropWritten = [this] {
        canvas_->dropWritten();
        tray_->dropWritten();
    };
    blockStack->addWidget(tray_);
    ghost_ = new DesignerGhost(*this, *model_, *look_.icons, block_);
    form->addWidget(block_);
    // The ghost is left out of the watched widgets: writeFrames() sets its geometry, and watching
    // it would make that call answer its own change.
    block_->installEventFilter(this);
    canvasScroll_->installEventFilter(this);
    canvas_->installEventFilter(this);
    tray_->installEventFilter(this);

    form->addWidget(line(localized("settings.designer.holdNote"), LineStyle::note));
    auto* listTitle = new QLabel(localized("settings.designer.list"));
    listTitle->setFont(SettingsFonts::heading());
    form->addWidget(listTitle);
    orderList_ = new ActionsTab(model_, look_);
    orderList_->setFixedHeight(300);
    form->addWidget(orderList_);
    form->addStretch(1);

    auto again = [this] { redraw(); };
    tokens_.push_back(model_->settings.subscribe(again));
    tokens_.push_back(model_->allActions.subscribe(again));
    // When the drag becomes empty, the canvas and the tray start settling before they are
    // repainted, so the first frame after the drop already begins from the old places.
    // settleAfterDrop() returns at once if no drop was written, as after a drag that changed
    // nothing.
    tokens_.push_back(model_->designer().drag.subscribe([this] {
        if (!model_->designer().drag.get()) {
            canvas_->settleAfterDrop();
            tray_->settleAfterDrop();
        }
        canvas_->update();
        tray_->update();
        ghost_->update();
    }));
    tokens_.push_back(model_->designer().hoverID.subscribe([this] { canvas_->update(); }));
    // The canvas keeps finished icon pixmaps and must drop them to show a newly loaded image. The
    // tray draws its icons anew at each paint, so a repaint is enough.
    tokens_.push_back(look_.icons->changed.subscribe([this] {
        canvas_->forgetGlyphs();
        tray_->update();
    }));
    redraw();
}

LayoutDesignerPage::~LayoutDesignerPage() = default;

Theme LayoutDesignerPage::resolvedTheme() const {
    // The desktop counts as dark when the window colour's lightness, from 0 to 255, is below 128;
    // a window of grey level 30 is dark, one of 240 light. The same test is used wherever this
    // page draws.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    return BarAppearance::resolved(model_->settings->appearance.theme, dark);
}

// Sizes are worked out before writeFrames() reads them. Positions that Qt's layout settles later
// come in through eventFilter(), which publishes the frames again.
void LayoutDesignerPage::redraw() {
    refreshLayoutSection();
    canvas_->relayout();
    tray_->relayout();
    writeFrames();
    canvas_->update();
    tray_->update();
    ghost_->update();
}

void LayoutDesignerPage::refreshLayoutSection() {
    const BarAppearance& look = model_->settings->appearance;
    const bool grid = look.layout == BarAppearance::Layout::grid;
    {
        const QSignalBlocker blockRow(rowButton_);
        const QSignalBlocker blockGrid(gridButton_);
        rowButton_->setChecked(!grid);
        gridButton_->setChecked(grid);
    }
    layoutNote_->setText(
        localized(grid ? "settings.appearance.layoutNote.grid" : "settings.appearance.layoutNote.row"));
    stepperRow_->setVisible(grid);
    {
        // Without the blocker setValue() would emit valueChanged, and its handler would write to
        // the settings from within the refresh they caused.
        const QSignalBlocker block(stepper_);
        stepper_->setValue(static_cast<int>(look.gridColumns()));
    }
    pushNote_->setVisible(grid && look.hover == BarAppearance::Hover::push);
}

// Publishes the geometry that drags are compared with, all in block coordinates. The canvas frame
// is that of the scroll area, the part one can see and drop on, while the cells' origin follows
// the scrolled content: scrolled by 120, the canvas starts at -120 from the viewport's edge and
// the cells move left with it.
void LayoutDesignerPage::writeFrames() {
    DesignerModel& designer = model_->designer();
    designer.canvasFrame.set(frameIn(canvasScroll_, block_));
    const QRectF cells = canvas_->cellsRect();
    const QPoint origin = canvas_->mapTo(block_, QPoint(0, 0));
    designer.cellsOrigin.set({origin.x() + cells.x(), origin.y() + cells.y()});
    designer.cellsWidth.set(cells.width());
    designer.trayFrame.set(frameIn(tray_, block_));
    // The ghost is in no layout, so its size is kept equal to the block's here, and raising it
    // keeps it above the widgets it is drawn over.
    ghost_->setGeometry(block_->rect());
    ghost_->raise();
}

bool LayoutDesignerPage::eventFilter(QObject* watched, QEvent* event) {
    // Scrolling moves the canvas within its viewport and so arrives as a Move event, which keeps
    // the cells' origin current. The event is passed on, not consumed.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) writeFrames();
    return QWidget::eventFilter(watched, event);
}

void LayoutDesignerPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    designer_->pageDisappeared();
}

// --- Canvas -------------------------------------------------------------------------------------

DesignerCanvas::DesignerCanvas(LayoutDesignerPage& page, SettingsModel& model, IconImageStore& icons,
                               Motion motion, QWidget* parent)
    : QWidget(parent), page_(page), model_(model), icons_(icons), motion_(motion),
      background_(std::make_unique<BarBackground>()) {
    // Single shot on purpose: each paint starts it again only if something was still moving, so
    // the repaints end by themselves when the animations come to rest. An interval of 33 ms gives
    // about 30 frames a second.
    frameTimer_ = new QTimer(this);
    frameTimer_->setSingleShot(true);
    frameTimer_->setInterval(33);
    connect(frameTimer_, &QTimer::timeout, this, [this] { update(); });
    installDesignerAccessibility();
    // Without tracking, Qt sends move events only while a button is held, and the hover over
    // separators would not be noticed.
    setMouseTracking(true);
    setAccessibleName(localized("settings.designer.canvas"));
}

DesignerCanvas::~DesignerCanvas() = default;

// Works out the form, the bar's outline and the cells from the model at each call. The radius
// stays unset for a single row, which paintEvent() takes to mean a capsule; only a grid of two or
// more rows gets fixed corners.
DesignerCanvas::Shape DesignerCanvas::shape() const {
    const LayoutDesigner& designer = page_.designer();
    Shape shape;
    const std::vector<ActionItem> items = designer.canvasItems();
    if (items.empty()) {
        // With no items the bar is sized for the hint text, with 14 on each side: a text 200 wide
        // gives a bar of 228. The cells keep a width of 0.
        const double width = BarFonts::textWidth(SettingsFonts::note(), localized("settings.designer.empty"));
        shape.cells = {padding + 14, padding, 0, rowHeight};
        shape.bar = {padding, padding, std::ceil(width) + 28, rowHeight};
        return shape;
    }
    if (model_.settings->appearance.layout == BarAppearance::Layout::row) {
        shape.form = Form::row;
        double width = 0;
        for (const ActionItem& item : items)
            width += designer.itemWidth(item);
        shape.cells = {padding + 4, padding, width, rowHeight};
        // The bar reaches 4 beyond the cells on both sides; since the cells start at padding + 4,
        // its left edge falls on the padding.
        shape.bar = shape.cells.adjusted(-4, 0, 4, 0);
        return shape;
    }
    shape.form = Form::grid;
    shape.columns = designer.columns(items);
    shape.cell = designer.cellWidth(items);
    const auto count = static_cast<std::int64_t>(items.size());
    // Integer division rounded up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, and 6 items
    // give 8 / 3 = 2. It needs at least one column.
    const std::int64_t rows = (count + shape.columns - 1) / shape.columns;
    if (rows >= 2) {
        shape.verticalPadding = 4;
        shape.radius = 14;
    }
    shape.cells = {padding + 4, padding + shape.verticalPadding,
                   static_cast<double>(shape.columns) * shape.cell, static_cast<double>(rows) * rowHeight};
    shape.bar = shape.cells.adjusted(-4, -shape.verticalPadding, 4, shape.verticalPadding);
    return shape;
}

DesignerCanvas::Form DesignerCanvas::form() const {
    return shape().form;
}

double DesignerCanvas::verticalPadding() const {
    return shape().verticalPadding;
}

std::optional<double> DesignerCanvas::cornerRadius() const {
    return shape().radius;
}

QRectF DesignerCanvas::cellsRect() const {
    return shape().cells;
}

QRectF DesignerCanvas::barRect() const {
    return shape().bar;
}

// These are the slots at rest. Hit testing, accessibility and the targets for settling use them,
// while painting adds the animated offsets on top.
std::vector<DesignerCanvas::Tile> DesignerCanvas::tiles() const {
    return tilesFor(page_.designer().canvasPlan(), shape());
}

// Takes the plan and the shape from the caller, so that one paint works from a single snapshot of
// both instead of computing them again. The result has one tile per planned item, in the plan's
// order, which lets callers use one index for both.
std::vector<DesignerCanvas::Tile> DesignerCanvas::tilesFor(const CanvasPlan& plan, const Shape& shape) const {
    const LayoutDesigner& designer = page_.designer();
    const QRectF cells = shape.cells;
    const bool rtl = L10n::isRightToLeft();
    std::vector<Tile> result;
    result.reserve(plan.items.size());
    if (shape.form == Form::grid) {
        const std::int64_t columns = shape.columns;
        const double cell = shape.cell;
        for (std::size_t index = 0; index < plan.items.size(); ++index) {
            const auto i = static_cast<std::int64_t>(index);
            // Item 4 in 3 columns falls in column 4 % 3 = 1 and row 4 / 3 = 1. Right to left
            // mirrors only the column: item 3, in column 0, moves from x 0 to two cells in, the
            // rightmost place.
            double x = cell * static_cast<double>(i % columns);
            if (rtl) x = cells.width() - x - cell;
            result.push_back(
                {plan.items[index].id,
                 QRectF(cells.left() + x, cells.top() + rowHeight * static_cast<double>(i / columns), cell,
                        rowHeight)});
        }
        return result;
    }
    double x = 0;
    for (const ActionItem& item : plan.items) {
        const double width = designer.itemWidth(item);
        // Widths add up in reading order, and right to left measures from the far edge: in cells
        // 300 wide, a first tile of 60 stands at 240.
        const double left = rtl ? cells.width() - x - width : x;
        result.push_back({item.id, QRectF(cells.left() + left, cells.top(), width, rowHeight)});
        x += width;
    }
    return result;
}

std::vector<std::pair<QString, QRectF>> DesignerCanvas::namedParts() const {
    std::vector<std::pair<QString, QRectF>> parts;
    const std::vector<ActionItem> items = page_.designer().canvasItems();
    const std::vector<Tile> frames = tiles();
    // Names come from the items and frames from the plan, two separate lists, so the loop stops at
    // the shorter one.
    for (std::size_t index = 0; index < items.size() && index < frames.size(); ++index)
        parts.emplace_back(fillerName(items[index]), frames[index].frame);
    return parts;
}

void DesignerCanvas::relayout() {
    const QRectF bar = barRect();
    content_ = QSize(static_cast<int>(std::ceil(bar.right() + padding)),
                     static_cast<int>(std::ceil(bar.bottom() + padding)));
    // The minimum size is what makes the scroll area offer a scroll bar when the bar is wider than
    // the viewport. Fractions are rounded up so that the edge is not cut off.
    setMinimumSize(content_);
    if (auto* scroll = parentWidget() ? parentWidget()->parentWidget() : nullptr) {
        // The viewport's parent is the scroll area: as tall as the drawn bar, room for its scroll bar.
        scroll->setFixedHeight(content_.height() + 12);
    }
    updateGeometry();
}

QSize DesignerCanvas::sizeHint() const {
    return content_;
}

void DesignerCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(rect());

    const LayoutDesigner& designer = page_.designer();
    const DesignerModel& state = model_.designer();
    const Theme theme = page_.resolvedTheme();
    const bool windowDark = palette().color(QPalette::Window).lightness() < 128;
    BarEnvironment environment;
    environment.barTheme = theme;
    // Midnight is always drawn dark and chrome always light, whatever the desktop's scheme; the
    // other themes follow the window colour.
    environment.dark = theme == Theme::midnight ? true : theme == Theme::chrome ? false : windowDark;
    environment.colorTiles = model_.settings->appearance.colorTiles;
    environment.accent = palette().color(QPalette::Highlight);
    const QColor ink = environment.primary();
    const Shape drawn = shape();
    const BarBackgroundStyle style{theme, drawn.radius, false};
    const QRectF bar = drawn.bar;

    const qreal ratio = devicePixelRatioF();
    // The wallpaper and the bar's background are kept in a pixmap, as a drag repaints the canvas
    // again and again while they stay the same. The key lists the sizes, pixel ratio, theme,
    // darkness and radius they were drawn for, with -1 for an unset radius. Another input that
    // changes how the backdrop looks would have to be added to it.
    const QString key = QStringLiteral("%1x%2@%3 %4,%5,%6x%7 %8 %9 %10")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(bar.x())
                            .arg(bar.y())
                            .arg(bar.width())
                            .arg(bar.height())
                            .arg(static_cast<int>(theme))
                            .arg(environment.dark)
                            .arg(style.radius.value_or(-1));
    if (key != backdropKey_ || backdrop_.isNull()) {
        // The pixmap is made in device pixels and told its ratio, so at ratio 2 a canvas 300 wide
        // gets 600 pixels and is still drawn 300 wide without blur.
        backdrop_ = QPixmap((QSizeF(size()) * ratio).toSize());
        backdrop_.setDevicePixelRatio(ratio);
        backdrop_.fill(Qt::transparent);
        QPainter layer(&backdrop_);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setClipPath(BarPainting::continuousRect(whole, 10));
        paintWallpaper(layer, whole);
        background_->paintBehind(layer, bar, style, environment);
        backdropKey_ = key;
    }
    painter.drawPixmap(QPointF(0, 0), backdrop_);

    const auto content = [&] {
        if (drawn.form == Form::empty) {
            BarFonts::drawLine(painter, bar, SettingsFonts::note(), localized("settings.designer.empty"),
                               ink);
            return;
        }
        const CanvasPlan plan = designer.canvasPlan();
        const std::vector<Tile> frames = tilesFor(plan, drawn);
        const double now = static_cast<double>(motion_.clock.monotonicNow()) / 1e9;
        // Both records belong to a single paint: shift() and liftOf() raise moving_ while an
        // animation runs, and drawnAt_ gathers the places for settleAfterDrop(). A tile not drawn
        // this time must not leave an old place behind.
        moving_ = false;
        drawnAt_.clear();
        const auto& drag = state.drag.get();
        const bool inside = drag && state.canvasFrame.get().contains(drag->pointer);
        const bool rtl = L10n::isRightToLeft();
        const bool grid = drawn.form == Form::grid;
        const VelmoSettings& settings = model_.settings.get();
        std::optional<std::size_t> lifted;
        // The tiles stay inside the bar: while the others make way for a dragged tile, the last
        // one would otherwise stand out past its end. The lifted tile, drawn after, may go anywhere.
        painter.save();
        painter.setClipPath(drawn.radius ? BarPainting::continuousRect(bar, *drawn.radius)
                                         : BarPainting::capsule(bar),
                            Qt::IntersectClip);
        for (std::size_t index = 0; index < plan.items.size(); ++index) {
            // plan.from marks the dragged item's slot. A drag that began on the canvas lifts that
            // tile out of the row; otherwise the slot is drawn below as an empty outline in the
            // accent colour, showing where the item would land.
            const bool isFrom = plan.from && static_cast<std::size_t>(*plan.from) == index;
            if (isFrom && drag && drag->source == Source::canvas) {
                lifted = index; // drawn last, above the others
                continue;
            }
            QRectF frame = frames[index].frame;
            // The plan's offsets say how far a tile makes way, with width and height standing for
            // x and y. A tile beyond the end of the list does not move, and right to left turns
            // the horizontal direction round: 40 becomes -40.
            const Size target = index < plan.offsets.size() ? plan.offsets[index] : Size{};
            frame.translate(
                shift(plan.items[index].id, rtl ? -target.width : target.width, target.height, now));
            // Recorded with its offset, so that settling starts from where the user last saw the
            // tile and not from its slot.
            drawnAt_[plan.items[index].id] = frame.topLeft();
            if (isFrom) {
                dashedRect(painter, frame.adjusted(2, 2, -2, -2), 8, 1.5, environment.accent, {4, 3});
                continue;
            }
            const ActionItem& item = plan.items[index];
            if (item.isSpacer()) {
                dashedRect(painter, frame.adjusted(3, 3, -3, -3), 8, 1, secondary(*this), {3, 3});
            } else if (item.isSeparator()) {
                const double height = grid ? 19.8 : 18;
                const SeparatorGroove groove{theme, height, environment.dark, rtl};
                groove.draw(painter, QPointF(frame.center().x() - SeparatorGroove::width / 2,
                                             frame.center().y() - height / 2));
                if (state.hoverID.get() == item.id)
                    dashedRect(painter, frame.adjusted(0, 4, 0, -4), 6, 1, secondary(*this, 0.7), {3, 3});
            } else {
                const bool plain = !settings.appearance.colorTiles && item.imageIcon().has_value();
                const QString label = text(item.settingsTitle());
                const double iconSide = plain ? 20 : 24;
                const double labelWidth =
                    settings.showLabels ? std::ceil(BarFonts::textWidth(labelFont(), label)) : 0;
                // The icon and label are centred together. With an icon of 24, a gap of 6 and a
                // label of 40 the content is 70 wide, so in a tile centred at x 100 the icon
                // starts at 65; without labels the icon alone is centred.
                const double contentWidth = iconSide + (settings.showLabels ? 6 + labelWidth : 0);
                const double left = frame.center().x() - contentWidth / 2;
                const QRectF icon(left, frame.center().y() - iconSide / 2, iconSide, iconSide);
                painter.drawPixmap(icon.topLeft(), glyph(item, plain, iconSide, theme, ink));
                if (settings.showLabels)
                    BarFonts::drawLine(painter,
                                       QRectF(icon.right() + 6, frame.top(), labelWidth + 1, frame.height()),
                                       labelFont(), label, ink, true);
            }
        }
        painter.restore();
        // Forgetting the id here lets the next lift start from 0, even for the same tile. A drag
        // that merely leaves the canvas keeps its id, so the tile is not lifted anew when it comes
        // back.
        if (!lifted) liftedID_.reset();
        if (lifted && inside) {
            // The lifted tile follows the pointer, never mirrored; outside the canvas the ghost shows it.
            QRectF frame = frames[*lifted].frame;
            // The pointer and the start of the drag are both in block coordinates; their
            // difference can be added to a canvas frame without converting, because both spaces
            // use the same scale.
            frame.translate(drag->pointer.x - drag->start.x, drag->pointer.y - drag->start.y);
            drawnAt_[plan.items[*lifted].id] = frame.topLeft();
            // Lifting grows the tile and its shadow on a spring, at once under reduced motion.
            const double lift = liftOf(plan.items[*lifted].id, now);
            // Half the size factor, applied on either side of the centre: at lift 0 it is 0.5 and
            // the tile keeps its size, at 1 it is 0.54 and a tile 100 wide is drawn 108 wide. The
            // icon's factor of 1.08 below matches the full lift.
            const double half = 0.5 + 0.04 * lift;
            const QRectF grown(frame.center().x() - frame.width() * half,
                               frame.center().y() - frame.height() * half, frame.width() * 2 * half,
                               frame.height() * 2 * half);
            // The shadow grows with the lift, to an offset of 3 and an alpha of 89, about 35 per
            // cent. A spring may overshoot, so the lift is held between 0 and 1 for the alpha.
            BarPainting::drawBlurred(
                painter, grown, 8, QPointF(0, 3 * lift),
                QColor(0, 0, 0, static_cast<int>(std::lround(89 * std::clamp(lift, 0.0, 1.0)))),
                [&](QPainter& shadow) { shadow.fillPath(BarPainting::continuousRect(grown, 8), Qt::black); });
            drawBarHighlight(painter, grown, theme, environment.dark);
            const ActionItem& item = plan.items[*lifted];
            if (item.isFiller()) {
                dashedRect(painter, grown.adjusted(3, 3, -3, -3), 8, 1, secondary(*this), {3, 3});
            } else {
                ThemedActionIcon{item, settings.appearance.colorTiles, 24 * 1.08, theme == Theme::midnight}
                    .draw(painter, grown, ink, icons_);
            }
        }
    };
    content();
    // Drawn after the tiles because this part of the background lies over them; it is therefore
    // not in the stored backdrop.
    background_->paintAbove(painter, bar, style);
    // Asks for the next frame only if this one found something in motion, and does not restart a
    // running timer, since that would push the frame back.
    if (moving_ && !frameTimer_->isActive()) frameTimer_->start();

    const auto& drag = state.drag.get();
    // Marks the canvas as the target for a chip from the tray. DesignerTray::marked() does the
    // same for a tile from the canvas.
    if (drag && drag->source == Source::tray && state.canvasFrame.get().contains(drag->pointer)) {
        painter.setClipping(false);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // The mark outlines the visible part of the canvas.
        const QRect visible = visibleRegion().boundingRect();
        painter.drawPath(BarPainting::continuousRect(QRectF(visible).adjusted(1, 1, -1, -1), 9));
    }
}

// Called when a drop has changed the bar. It only arms settleAfterDrop(), which runs when the drag
// has been cleared; with reduced motion nothing is armed and the offsets are dropped, so the tiles
// stand in their slots.
void DesignerCanvas::dropWritten() {
    dropped_ = !motion_.preferences.reduceMotion();
    if (!dropped_) shifts_.clear();
}

// Starts each tile at the distance between where it was last drawn and its new slot, then eases
// that distance to 0. A tile drawn at x 150 whose slot is now at 100 starts with an offset of 50,
// so it does not jump on the first frame. The drawn places must be read before they are cleared.
void DesignerCanvas::settleAfterDrop() {
    if (!dropped_) return;
    dropped_ = false;
    const double now = static_cast<double>(motion_.clock.monotonicNow()) / 1e9;
    const BarAnimation spring = BarAnimation::springy(0.25, 0.85);
    std::map<std::string, std::pair<AnimatedValue, AnimatedValue>> settling;
    for (const Tile& tile : tiles()) {
        const auto drawn = drawnAt_.find(tile.id);
        if (drawn == drawnAt_.end()) continue;
        auto& [horizontal, vertical] = settling[tile.id];
        horizontal.jump(drawn->second.x() - tile.frame.left());
        vertical.jump(drawn->second.y() - tile.frame.top());
        horizontal.animate(0, spring, now);
        vertical.animate(0, spring, now);
    }
    // A tile new to the bar, or one not drawn before, simply stands in its place.
    shifts_ = std::move(settling);
    drawnAt_.clear();
    update();
}

// Starts the spring only when the lifted tile changes; later paints of the same drag read the
// running value. Calling it also raises moving_, which keeps the frames coming, so it belongs in
// painting, whereas liftNow() only reads.
double DesignerCanvas::liftOf(const std::string& id, double now) {
    if (liftedID_ != id) {
        liftedID_ = id;
        lift_.jump(0);
        if (motion_.preferences.reduceMotion())
            lift_.jump(1);
        else
            lift_.animate(1, BarAnimation::springy(0.22, 0.75), now);
    }
    moving_ = moving_ || lift_.moving(now);
    return lift_.value(now);
}

double DesignerCanvas::liftNow() const {
    if (!liftedID_) return 0;
    return lift_.value(static_cast<double>(motion_.clock.monotonicNow()) / 1e9);
}

// Reads the current offset without starting or redirecting an animation; a tile that has none
// reports zero.
QPointF DesignerCanvas::offsetOf(const std::string& id) const {
    const auto found = shifts_.find(id);
    if (found == shifts_.end()) return {};
    const double now = static_cast<double>(motion_.clock.monotonicNow()) / 1e9;
    return {found->second.first.value(now), found->second.second.value(now)};
}

// Called for each tile that is not lifted, at each paint. A tile seen for the first time jumps to
// its offset, since it has no earlier place to move from; known tiles are redirected from where
// they are now. After a drop the entries left by settleAfterDrop() are continued here.
QPointF DesignerCanvas::shift(const std::string& id, double x, double y, double now) {
    auto [entry, made] = shifts_.try_emplace(id);
    auto& [horizontal, vertical] = entry->second;
    if (made || motion_.preferences.reduceMotion()) {
        horizontal.jump(x);
        vertical.jump(y);
    } else {
        // The others make way on a spring, retargeted wherever the dragged tile would land.
        const BarAnimation spring = BarAnimation::springy(0.25, 0.8);
        horizontal.animate(x, spring, now);
        vertical.animate(y, spring, now);
    }
    moving_ = moving_ || horizontal.moving(now) || vertical.moving(now);
    return {horizontal.value(now), vertical.value(now)};
}

QPixmap DesignerCanvas::glyph(const ActionItem& item, bool plain, double side, Theme theme,
                              const QColor& ink) {
    // Icons are drawn once per look and kept while tiles move; a new look or a loaded image starts over.
    const qreal ratio = devicePixelRatioF();
    const QString look = QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(plain)
                             .arg(side)
                             .arg(static_cast<int>(theme))
                             .arg(ink.rgba())
                             .arg(ratio);
    if (look != glyphLook_) {
        glyphs_.clear();
        glyphLook_ = look;
    }
    if (const auto found = glyphs_.find(item.id); found != glyphs_.end()) return found->second;
    QPixmap drawn((QSizeF(side, side) * ratio).toSize());
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    {
        QPainter layer(&drawn);
        layer.setRenderHint(QPainter::Antialiasing);
        const QRectF square(0, 0, side, side);
        if (plain) {
            const IconView view{item.settingsIcon(), item.iconDirectory(), 16, std::nullopt};
            // Drawing may start the loading of an image. A failed one is not asked for again, or
            // each new drawing would repeat the attempt; when an image arrives, the store's change
            // signal leads to forgetGlyphs() and a new drawing.
            if (!icons_.image(view.cacheKey()) && !icons_.hasFailed(view.cacheKey())) view.load(icons_);
            view.draw(layer, square, ink, icons_);
        } else {
            ThemedActionIcon{item, true, 24, theme == Theme::midnight}.draw(layer, square, ink, icons_);
        }
    }
    glyphs_.emplace(item.id, drawn);
    return drawn;
}

void DesignerCanvas::forgetGlyphs() {
    glyphs_.clear();
    update();
}

std::optional<std::size_t> DesignerCanvas::tileAt(const QPointF& at) const {
    const std::vector<Tile> frames = tiles();
    for (std::size_t index = 0; index < frames.size(); ++index) {
        if (frames[index].frame.contains(at)) return index;
    }
    return std::nullopt;
}

void DesignerCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_.reset();
    // Remembers the tile by id, as its index may change while the others make way. The press point
    // is kept in block coordinates, the space that dragChanged() expects.
    if (const auto index = tileAt(event->position())) pressed_ = tiles()[*index].id;
    pressAt_ = mapTo(page_.block(), event->position());
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = mapTo(page_.block(), event->position());
    // Without a tile held down by the left button this is plain hovering, and only separators
    // react to it.
    if (!(event->buttons() & Qt::LeftButton) || !pressed_) {
        std::optional<std::string> separator;
        if (const auto index = tileAt(event->position())) {
            const std::string id = tiles()[*index].id;
            if (ActionRegistry::isSeparatorID(id)) separator = id;
        }
        hoverSeparator(separator);
        return;
    }
    const bool dragging = model_.designer().drag.get().has_value();
    // The threshold applies only until the drag has begun. Once it runs, each move is passed on,
    // so bringing the tile back close to the press point still updates it. A move of 3 across and
    // 4 down counts as 5.
    if (!dragging && std::hypot(at.x() - pressAt_.x(), at.y() - pressAt_.y()) < LayoutDesigner::dragThreshold)
        return;
    page_.designer().dragChanged(pointOf(at), pointOf(pressAt_), *pressed_, Source::canvas);
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    pressed_.reset();
    // A click that never passed the threshold leaves no drag to end, so a release is reported only
    // when there is one.
    if (model_.designer().drag.get())
        page_.designer().dragEnded(pointOf(mapTo(page_.block(), event->position())));
}

void DesignerCanvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hoverSeparator(std::nullopt);
}

// Reports leaving the old separator before entering the new one, so the designer is never told of
// two at once, and stays silent while the pointer moves within the same separator.
void DesignerCanvas::hoverSeparator(const std::optional<std::string>& id) {
    if (id == hoveredSeparator_) return;
    if (hoveredSeparator_) page_.designer().separatorHover(*hoveredSeparator_, false);
    hoveredSeparator_ = id;
    if (id) page_.designer().separatorHover(*id, true);
}

void DesignerCanvas::contextMenuEvent(QContextMenuEvent* event) {
    const auto index = tileAt(event->pos());
    if (!index) return;
    // The item is held as a copy while the menu is open, because the menu runs its own event loop
    // and the model may change meanwhile. A dismissed menu returns null, which does not match the
    // action, so nothing is deleted.
    const std::optional<ActionItem> item = page_.designer().item(tiles()[*index].id);
    if (!item || !item->isDeletable()) return;
    QMenu menu(this);
    QAction* remove = menu.addAction(localized("settings.actions.delete"));
    if (menu.exec(event->globalPos()) == remove) model_.deleteItem(*item);
}

// --- Tray ---------------------------------------------------------------------------------------

DesignerTray::DesignerTray(LayoutDesignerPage& page, SettingsModel& model, IconImageStore& icons,
                           DesignerCanvas::Motion motion, QWidget* parent)
    : QWidget(parent), page_(page), model_(model), icons_(icons), motion_(motion) {
    frameTimer_ = new QTimer(this);
    // Unlike the canvas's timer this one repeats, and it stops when no chip is moving any more.
    // The repaint is requested before that test, so the chips are drawn once more at their final
    // places.
    frameTimer_->setInterval(16);
    connect(frameTimer_, &QTimer::timeout, this, [this] {
        update();
        const double now = static_cast<double>(motion_.clock.monotonicNow()) / 1e9;
        if (std::none_of(settles_.begin(), settles_.end(), [now](const auto& entry) {
                return entry.second.first.moving(now) || entry.second.second.moving(now);
            }))
            frameTimer_->stop();
    });
    installDesignerAccessibility();
    setAccessibleName(localized("settings.designer.tray"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The list starts with a spacer and a separator chip, which carry a prefix as drag id and no item;
// the tray's own items follow. Their order is also the order of the accessible children.
std::vector<DesignerTray::Chip> DesignerTray::chips() const {
    std::vector<Chip> result;
    result.push_back(
        {std::string(ActionRegistry::spacerPrefix), localized("settings.designer.spacer"), {}, std::nullopt});
    result.push_back({std::string(ActionRegistry::separatorPrefix),
                      localized("settings.designer.separator"),
                      {},
                      std::nullopt});
    for (ActionItem& item : page_.designer().trayItems()) {
        QString label = text(item.settingsTitle());
        // The label and the id are taken first, because the item itself is then moved into the
        // chip and may no longer hold them.
        std::string id = item.id;
        result.push_back({std::move(id), std::move(label), {}, std::move(item)});
    }
    std::vector<Size> sizes;
    for (const Chip& chip : result) {
        const QSizeF size = chipSize(chip.label);
        sizes.push_back({size.width(), size.height()});
    }
    const ChipFlow flow{8};
    // The chips flow inside a margin of 10 on each side, 380 wide in a tray of 400; a very narrow
    // tray gives 0 rather than a negative width.
    const std::vector<Rect> frames = flow.place(sizes, {10, 10, std::max(0, width() - 20) * 1.0, 0});
    const bool rtl = L10n::isRightToLeft();
    for (std::size_t index = 0; index < result.size(); ++index) {
        QRectF frame = rectOf(frames[index]);
        // Mirrors the finished flow: in a tray 400 wide, a chip from 10 to 96 is moved to 304 and
        // ends at 390, so the margin of 10 changes sides.
        if (rtl) frame.moveLeft(width() - frame.right());
        result[index].frame = frame;
    }
    return result;
}

std::vector<std::pair<QString, QRectF>> DesignerTray::namedParts() const {
    std::vector<std::pair<QString, QRectF>> parts;
    for (const Chip& chip : chips())
        parts.emplace_back(chip.label, chip.frame);
    return parts;
}

void DesignerTray::dropWritten() {
    dropped_ = !motion_.preferences.reduceMotion();
    if (!dropped_) settles_.clear();
}

// Works like the canvas's version, but a chip that already stands where it was drawn gets no
// entry. The timer is started only if something has to move, and a chip that was not drawn before
// appears in its place.
void DesignerTray::settleAfterDrop() {
    if (!dropped_) return;
    dropped_ = false;
    const double now = static_cast<double>(motion_.clock.monotonicNow()) / 1e9;
    const BarAnimation spring = BarAnimation::springy(0.25, 0.85);
    settles_.clear();
    for (const Chip& chip : chips()) {
        const auto drawn = drawnAt_.find(chip.dragID);
        if (drawn == drawnAt_.end() || drawn->second == chip.frame.topLeft()) continue;
        auto& [horizontal, vertical] = settles_[chip.dragID];
        horizontal.jump(drawn->second.x() - chip.frame.left());
        vertical.jump(drawn->second.y() - chip.frame.top());
        horizontal.animate(0, spring, now);
        vertical.animate(0, spring, now);
    }
    drawnAt_.clear();
    if (!settles_.empty()) frameTimer_->start();
    update();
}

QPointF DesignerTray::offsetOf(const std::string& dragID) const {
    const auto found = settles_.find(dragID);
    if (found == settles_.end()) return {};
    const double now = static_cast<double>(motion_.clock.monotonicNow()) / 1e9;
    return {found->second.first.value(now), found->second.second.value(now)};
}

bool DesignerTray::showsEmptyNote() const {
    return page_.designer().trayItems().empty();
}

bool DesignerTray::marked() const {
    const auto& drag = model_.designer().drag.get();
    return drag && drag->source == Source::canvas &&
           model_.designer().trayFrame.get().contains(drag->pointer);
}

// Uses only the chips' labels for its sizes, not their frames, so the height can be asked for a
// width the tray does not have yet. A flow 28 high gives 28 + 20 = 48 with the margins; the empty
// note adds a gap of 6 and one line.
int DesignerTray::neededHeight(int width) const {
    std::vector<Size> sizes;
    for (const Chip& chip : chips()) {
        const QSizeF size = chipSize(chip.label);
        sizes.push_back({size.width(), size.height()});
    }
    const Size flow = ChipFlow{8}.measure(sizes, std::max(0, width - 20));
    double height = flow.height + 20;
    if (showsEmptyNote()) height += 6 + QFontMetricsF(SettingsFonts::note()).height();
    return static_cast<int>(std::ceil(std::max(44.0, height)));
}

void DesignerTray::relayout() {
    setFixedHeight(neededHeight(width()));
    update();
}

QSize DesignerTray::sizeHint() const {
    return {400, neededHeight(width() > 0 ? width() : 400)};
}

void DesignerTray::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int needed = neededHeight(width());
    // A new width can wrap the chips differently and so change the height. Setting the height
    // causes another resize, but the needed height depends on the width alone, so the second pass
    // finds them equal and stops.
    if (needed != height()) setFixedHeight(needed);
}

void DesignerTray::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(rect());
    const QPainterPath shape = BarPainting::continuousRect(whole, 10);
    QColor fill = secondary(*this, 0.12);
    painter.fillPath(shape, fill);
    const bool mark = marked();
    // The outline is 2 wide while the tray is the target and 1 otherwise. It is moved in by half
    // of that and its radius reduced to match, to 9 or 9.5, so it follows the filled shape's edge.
    const double line = mark ? 2 : 1;
    painter.setPen(QPen(mark ? palette().color(QPalette::Highlight) : secondary(*this, 0.3), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(
        BarPainting::continuousRect(whole.adjusted(line / 2, line / 2, -line / 2, -line / 2), 10 - line / 2));

    const auto& drag = model_.designer().drag.get();
    const Theme theme = page_.resolvedTheme();
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const bool colorTiles = model_.settings->appearance.colorTiles;
    const std::vector<Chip> all = chips();
    drawnAt_.clear();
    for (const Chip& chip : all) {
        // The spacer and separator chips have just a prefix as id, so a digit is added to get an
        // item for drawing; it is not stored.
        const ActionItem item = chip.item ? *chip.item : ActionRegistry::fillerItem(chip.dragID + "0");
        // Only a chip with an item of its own fades while it is dragged; the spacer and separator
        // chips stay at full strength.
        const bool dimmed = chip.item && drag && drag->source == Source::tray && drag->id == chip.dragID;
        painter.setOpacity(dimmed ? 0.35 : 1);
        const QRectF frame = chip.frame.translated(offsetOf(chip.dragID));
        // Holds the place including a settle still under way, so a second drop in quick succession
        // carries on from what is on screen.
        drawnAt_[chip.dragID] = frame.topLeft();
        drawChip(painter, frame, chip.label, item, *this, theme, colorTiles, icons_, dark,
                 secondary(*this, 0.15));
    }
    painter.setOpacity(1);
    if (showsEmptyNote()) {
        // The note stands 6 below the last chip, the same gap that neededHeight() adds for it.
        const double top = (all.empty() ? 10 : all.back().frame.bottom()) + 6;
        painter.setFont(SettingsFonts::note());
        painter.setPen(secondary(*this));
        painter.drawText(QRectF(10, top, width() - 20, height() - top), Qt::AlignLeading | Qt::AlignTop,
                         localized("settings.designer.trayEmpty"));
    }
}

void DesignerTray::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_.reset();
    for (const Chip& chip : chips()) {
        // Tested against the capsule's curve, so a press in the empty corner of a chip's rectangle
        // does not pick it up.
        if (BarPainting::capsule(chip.frame).contains(event->position())) pressed_ = chip.dragID;
    }
    pressAt_ = mapTo(page_.block(), event->position());
}

void DesignerTray::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !pressed_) return;
    const QPointF at = mapTo(page_.block(), event->position());
    const bool dragging = model_.designer().drag.get().has_value();
    // The same threshold as on the canvas, measured in block coordinates; the source passed on
    // lets the designer tell a chip from a tile.
    if (!dragging && std::hypot(at.x() - pressAt_.x(), at.y() - pressAt_.y()) < LayoutDesigner::dragThreshold)
        return;
    page_.designer().dragChanged(pointOf(at), pointOf(pressAt_), *pressed_, Source::tray);
}

void DesignerTray::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    pressed_.reset();
    if (model_.designer().drag.get())
        page_.designer().dragEnded(pointOf(mapTo(page_.block(), event->position())));
}

void DesignerTray::contextMenuEvent(QContextMenuEvent* event) {
    // The list is made for this call and lives until the loop ends, so the chip stays valid while
    // the menu is open. Spacer and separator chips, having no item, are skipped along with items
    // that cannot be deleted.
    for (const Chip& chip : chips()) {
        if (!chip.item || !chip.item->isDeletable() || !chip.frame.contains(event->pos())) continue;
        QMenu menu(this);
        QAction* remove = menu.addAction(localized("settings.actions.delete"));
        if (menu.exec(event->globalPos()) == remove) model_.deleteItem(*chip.item);
        return;
    }
}

} // namespace velmo
