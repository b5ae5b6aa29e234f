/*
 * Lays out a divider and, below it, a rounded panel with an icon plate, a title with a note, and a
 * button. The two local widgets only paint; the row's one action is the button's click, which
 * calls the model's openWindow callback. The row holds the model by reference inside that click
 * handler, so the model must outlive the button.
 */
#include "Velmo/Settings/ExtensionMakerRow.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/BarPainting.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Settings/FinderControls.h"
#include "Velmo/Settings/SettingsWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velmo {

namespace {

// Background of the row: both its fill and its border are faded from this widget's own colours, at
// 5% and 8%, with a corner radius of 12.
class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        painter.fillPath(BarPainting::continuousRect(bounds, 12), SettingsColors::faded(*this, 0.05));
        BarPainting::strokeInside(painter, BarShape{12.0}, bounds, 0.5, SettingsColors::faded(*this, 0.08));
    }
};

class SparklesPlate : public QWidget {
public:
    explicit SparklesPlate(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        QColor plate = accent;
        plate.setAlphaF(0.16F);
        painter.fillPath(BarPainting::continuousRect(QRectF(rect()), 10), plate);
        // The 15-point symbol is centred on the fixed 32-point plate: 8.5 + 15 + 8.5 = 32. It is
        // drawn in the full accent colour over the same colour at 16%.
        drawSymbol(painter, "sparkles", QRectF(8.5, 8.5, 15, 15), accent);
    }
};

} // namespace

ExtensionMakerRow::ExtensionMakerRow(ExtensionMakerModel& model, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* divider = new SettingsWidgets::Divider(QFrame::HLine, this);
    outer->addWidget(divider);
    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(12, 8, 12, 12);
    auto* panel = new Panel(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    row->addWidget(new SparklesPlate(panel));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(SettingsWidgets::localized("extensions.make.title"), panel);
    title->setTextFormat(Qt::PlainText);
    title->setFont(SettingsFonts::emphasis());
    texts->addWidget(title);
    auto* note = new QLabel(SettingsWidgets::localized("extensions.make.rowNote"), panel);
    note->setTextFormat(Qt::PlainText);
    note->setFont(SettingsFonts::note());
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setWordWrap(true);
    texts->addWidget(note);
    // The texts take the spare width, which keeps the button at the trailing edge.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    open_ = new FinderButton(
        FinderButton::Kind::primary,
        {SettingsWidgets::localized("extensions.make.open"), "wand.and.stars", false, true}, panel);
    open_->setFont(SettingsFonts::emphasis());
    // The look is copied, changed in one field and handed back, so the rest of what the button's
    // kind set up is kept.
    FinderLook look = open_->look();
    look.followScheme = true;
    open_->setLook(look);
    // The callback is tested at each click, so it may be set after the row is built; while it is
    // empty, a click does nothing.
    connect(open_, &QAbstractButton::clicked, open_, [&model] {
        if (model.openWindow) model.openWindow();
    });
    row->addWidget(open_);
    padded->addWidget(panel);
    outer->addLayout(padded);
}

} // namespace velmo
