#include "Velmo/Bar/TipView.h"

#include "Velmo/Bar/BarFonts.h"
#include "Velmo/Bar/IconView.h"

#include <QPainter>
#include <cmath>

namespace velmo {

namespace {

constexpr double tipTextSize = 11.5;
constexpr double tipSymbolSize = 10;
constexpr double tipPadding = 9;
constexpr double tipSpacing = 4;

} // namespace

TipView::TipView(HoverTipModel& model, const Platform::DesktopPreferences& preferences)
    : model_(model), preferences_(preferences) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto redraw = [this] {
        updateGeometry();
        update();
    };
    tokens_.push_back(model_.text.subscribe(redraw));
    tokens_.push_back(model_.symbol.subscribe(redraw));
    tokens_.push_back(model_.theme.subscribe(redraw));
    tokens_.push_back(model_.shown.subscribe(redraw));
    tokens_.push_back(model_.above.subscribe(redraw));
}

double TipView::capsuleWidth() const {
    double width = 2 * tipPadding + BarFonts::textWidth(BarFonts::systemFont(tipTextSize, QFont::Medium),
                                                        QString::fromStdString(model_.text.get()));
    if (model_.symbol.get()) width += tipSymbolSize + tipSpacing;
    return std::ceil(width);
}

QSize TipView::sizeHint() const {
    return QSize(static_cast<int>(capsuleWidth() + 2 * FloatingHoverTip::marginX),
                 static_cast<int>(FloatingHoverTip::capsuleHeight + 2 * FloatingHoverTip::marginY));
}

void TipView::paintEvent(QPaintEvent*) {
    if (!model_.shown.get()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BarAppearance::Theme theme =
        BarAppearance::resolved(model_.theme.get(), preferences_.prefersDark());
    BarEnvironment environment = BarEnvironment::read(preferences_, theme);
    if (theme == BarAppearance::Theme::midnight) environment.dark = true;
    if (theme == BarAppearance::Theme::chrome) environment.dark = false;
    const QRectF capsule(FloatingHoverTip::marginX, FloatingHoverTip::marginY,
                         width() - 2 * FloatingHoverTip::marginX, FloatingHoverTip::capsuleHeight);
    background_.paint(painter, capsule, BarBackgroundStyle{theme, std::nullopt, false}, environment, [&] {
        double x = capsule.x() + tipPadding;
        if (const auto& symbol = model_.symbol.get()) {
            drawSymbol(painter, *symbol,
                       QRectF(x, capsule.center().y() - tipSymbolSize / 2, tipSymbolSize, tipSymbolSize),
                       environment.primary(0.55));
            x += tipSymbolSize + tipSpacing;
        }
        BarFonts::drawLine(painter,
                           QRectF(x, capsule.y(), capsule.right() - tipPadding - x, capsule.height()),
                           BarFonts::systemFont(tipTextSize, QFont::Medium),
                           QString::fromStdString(model_.text.get()), environment.primary(), true);
    });
}

} // namespace velmo
