/*
 * Provides the fonts, colours and building blocks from which settings pages are put together. A
 * page calls `formPage` for its scrolling form, `section` for a titled group in it, and `row` for
 * each control, which also ties the control to its label for screen readers. Colours that must
 * survive a change of scheme are looked up when painting, through a palette role, or again on a
 * palette change. Widgets handed to a layout or created with a parent belong to Qt's widget tree,
 * so callers do not delete them.
 */
#include "Velmo/Settings/SettingsWidgets.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/IconView.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmo {

namespace {

// Starts from the application's font, or the system's fixed-width font for `mono`, and replaces
// size and weight.
QFont sized(double points, QFont::Weight weight = QFont::Normal, bool mono = false) {
    QFont font = mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace

namespace SettingsFonts {
// These fonts are computed on each call. Some follow the application's size: at 10 points a note
// has 9, a heading 11 and a caption 8. Others have a fixed size and ignore it.
QFont note() {
    return sized(QApplication::font().pointSizeF() - 1);
}
QFont heading() {
    return sized(QApplication::font().pointSizeF() + 1, QFont::DemiBold);
}
QFont caption() {
    return sized(QApplication::font().pointSizeF() - 2);
}
QFont emphasis() {
    return sized(QApplication::font().pointSizeF(), QFont::DemiBold);
}
QFont code() {
    return sized(QApplication::font().pointSizeF(), QFont::Normal, true);
}
QFont title() {
    return sized(16, QFont::DemiBold);
}
QFont text() {
    return sized(14);
}
QFont textBold() {
    return sized(14, QFont::DemiBold);
}
QFont small() {
    return sized(12);
}
QFont smallCode() {
    return sized(12, QFont::Normal, true);
}
} // namespace SettingsFonts

namespace {

// A flat button drawn as a link, in the link colour of the scheme it is drawn in, with a focus
// ring while the keyboard is on it.
class LinkButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // Measured from the text alone, without the style's button margins: a text 50 wide and 16 high
    // asks for 58 by 20. The minimum is the same size, so a layout respecting it does not cut the
    // text.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 4};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Paints everything itself without the base class, so no button frame appears. A disabled link
    // gives up the link colour for the disabled text colour.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const auto group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        painter.setPen(palette().color(group, isEnabled() ? QPalette::Link : QPalette::WindowText));
        painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeading | Qt::AlignVCenter, text());
        if (hasFocus()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            // The pen is 2 wide and centred on its path, so moving the path in by 1 keeps the
            // whole ring inside the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
    }
};

// Redraws a button's symbol in its current palette.
class SymbolFollower : public QObject {
public:
    // The button is the parent and so deletes the follower. The symbol's name is kept as a
    // pointer, not copied, so it must outlive the button, as a string literal does.
    SymbolFollower(QAbstractButton* button, const char* symbol, QPalette::ColorRole role, int side)
        : QObject(button), button_(button), symbol_(symbol), role_(role), side_(side) {
        button->installEventFilter(this);
        draw();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) draw();
        // False passes the event on, so the button still handles its own palette change.
        return false;
    }

private:
    void draw() {
        // Drawn at double resolution for sharp edges on dense screens: a side of 14 gives 28 by 28
        // pixels, while the ratio of 2 lets the drawing below keep using 14 by 14 coordinates.
        QPixmap pixmap(side_ * 2, side_ * 2);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSymbol(painter, symbol_, QRectF(0, 0, side_, side_), button_->palette().color(role_));
        // Painting has to be finished before the pixmap is handed to the icon.
        painter.end();
        button_->setIcon(QIcon(pixmap));
        button_->setIconSize(QSize(side_, side_));
    }

    QAbstractButton* button_;
    const char* symbol_;
    QPalette::ColorRole role_;
    int side_;
};

constexpr const char* roleProperty = "velmoAccessibleRole";

// Called by Qt when it needs an accessible interface for an object. Null means this factory
// doesn't handle it, so widgets without the role property keep their usual interface.
QAccessibleInterface* roleAccessible(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    const QVariant role = object->property(roleProperty);
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

// Takes the widget's text colour at the time of the call, so a caller that paints with it follows
// the scheme.
QColor SettingsColors::faded(const QWidget& widget, double opacity) {
    QColor color = widget.palette().color(QPalette::WindowText);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

namespace SettingsWidgets {

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    // The static makes the factory go in once, at the first call, however many widgets get a role.
    static const bool installed = [] {
        QAccessible::installFactory(roleAccessible);
        return true;
    }();
    (void)installed;
    widget->setProperty(roleProperty, static_cast<int>(role));
}

// Moves the container's tab stops directly behind `anchor`, keeping their order. With the chain A,
// X, c1, Y, c2 and the anchor A, the result is A, c1, c2, X, Y. Returns the last stop, or the
// anchor when the container has none, so that calls can be chained.
QWidget* placeInTabOrderAfter(QWidget* anchor, QWidget* container) {
    // The container's widgets need not follow it in the chain: widgets added later join its end.
    std::vector<QWidget*> stops;
    QWidget* start = container->window();
    // The focus chain is a ring, so the walk ends on coming back to the window. The stops are
    // collected first because setTabOrder relinks the very chain being walked.
    for (QWidget* next = start->nextInFocusChain(); next != start; next = next->nextInFocusChain()) {
        if ((next == container || container->isAncestorOf(next)) && (next->focusPolicy() & Qt::TabFocus))
            stops.push_back(next);
    }
    QWidget* previous = anchor;
    for (QWidget* stop : stops) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
    return previous;
}

// The follower is owned by the button, so the pointer need not be kept. Each call adds another
// one; use one call per button.
void setSymbol(QAbstractButton* button, const char* symbol, QPalette::ColorRole role, int side) {
    new SymbolFollower(button, symbol, role, side);
}

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QString localized(const char* key) {
    return text(L10n::t(key));
}

QWidget* settingLabel(const QString& title, const QString& note, QWidget* parent) {
    auto* label = new QWidget(parent);
    auto* stack = new QVBoxLayout(label);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    auto* titleLabel = new QLabel(title, label);
    titleLabel->setWordWrap(true);
    stack->addWidget(titleLabel);
    if (!note.isEmpty()) stack->addWidget(line(note, LineStyle::note, label));
    return label;
}

QLabel* line(const QString& content, LineStyle style, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    label->setWordWrap(true);
    label->setFont(SettingsFonts::note());
    // A note takes the window's secondary text colour as the window's palette has it now and
    // after every change of scheme; a palette of its own would keep the colours of its birth.
    if (style == LineStyle::note) {
        label->setForegroundRole(QPalette::PlaceholderText);
        return label;
    }
    // Errors and notices do get a palette of their own, with just the text colour replaced.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     style == LineStyle::error ? SettingsColors::error() : SettingsColors::notice());
    label->setPalette(palette);
    return label;
}

// Returns the layout for the section's rows, already placed in `form`. `box` is optional and
// receives the group itself, for callers that need to hide or disable it.
QVBoxLayout* section(QVBoxLayout* form, const QString& header, QGroupBox** box) {
    auto* group = new QGroupBox(header);
    group->setAccessibleName(header);
    auto* rows = new QVBoxLayout(group);
    rows->setSpacing(8);
    form->addWidget(group);
    if (box) *box = group;
    return rows;
}

void name(QWidget* control, const QString& title, const QString& note) {
    control->setAccessibleName(title);
    if (!note.isEmpty()) control->setAccessibleDescription(note);
}

Divider::Divider(Shape shape, QWidget* parent) : QFrame(parent) {
    setFrameShape(shape);
}

// The line is 1 thick and centred in whatever space the frame has: at a height of 3 it fills from
// 1 to 2. Any shape but the vertical one is drawn horizontally.
void Divider::paintEvent(QPaintEvent*) {
    const QColor color = SettingsColors::faded(*this, 0.16);
    QPainter painter(this);
    const QRectF bounds(rect());
    if (frameShape() == QFrame::VLine)
        painter.fillRect(QRectF(bounds.center().x() - 0.5, bounds.top(), 1, bounds.height()), color);
    else
        painter.fillRect(QRectF(bounds.left(), bounds.center().y() - 0.5, bounds.width(), 1), color);
}

// Child widgets take the palette from their window, while menus get theirs by class name from the
// application; that part affects the application's menus beyond this window too.
void applyScheme(QWidget& window, const QPalette& palette) {
    // Before the window's own change, which has each combo box fetch its list's palette anew.
    QApplication::setPalette(palette, "QMenu");
    window.setPalette(palette);
}

// Takes over `control` by making it a child of the new line, and returns the line so that a caller
// can add to it.
QWidget* row(QVBoxLayout* rows, const QString& title, const QString& note, QWidget* control) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    // The title is the control's sibling and labels it: screen readers on this desktop read a combo
    // or spin box by the label it is labelled by, its own name being its value.
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, line);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    // Qualified because the local variable `line` hides the function of that name.
    if (!note.isEmpty()) texts->addWidget(SettingsWidgets::line(note, LineStyle::note, line));
    // The stretch gives spare width to the texts, which leaves the control at the far edge.
    layout->addLayout(texts, 1);
    control->setParent(line);
    titleLabel->setBuddy(control);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    name(control, title, note);
    rows->addWidget(line);
    return line;
}

QPushButton* linkButton(const QString& title, QWidget* parent) {
    auto* button = new LinkButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(SettingsFonts::note());
    // Maximum keeps a layout from stretching the link, so the clickable area and the focus ring
    // stay close to the text.
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

// Gives `page` its layout, so the page must not have one yet. Callers add to the returned form
// inside the scroll area, not to the page.
QVBoxLayout* formPage(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form wraps to the page's width and scrolls only down; the keyboard reaches its controls,
    // never the area itself, which shows no focus.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(16);
    // The content already has its layout here, as QScrollArea requires, and the scroll area
    // becomes its owner.
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return form;
}

} // namespace SettingsWidgets

} // namespace velmo
