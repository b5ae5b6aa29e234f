/*
 * Shows one catalogue entry as a card, part painted and part real controls. setCard stores the
 * whole state, sets the check box, button and progress bar from it and asks for a repaint;
 * paintEvent then draws the frame, tile, texts, badge and installed mark from the same card_. The
 * view changes no state of its own on a click: it runs the card's callbacks and waits for the next
 * setCard. cardHeight, placeControls and paintEvent share the metrics below, so a change to one of
 * these sizes moves the controls and the painting together.
 */
#include "Velmo/Settings/StoreCard.h"

#include "Locale/L10n.h"
#include "Storefront/StoreGallery.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/TileViews.h"
#include "Velmo/Settings/SettingsWidgets.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Runs a copy of `action`: what it sets off may give this card a new card (the page rebuilds its
// cards on every change of the model), which would destroy the closure while it runs.
void call(const std::function<void()>& action) {
    if (!action) return;
    const auto running = action;
    running();
}

// Sizes in logical pixels. Drawing and layout both read them, so they must not be repeated as
// plain numbers elsewhere.
constexpr double padding = 10;
constexpr double spacing = 6;
constexpr double tileSide = 32;
constexpr double radius = 10;
constexpr int buttonHeight = 22;

// Derived from the palette's text colour by alpha, so it suits dark and light themes without a
// second colour.
QColor secondary(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.55F);
    return color;
}

QColor green() {
    return {0x28, 0xa7, 0x45};
}

// Rounded up to whole pixels, as are the heights below, so the rows summed in cardHeight never
// come out smaller than their text.
double nameHeight() {
    return std::ceil(QFontMetricsF(SettingsFonts::emphasis()).height());
}

double descriptionLine() {
    return std::ceil(QFontMetricsF(SettingsFonts::note()).lineSpacing());
}

// The caption height plus 2 is the height of a badge from capsuleBadgeSize, so the row holds a
// badge as well as the button. A caption 15.2 high needs 18 and the button's 22 wins; one 24 high
// makes the row 26.
double bottomRowHeight() {
    return std::max<double>(buttonHeight, std::ceil(QFontMetricsF(SettingsFonts::caption()).height()) + 2);
}

// Lays `text` out on at most two lines of `width`, the second cut with an ellipsis, and draws it.
void drawTwoLines(QPainter& painter, const QString& text, const QRectF& box, const QFont& font) {
    QString flat = text;
    // Line breaks become spaces, because the text is wrapped by width here and drawn as single
    // lines.
    flat.replace(QChar('\n'), QChar(' '));
    const QFontMetricsF metrics(font);
    QTextLayout layout(flat, font);
    layout.beginLayout();
    double y = box.top();
    int lines = 0;
    QString secondLine;
    int firstEnd = 0;
    while (lines < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(box.width());
        if (lines == 0) {
            // The layout serves to find where the first line ends at a word boundary; the drawing
            // itself is done below with drawText.
            firstEnd = line.textStart() + line.textLength();
            line.setPosition(QPointF(box.left(), y));
        }
        ++lines;
        y += metrics.lineSpacing();
    }
    layout.endLayout();
    painter.setFont(font);
    const QString first = flat.left(firstEnd);
    painter.drawText(QRectF(box.left(), box.top(), box.width(), metrics.lineSpacing()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, first.trimmed());
    if (firstEnd < flat.size()) {
        // Takes everything after the first line, not just what the layout put on the second, so
        // that a longer text overflows and gets its ellipsis. If the first line ends at 42 of 70
        // characters, the other 28 go in here.
        secondLine = metrics.elidedText(flat.mid(firstEnd).trimmed(), Qt::ElideRight, box.width());
        painter.drawText(
            QRectF(box.left(), box.top() + metrics.lineSpacing(), box.width(), metrics.lineSpacing()),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, secondLine);
    }
}

} // namespace

// The 10 extra pixels leave 5 on each side of the text: an advance of 40.3 becomes 41 + 10 = 51.
QSizeF capsuleBadgeSize(const QString& text) {
    const QFontMetricsF metrics(SettingsFonts::caption());
    return {std::ceil(metrics.horizontalAdvance(text)) + 10, std::ceil(metrics.height()) + 2};
}

void drawCapsuleBadge(QPainter& painter, const QPointF& topLeft, const QString& text,
                      const QColor& foreground) {
    const QSizeF size = capsuleBadgeSize(text);
    const QRectF rect(topLeft, size);
    // setAlphaF replaces the alpha of the colour passed in, so callers give the plain text colour
    // and the fill and ink strengths are decided here.
    QColor fill = foreground;
    fill.setAlphaF(0.1F);
    painter.fillPath(BarPainting::capsule(rect), fill);
    QColor ink = foreground;
    ink.setAlphaF(0.55F);
    painter.setPen(ink);
    painter.setFont(SettingsFonts::caption());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// Focus comes by Tab alone, so a mouse click selects the card without drawing the focus ring. The
// icon store is held by reference and must outlive the view.
StoreCardView::StoreCardView(const IconImageStore& icons, QWidget* parent) : QWidget(parent), icons_(icons) {
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // Screen readers meet each card as an entry of the catalogue's list.
    SettingsWidgets::setAccessibleRole(this, QAccessible::ListItem);
    check_ = new QCheckBox(this);
    check_->setToolTip(SettingsWidgets::localized("store.selectLabel"));
    // The check box has already flipped itself when clicked arrives. Setting it back emits
    // toggled, not clicked, so this handler is not entered again.
    connect(check_, &QCheckBox::clicked, this, [this] {
        // The box shows the model's state, whatever the click made of it.
        check_->setChecked(card_.isChecked);
        call(card_.onCheck);
    });
    action_ = new QPushButton(this);
    action_->setFixedHeight(buttonHeight);
    QFont small = action_->font();
    // Two points smaller but at least 8: 11 becomes 9, while 9 stays at 8. A font sized in pixels
    // reports -1 and gets 8 too.
    small.setPointSizeF(std::max(8.0, small.pointSizeF() - 2));
    action_->setFont(small);
    connect(action_, &QPushButton::clicked, this, [this] { call(card_.onInstall); });
    progress_ = new QProgressBar(this);
    // An empty range makes the bar a busy indicator, since no share of the work is known here.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(40, 6);
    setFixedHeight(cardHeight());
}

// Adds the rows from top to bottom in the order paintEvent draws them. With a name 17 high,
// description lines of 15 and a bottom row of 22 this is 10 + 32 + 6 + 17 + 6 + 30 + 6 + 22 + 10 =
// 139.
int StoreCardView::cardHeight() {
    return static_cast<int>(std::ceil(padding + tileSide + spacing + nameHeight() + spacing +
                                      2 * descriptionLine() + spacing + bottomRowHeight() + padding));
}

// The first match wins, so an entry that meets both tests shows the contrib badge alone. The
// result is never null, which lets callers test its first character.
const char* StoreCardView::badgeKey() const {
    if (StoreGallery::isContrib(card_.entry)) return "store.filter.contrib";
    if (card_.entry.isDurAdor()) return "store.duradorBadgeShort";
    return "";
}

void StoreCardView::setEnvironment(const BarEnvironment& environment) {
    environment_ = environment;
    update();
}

// Sets each control from the new card whatever the old one was, so a view can be given another
// entry at any time.
void StoreCardView::setCard(StoreCard card) {
    card_ = std::move(card);
    const QString name = SettingsWidgets::text(card_.entry.localizedName());
    const bool selectable = StoreGallery::isSelectable(card_.status);
    check_->setVisible(selectable);
    check_->setChecked(card_.isChecked);
    // The box stays visible but disabled while the entry is busy or actions are barred, so the
    // tick can still be seen.
    check_->setEnabled(card_.canAct && !card_.isBusy);
    check_->setAccessibleName(SettingsWidgets::localized("store.selectLabel") + QStringLiteral(" ") + name);

    // A busy card hides the button, and the progress bar takes its place at the right end of the
    // bottom row.
    const bool offersInstall = !card_.isBusy && (card_.status == StoreStatus::notInstalled ||
                                                 card_.status == StoreStatus::updateAvailable);
    action_->setVisible(offersInstall);
    if (offersInstall) {
        action_->setText(SettingsWidgets::localized(
            card_.status == StoreStatus::notInstalled ? "common.install" : "common.update"));
        action_->setAccessibleName(action_->text() + QStringLiteral(" ") + name);
        action_->setEnabled(card_.canAct);
    }
    progress_->setVisible(card_.isBusy);

    // The installed mark is only painted, so the state is added to the accessible name for screen
    // readers, as in the name followed by a comma and the word for installed.
    QString status;
    switch (card_.status) {
    case StoreStatus::notInstalled:
        break;
    case StoreStatus::updateAvailable:
        status = SettingsWidgets::localized("common.update");
        break;
    case StoreStatus::installed:
    case StoreStatus::installedManually:
        status = SettingsWidgets::localized("store.installed");
        break;
    }
    setAccessibleName(status.isEmpty() ? name : name + QStringLiteral(", ") + status);
    setAccessibleDescription(SettingsWidgets::text(card_.entry.localizedDescription()));
    // Must follow the button's new text, because the button's width is taken from its size hint.
    placeControls();
    update();
}

void StoreCardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

// Uses the same bottom row as paintEvent. In a card 220 wide and 139 high with a row of 22, the
// row starts at 107; a button 64 wide sits at x = 220 - 10 - 64 = 146, and the 6-pixel bar at y =
// 107 + 8 = 115.
void StoreCardView::placeControls() {
    const QSize box = check_->sizeHint();
    check_->setGeometry(width() - 8 - box.width(), 8, box.width(), box.height());
    const double rowTop = height() - padding - bottomRowHeight();
    const int buttonWidth = action_->sizeHint().width();
    action_->setGeometry(width() - static_cast<int>(padding) - buttonWidth,
                         static_cast<int>(rowTop + (bottomRowHeight() - buttonHeight) / 2), buttonWidth,
                         buttonHeight);
    progress_->move(width() - static_cast<int>(padding) - progress_->width(),
                    static_cast<int>(rowTop + (bottomRowHeight() - progress_->height()) / 2));
}

void StoreCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QRectF bounds(rect());
    const QPainterPath shape = BarPainting::continuousRect(bounds, radius);
    painter.fillPath(shape, colors.color(QPalette::Base));
    // Both frames are stroked inside the bounds, so selecting a card neither clips its line nor
    // shifts its content.
    if (card_.isSelected) {
        BarPainting::strokeInside(painter, BarShape{radius}, bounds, 2, environment_.accent);
    } else {
        QColor line = secondary(colors);
        // Scales the alpha the colour already has: 0.55 * 0.25 gives a line of about 14 percent.
        line.setAlphaF(line.alphaF() * 0.25F);
        BarPainting::strokeInside(painter, BarShape{radius}, bounds, 1, line);
    }

    const ExtensionTile tile{card_.entry.iconSpec(), std::nullopt, card_.tileID, tileSide};
    tile.draw(painter, QRectF(padding, padding, tileSide, tileSide), environment_, icons_);

    const double inner = bounds.width() - 2 * padding;
    // From here y walks down the name and description rows; the bottom row is measured from the
    // lower edge instead, to meet the controls.
    double y = padding + tileSide + spacing;
    painter.setPen(colors.color(QPalette::WindowText));
    painter.setFont(SettingsFonts::emphasis());
    const QFontMetricsF nameMetrics(SettingsFonts::emphasis());
    painter.drawText(
        QRectF(padding, y, inner, nameHeight()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        nameMetrics.elidedText(SettingsWidgets::text(card_.entry.localizedName()), Qt::ElideRight, inner));
    y += nameHeight() + spacing;
    painter.setPen(secondary(colors));
    drawTwoLines(painter, SettingsWidgets::text(card_.entry.localizedDescription()),
                 QRectF(padding, y, inner, 2 * descriptionLine()), SettingsFonts::note());

    const double rowTop = bounds.height() - padding - bottomRowHeight();
    if (const char* key = badgeKey(); *key != '\0') {
        const QString badge = SettingsWidgets::localized(key);
        const QSizeF size = capsuleBadgeSize(badge);
        drawCapsuleBadge(painter, QPointF(padding, rowTop + (bottomRowHeight() - size.height()) / 2), badge,
                         colors.color(QPalette::WindowText));
    }
    // The mark appears exactly when neither the button nor the progress bar does, so the three
    // never overlap at the right end.
    if (!card_.isBusy &&
        (card_.status == StoreStatus::installed || card_.status == StoreStatus::installedManually)) {
        // Both installed states share one label; the colour alone sets apart an entry that was
        // installed by hand.
        const QColor ink = card_.status == StoreStatus::installed ? green() : secondary(colors);
        const QString label = SettingsWidgets::localized("store.installed");
        const QFont font = SettingsFonts::caption();
        const QFontMetricsF metrics(font);
        const double symbol = std::ceil(metrics.height() * 0.9);
        const double textWidth = std::ceil(metrics.horizontalAdvance(label));
        // The mark is laid out from the right edge. In a card 220 wide with a label of 50 and a
        // symbol of 14, the label starts at 160 and the symbol at 160 - 4 - 14 = 142.
        const double right = bounds.width() - padding;
        const double middle = rowTop + bottomRowHeight() / 2;
        drawSymbol(painter, "checkmark.circle.fill",
                   QRectF(right - textWidth - 4 - symbol, middle - symbol / 2, symbol, symbol), ink);
        painter.setPen(ink);
        painter.setFont(font);
        painter.drawText(QRectF(right - textWidth, rowTop, textWidth, bottomRowHeight()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    }
    if (hasFocus()) {
        QColor ring = environment_.accent;
        ring.setAlphaF(0.5F);
        // Two pixels further in than the selection frame, so a card that is selected and focused
        // shows both.
        BarPainting::strokeInside(painter, BarShape{radius}, bounds.adjusted(2, 2, -2, -2), 2, ring);
    }
}

void StoreCardView::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on the release and only inside the card, so dragging off before letting go selects
    // nothing. Without a callback the event passes on to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && card_.onSelect) {
        call(card_.onSelect);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void StoreCardView::keyPressEvent(QKeyEvent* event) {
    // The keyboard's way to the same selection, for a card reached by Tab.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        card_.onSelect) {
        call(card_.onSelect);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velmo
