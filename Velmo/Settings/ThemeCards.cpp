#include "Velmo/Settings/ThemeCards.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/BarPainting.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Settings/SettingsWidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <string>

namespace velmo {

namespace {

using Theme = BarAppearance::Theme;

constexpr double padding = 6;
constexpr double gap = 6;
constexpr double cardRadius = 12;

class ThemeCardAccessible : public QAccessibleWidget {
public:
    explicit ThemeCardAccessible(ThemeCard* card)
        : QAccessibleWidget(card, QAccessible::Button), card_(card) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return card_->themeName();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = card_->selected();
        return state;
    }

private:
    ThemeCard* card_;
};

QAccessibleInterface* cardFactory(const QString&, QObject* object) {
    if (auto* card = dynamic_cast<ThemeCard*>(object)) return new ThemeCardAccessible(card);
    return nullptr;
}

void installCardAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(cardFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

void paintWallpaper(QPainter& painter, const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(0.36F, 0.52F, 0.86F));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.62F, 0.42F, 0.80F));
    gradient.setColorAt(1, QColor::fromRgbF(0.93F, 0.60F, 0.48F));
    painter.fillRect(rect, gradient);
}

bool MiniBar::dark() const {
    if (theme == Theme::midnight) return true;
    if (theme == Theme::chrome) return false;
    return darkScheme;
}

double MiniBar::width() const {
    const int shown = std::clamp(icons, 0, 3);
    return shown * iconWidth + std::max(shown - 1, 0) * 4 + 8;
}

void MiniBar::draw(QPainter& painter, const QPointF& origin) const {
    const int shown = std::clamp(icons, 0, 3);
    const QRectF bounds(origin, QSizeF(width(), height));
    BarEnvironment environment;
    environment.barTheme = theme;
    environment.dark = dark();
    BarBackground background;
    const BarBackgroundStyle style{theme, std::nullopt, false};
    background.paint(painter, bounds, style, environment, [&] {
        for (int index = 0; index < shown; ++index) {
            const QRectF icon(origin.x() + 4 + index * (iconWidth + 4), origin.y() + (height - 18) / 2,
                              iconWidth, 18);
            const bool middle = index == highlighted();
            if (middle) drawBarHighlight(painter, icon, theme, environment.dark);
            const QColor ink = middle && theme == Theme::chrome ? QColor(Qt::white) : environment.primary();
            drawSymbol(painter, std::string(symbols[static_cast<std::size_t>(index)]),
                       QRectF(icon.center().x() - 5, icon.center().y() - 5, 10, 10), ink);
        }
    });
}

ThemeCard::ThemeCard(BarAppearance::Theme theme, QWidget* parent) : QAbstractButton(parent), theme_(theme) {
    installCardAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(themeName());
    darkScheme_ = palette().color(QPalette::Window).lightness() < 128;
}

void ThemeCard::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setDarkScheme(palette().color(QPalette::Window).lightness() < 128);
}

QString ThemeCard::themeName() const {
    return SettingsWidgets::text(L10n::t("settings.appearance.theme." + std::string(rawValue(theme_))));
}

void ThemeCard::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void ThemeCard::setDarkScheme(bool dark) {
    if (dark == darkScheme_) return;
    darkScheme_ = dark;
    update();
}

std::vector<MiniBar> ThemeCard::miniatures() const {
    if (theme_ == Theme::automatic)
        return {{Theme::glass, 2, darkScheme_}, {Theme::midnight, 2, darkScheme_}};
    return {{theme_, 3, darkScheme_}};
}

QSize ThemeCard::sizeHint() const {
    const QFontMetrics metrics(SettingsFonts::emphasis());
    const int nameHeight = metrics.height();
    return {std::max(100, metrics.horizontalAdvance(themeName()) + 2 * static_cast<int>(padding)),
            static_cast<int>(padding * 2 + thumbnailHeight + gap) + nameHeight};
}

QSize ThemeCard::minimumSizeHint() const {
    return {96, sizeHint().height()};
}

bool ThemeCard::hitButton(const QPoint& pos) const {
    return BarPainting::continuousRect(QRectF(rect()), cardRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void ThemeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const QRectF thumbnail(bounds.left() + padding, bounds.top() + padding, bounds.width() - 2 * padding,
                           thumbnailHeight);
    painter.save();
    painter.setClipPath(BarPainting::continuousRect(thumbnail, 8));
    paintWallpaper(painter, thumbnail);
    const std::vector<MiniBar> minis = miniatures();
    const double total = static_cast<double>(minis.size()) * (MiniBar::height + 5) - 5;
    double y = thumbnail.center().y() - total / 2;
    for (const MiniBar& mini : minis) {
        mini.draw(painter, QPointF(thumbnail.center().x() - mini.width() / 2, y));
        y += MiniBar::height + 5;
    }
    painter.restore();

    const QColor accent = palette().color(QPalette::Highlight);
    painter.setFont(selected_ ? SettingsFonts::emphasis() : font());
    painter.setPen(selected_ ? accent : palette().color(QPalette::WindowText));
    const QRectF name(bounds.left() + padding, thumbnail.bottom() + gap, bounds.width() - 2 * padding,
                      bounds.bottom() - padding - thumbnail.bottom() - gap);
    painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop, themeName());

    // The border is stroked inside the card's edge.
    const double line = selected_ ? 2 : 1;
    QColor border = selected_ ? accent : palette().color(QPalette::PlaceholderText);
    if (!selected_) border.setAlphaF(0.3F);
    painter.setPen(QPen(border, line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(BarPainting::continuousRect(bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2),
                                                 cardRadius - line / 2));
    if (hasFocus()) {
        QColor focus = accent;
        focus.setAlphaF(0.5F);
        painter.setPen(QPen(focus, 1, Qt::DotLine));
        painter.drawPath(BarPainting::continuousRect(bounds.adjusted(3, 3, -3, -3), cardRadius - 3));
    }
}

} // namespace velmo
