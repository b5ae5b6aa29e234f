#include "Velmo/Bar/BarPainting.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <vector>

namespace velmo {

BarEnvironment BarEnvironment::read(const Platform::DesktopPreferences& preferences,
                                    BarAppearance::Theme barTheme, bool colorTiles) {
    BarEnvironment environment;
    environment.barTheme = barTheme;
    environment.colorTiles = colorTiles;
    environment.dark = preferences.prefersDark();
    environment.reduceMotion = preferences.reduceMotion();
    if (qGuiApp != nullptr) environment.accent = QGuiApplication::palette().color(QPalette::Highlight);
    return environment;
}

QColor BarEnvironment::primary(double opacity) const {
    return dark ? QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity))
                : QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity));
}

bool BarEnvironment::isLightBar() const {
    const BarAppearance::Theme theme = resolvedTheme();
    return theme == BarAppearance::Theme::chrome || (theme == BarAppearance::Theme::glass && !dark);
}

namespace BarPainting {

QColor color(const BarColor& value) {
    return QColor::fromRgbF(static_cast<float>(value.red), static_cast<float>(value.green),
                            static_cast<float>(value.blue), static_cast<float>(value.alpha));
}

// Each corner is one cubic that starts further out along the edges than a circular arc would and
// pulls its handles towards the corner, so that the curvature grows gently out of the straight
// edge. When that longer run no longer fits, the corner is the circular arc of a capsule.
QPainterPath continuousRect(const QRectF& rect, double radius) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    const double half = std::min(rect.width(), rect.height()) / 2;
    const double r = std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, half);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    double run = r * 1.28;
    double handle = run * 0.27;
    if (run > half) {
        run = r;
        handle = r * 0.448;
    }
    const double l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
    path.moveTo(l + run, t);
    path.lineTo(rt - run, t);
    path.cubicTo(rt - handle, t, rt, t + handle, rt, t + run);
    path.lineTo(rt, b - run);
    path.cubicTo(rt, b - handle, rt - handle, b, rt - run, b);
    path.lineTo(l + run, b);
    path.cubicTo(l + handle, b, l, b - handle, l, b - run);
    path.lineTo(l, t + run);
    path.cubicTo(l, t + handle, l + handle, t, l + run, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    return continuousRect(rect, std::min(rect.width(), rect.height()) / 2);
}

QPainterPath shapePath(const BarShape& shape, const QRectF& bounds) {
    const RoundedOutline outline = shape.outline({bounds.x(), bounds.y(), bounds.width(), bounds.height()});
    return continuousRect(QRectF(outline.rect.x, outline.rect.y, outline.rect.width, outline.rect.height),
                          outline.cornerRadius);
}

QPen borderPen(const QBrush& brush, double lineWidth) {
    QPen pen(brush, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

void strokeInside(QPainter& painter, const BarShape& shape, const QRectF& bounds, double lineWidth,
                  const QBrush& brush) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(borderPen(brush, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shapePath(shape.inset(lineWidth / 2), bounds));
    painter.restore();
}

qreal pixelRatio(const QPainter& painter) {
    const qreal device = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1;
    const QTransform& transform = painter.transform();
    const qreal scale =
        std::max(std::hypot(transform.m11(), transform.m12()), std::hypot(transform.m21(), transform.m22()));
    return device * (scale > 0 ? scale : 1);
}

QImage layer(const QSizeF& size, qreal pixelRatio) {
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(size.width() * pixelRatio))),
                       std::max(1, static_cast<int>(std::ceil(size.height() * pixelRatio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

namespace {

// One horizontal then one vertical running-sum pass of `span` pixels either side.
void boxPass(QImage& image, int span) {
    const int width = image.width();
    const int height = image.height();
    std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(width, height)));
    auto run = [&](auto pixelAt, int length) {
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = *pixelAt(i);
        int sums[4] = {0, 0, 0, 0};
        auto channel = [&](int index, int shift) {
            if (index < 0 || index >= length) return 0;
            return static_cast<int>((line[static_cast<std::size_t>(index)] >> shift) & 0xFF);
        };
        for (int i = -span; i <= span; ++i)
            for (int c = 0; c < 4; ++c)
                sums[c] += channel(i, c * 8);
        const int count = 2 * span + 1;
        for (int i = 0; i < length; ++i) {
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= static_cast<std::uint32_t>(sums[c] / count) << (c * 8);
            *pixelAt(i) = out;
            for (int c = 0; c < 4; ++c)
                sums[c] += channel(i + span + 1, c * 8) - channel(i - span, c * 8);
        }
    };
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        run([row](int x) { return row + x; }, width);
    }
    for (int x = 0; x < width; ++x)
        run([&image, x](int y) { return reinterpret_cast<std::uint32_t*>(image.scanLine(y)) + x; }, height);
}

} // namespace

void blur(QImage& image, double radius) {
    if (!std::isfinite(radius) || radius <= 0 || image.isNull()) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of width w approximate a Gaussian whose sigma is about radius / 2.
    const double sigma = radius * image.devicePixelRatio() / 2;
    const int span = std::max(1, static_cast<int>(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
    for (int pass = 0; pass < 3; ++pass)
        boxPass(image, span);
}

void tint(QImage& image, const QColor& color) {
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), color);
}

void drawBlurred(QPainter& painter, const QRectF& bounds, double radius, const QPointF& offset,
                 const QColor& color, const std::function<void(QPainter&)>& draw) {
    if (color.alphaF() <= 0) return;
    const double margin = std::max(0.0, radius) * 2 + 1;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    QImage image = layer(area.size(), pixelRatio(painter));
    {
        QPainter inner(&image);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.translate(-area.topLeft());
        draw(inner);
    }
    tint(image, color);
    blur(image, radius);
    painter.drawImage(area.topLeft() + offset, image);
}

} // namespace BarPainting

} // namespace velmo
