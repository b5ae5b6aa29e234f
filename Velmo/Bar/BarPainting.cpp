/*
 * Turns shapes, colours and desktop settings into paths, pens and blurred layers for the bar's
 * views. Outlines come from one cubic-corner path builder, and borders are stroked on an inset
 * copy of it. A shadow or glow is drawn into an offscreen layer, reduced to its alpha, blurred by
 * three box passes, coloured and then composed with the wanted opacity. Layers with a key are kept
 * in one shared cache, which `dropKeptLayers` empties. Tall shapes take a shorter route that blurs
 * a reduced rectangle and stretches its middle row.
 */
#include "Velmo/Bar/BarPainting.h"

#include "Velmo/Bar/BlurCache.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

// A snapshot: later changes on the desktop show only after another read. Without an application
// object there is no palette to ask, and the accent keeps its default.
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
    // The theme is resolved first, so `auto` is judged by what it is drawn as.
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
double continuousCornerRun(double radius) {
    // A radius of 10 runs 12.8 along each edge. `continuousRect` falls back to the plain radius
    // when this does not fit, so this is an upper bound.
    return radius * 1.28;
}

QPainterPath continuousRect(const QRectF& rect, double radius) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    const double half = std::min(rect.width(), rect.height()) / 2;
    // A radius that is not finite, infinity included, counts as 0 and gives square corners; one
    // that is too large is cut to half the shorter side.
    const double r = std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, half);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // `handle` is measured from the corner point, not from the start of the curve. In a rectangle
    // 40 high, half is 20: radius 10 gives run 12.8 and handle 3.456. Radius 18 would run 23.04,
    // more than 20, so it becomes a circular arc with run 18 and handle 8.064; 0.448 is one minus
    // the usual 0.552 of a quarter circle drawn as a cubic.
    double run = continuousCornerRun(r);
    double handle = run * 0.27;
    if (run > half) {
        run = r;
        handle = r * 0.448;
    }
    const double l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
    // Goes clockwise from the top edge. As the run is at most half the shorter side, two corners
    // on one edge can meet but do not overlap.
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
    // With this radius the longer run does not fit, so the ends come out as circular arcs.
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
    // A pen paints half its width on either side of the path. With width 2 the path lies 1 inside
    // the outline, and the stroke covers exactly the first 2 points inwards.
    painter.drawPath(shapePath(shape.inset(lineWidth / 2), bounds));
    painter.restore();
}

qreal pixelRatio(const QPainter& painter) {
    const qreal device = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1;
    const QTransform& transform = painter.transform();
    // These are the lengths of the transformed unit vectors, so a rotation alone leaves the ratio
    // as it is. The larger axis wins, which keeps a layer fine enough both ways: device ratio 2
    // under scale 1.5 gives 3. A scale of zero counts as 1, so callers can divide by the result.
    const qreal scale =
        std::max(std::hypot(transform.m11(), transform.m12()), std::hypot(transform.m21(), transform.m22()));
    return device * (scale > 0 ? scale : 1);
}

QImage layer(const QSizeF& size, qreal pixelRatio) {
    // Rounding up keeps a fraction of a pixel from being cut off (10.2 points at 1.5 make 16
    // pixels), and the minimum of 1 keeps the image valid for an empty size.
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(size.width() * pixelRatio))),
                       std::max(1, static_cast<int>(std::ceil(size.height() * pixelRatio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage has undefined pixels, so it must be cleared before anything is blended onto it.
    image.fill(Qt::transparent);
    return image;
}

namespace {

// Rounded division of sums below 2^24 by a small count, as a multiplication. Rounding (not
// truncating) keeps a blurred layer's weight through the six passes.
struct Divider {
    // `inverse` is 2^32 / count rounded up, and `half` makes the result round to nearest. For
    // count 3 the inverse is 1431655766: sum 5 gives 2 and sum 4 gives 1.
    explicit Divider(std::uint32_t count)
        : inverse(((std::uint64_t{1} << 32) + count - 1) / count), half(count / 2) {}
    std::uint8_t operator()(std::uint32_t sum) const {
        // The largest window sum is 255 times the count, which comes out as 255, so the cast loses
        // nothing.
        return static_cast<std::uint8_t>(((sum + half) * inverse) >> 32);
    }
    std::uint64_t inverse;
    std::uint32_t half;
};

// One horizontal then one vertical running-box pass of `span` pixels either side over `channels`
// interleaved 8-bit channels; pixels beyond the edges count as clear. `scratch` holds a copy of the
// plane while a pass reads it.
void boxPass(std::uint8_t* data, int width, int height, std::ptrdiff_t stride, int channels, int span,
             std::vector<std::uint8_t>& scratch, std::vector<std::uint32_t>& sums) {
    const Divider divide(static_cast<std::uint32_t>(2 * span + 1));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    // The copy is packed without row padding, while the plane keeps its own `stride`; the two
    // lambdas hide the difference.
    scratch.resize(rowBytes * static_cast<std::size_t>(height));
    auto source = [&](int y) { return scratch.data() + rowBytes * static_cast<std::size_t>(y); };
    auto target = [&](int y) { return data + stride * y; };
    for (int y = 0; y < height; ++y)
        std::memcpy(source(y), target(y), rowBytes);

    // Across: each row with one running sum per channel.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = source(y);
        std::uint8_t* out = target(y);
        for (int c = 0; c < channels; ++c) {
            std::uint32_t sum = 0;
            // The window for x = 0 holds pixels 0 to `span`; those left of the edge are clear and
            // add nothing.
            for (int i = 0; i <= span && i < width; ++i)
                sum += in[i * channels + c];
            for (int x = 0; x < width; ++x) {
                out[x * channels + c] = divide(sum);
                // Moves the window on to x + 1: with span 1, at x = 1, pixel 3 enters and pixel 0
                // leaves. Only pixels added earlier are taken out, so the unsigned sum cannot
                // wrap. The divisor stays the full window size at the edges, which is what makes
                // the outside count as clear.
                if (x + span + 1 < width) sum += in[(x + span + 1) * channels + c];
                if (x - span >= 0) sum -= in[(x - span) * channels + c];
            }
        }
    }

    // Down: row by row, one running sum per column and channel.
    for (int y = 0; y < height; ++y)
        std::memcpy(source(y), target(y), rowBytes);
    // The vector is shared by all passes and still holds the last one's sums, so it must be
    // zeroed.
    sums.assign(rowBytes, 0);
    for (int y = 0; y <= span && y < height; ++y) {
        const std::uint8_t* in = source(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            sums[i] += in[i];
    }
    for (int y = 0; y < height; ++y) {
        // Whole rows are handled at a time, so memory is read in order rather than by jumping down
        // columns.
        std::uint8_t* out = target(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            out[i] = divide(sums[i]);
        if (y + span + 1 < height) {
            const std::uint8_t* in = source(y + span + 1);
            for (std::size_t i = 0; i < rowBytes; ++i)
                sums[i] += in[i];
        }
        if (y - span >= 0) {
            const std::uint8_t* in = source(y - span);
            for (std::size_t i = 0; i < rowBytes; ++i)
                sums[i] -= in[i];
        }
    }
}

// Three box passes of width w approximate a Gaussian whose sigma is about radius / 2.
int boxSpan(double radius, qreal pixelRatio) {
    // The sigma is in device pixels. Radius 8 at ratio 1 gives sigma 4, a box width of about 8.06
    // and so a span of 4, or 9 pixels in all. The result is at least 1, so even a tiny radius
    // softens a little.
    const double sigma = radius * pixelRatio / 2;
    return std::max(1, static_cast<int>(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
}

void blurPlane(std::uint8_t* data, int width, int height, std::ptrdiff_t stride, int channels, int span) {
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint32_t> sums;
    for (int pass = 0; pass < 3; ++pass)
        boxPass(data, width, height, stride, channels, span, scratch, sums);
}

BlurCache& blurCache() {
    // Both blurred drawing functions store their layers here, so their keys must tell different
    // shapes apart.
    static BlurCache cache; // main thread only, as all painting here
    return cache;
}

// What `draw` paints inside `area`, as coverage blurred by `radius` and coloured in `rgb` at full
// opacity. Only the coverage is blurred: a single colour blurred is the colour over the blurred
// coverage.
QImage blurredCoverage(const QRectF& area, qreal ratio, double radius, QRgb rgb,
                       const std::function<void(QPainter&)>& draw) {
    QImage image = layer(area.size(), ratio);
    {
        // The inner block ends this painter before the pixels are read and rewritten below.
        QPainter inner(&image);
        inner.setRenderHint(QPainter::Antialiasing);
        // Moves the area's top left corner to pixel 0, so `draw` can go on using the caller's
        // points.
        inner.translate(-area.topLeft());
        draw(inner);
    }
    const int width = image.width();
    const int height = image.height();
    // One byte per pixel is blurred instead of four, and rows have no padding, which is why the
    // width is passed as the stride.
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* out = coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<std::uint8_t>(qAlpha(row[x]));
    }
    if (std::isfinite(radius) && radius > 0)
        blurPlane(coverage.data(), width, height, width, 1, boxSpan(radius, ratio));
    const int red = qRed(rgb), green = qGreen(rgb), blue = qBlue(rgb);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* in =
            coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const int a = in[x];
            // The format is premultiplied, so each channel is scaled by the coverage, with 127
            // added for rounding: red 200 at coverage 128 becomes 100.
            row[x] = qRgba((red * a + 127) / 255, (green * a + 127) / 255, (blue * a + 127) / 255, a);
        }
    }
    return image;
}

} // namespace

void blur(QImage& image, double radius) {
    if (!std::isfinite(radius) || radius <= 0 || image.isNull()) return;
    // Averaging needs premultiplied channels: a clear pixel then carries no colour of its own into
    // its neighbours.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    blurPlane(image.bits(), image.width(), image.height(), image.bytesPerLine(), 4,
              boxSpan(radius, image.devicePixelRatio()));
}

void tint(QImage& image, const QColor& color) {
    QPainter painter(&image);
    // SourceIn keeps the new colour only where the image has coverage. The colour's own alpha
    // counts too, so a half-transparent tint halves the coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), color);
}

void drawBlurred(QPainter& painter, const QRectF& bounds, double radius, const QPointF& offset,
                 const QColor& color, const std::function<void(QPainter&)>& draw,
                 const std::string& cacheKey) {
    if (color.alphaF() <= 0) return;
    // Leaves room for the blur to fade out. Radius 8 at ratio 1 spreads three spans of 4, or 12
    // pixels, within a margin of 17.
    const double margin = std::max(0.0, radius) * 2 + 1;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    const qreal ratio = pixelRatio(painter);
    // Layer and key use the colour at full opacity; the real alpha is applied through the painter
    // below, on top of the caller's opacity. A pulsing glow thus reuses one layer instead of
    // blurring again for each step.
    const QRgb rgb = color.rgb() | 0xFF000000U;
    painter.save();
    painter.setOpacity(painter.opacity() * color.alphaF());
    if (cacheKey.empty()) {
        painter.drawImage(area.topLeft() + offset, blurredCoverage(area, ratio, radius, rgb, draw));
    } else {
        BlurKey key{cacheKey, bounds.width(), bounds.height(), radius, ratio, rgb};
        const QImage* cached = blurCache().find(key);
        if (cached == nullptr)
            cached = &blurCache().insert(std::move(key), blurredCoverage(area, ratio, radius, rgb, draw));
        painter.drawImage(area.topLeft() + offset, *cached);
    }
    painter.restore();
}

void dropKeptLayers() {
    // The next draw of any shape has to blur it anew.
    blurCache().clear();
}

void drawBlurredBand(QPainter& painter, const QRectF& bounds, double edge, double radius,
                     const QPointF& offset, const QColor& color,
                     const std::function<void(QPainter&, const QRectF&)>& draw, const std::string& cacheKey) {
    if (color.alphaF() <= 0) return;
    const qreal ratio = pixelRatio(painter);
    const bool blurred = std::isfinite(radius) && radius > 0;
    // A blurred row mixes the rows up to three box spans away: the middle row of the shorter
    // rectangle must see only rows of the straight run, with a row to spare at either end for the
    // corners' antialiasing.
    const int reach = blurred ? 3 * boxSpan(radius, ratio) : 0;
    // Worked example: edge 20, radius 10, ratio 2 give a span of 10 and a reach of 30 pixels, so
    // the short height is 40 + 65 / 2 = 72.5 points.
    const double shortHeight = 2 * std::max(0.0, edge) + (2 * reach + 5) / ratio;
    // Whole device pixels are left out, so the lower corners fall on the pixels they fall on in full.
    const double leftOut = std::floor((bounds.height() - shortHeight) * ratio);
    // Rows can be stretched without a visible change only while they stay parallel to the device's
    // pixel rows, so rotation and shear take the full route.
    const bool plain = painter.transform().type() <= QTransform::TxScale;
    // The test below 8 also catches negative values, from bounds that are lower than the short
    // height. Without a key the layer could not be kept, so the whole shape is blurred then too.
    if (!plain || !std::isfinite(leftOut) || leftOut < 8 || cacheKey.empty()) {
        drawBlurred(
            painter, bounds, radius, offset, color, [&](QPainter& inner) { draw(inner, bounds); }, cacheKey);
        return;
    }
    const QRectF shorter(bounds.x(), bounds.y(), bounds.width(), bounds.height() - leftOut / ratio);
    const double margin = std::max(0.0, radius) * 2 + 1;
    const QRectF area = shorter.adjusted(-margin, -margin, margin, margin);
    const QRgb rgb = color.rgb() | 0xFF000000U;
    // The suffix keeps these layers apart from full ones with the same name. The key holds the
    // shorter height, so panels 600 and 700 high, both cut to 72.5 points in the example, share
    // one layer.
    BlurKey key{cacheKey + " band", shorter.width(), shorter.height(), radius, ratio, rgb};
    const QImage* cached = blurCache().find(key);
    if (cached == nullptr)
        cached = &blurCache().insert(
            std::move(key),
            blurredCoverage(area, ratio, radius, rgb, [&](QPainter& inner) { draw(inner, shorter); }));
    const QImage& band = *cached;
    const int width = band.width();
    const int height = band.height();
    // The pixel row at the middle of the shorter rectangle, counted from the layer's top, margin
    // included: floor((21 + 36.25) * 2) = 114 in the example.
    const int middle = static_cast<int>(std::floor((margin + shorter.height() / 2) * ratio));
    const int stretched = static_cast<int>(leftOut);
    const QPointF origin = area.topLeft() + offset;
    // Taken from the layer's whole pixels, not from the area, whose width may have been rounded
    // up; the layer is therefore drawn without being scaled sideways.
    const double w = width / ratio;
    painter.save();
    painter.setOpacity(painter.opacity() * color.alphaF());
    // Three slices follow without gap or overlap: rows down to the middle one, that row repeated,
    // then the rest. In the example 115 + 1055 + 114 = 1284 pixel rows, the 600 points plus two
    // margins of 21 at ratio 2. Source rectangles are in the layer's pixels, targets in points.
    painter.drawImage(QRectF(origin.x(), origin.y(), w, (middle + 1) / ratio), band,
                      QRectF(0, 0, width, middle + 1));
    painter.drawImage(QRectF(origin.x(), origin.y() + (middle + 1) / ratio, w, stretched / ratio), band,
                      QRectF(0, middle, width, 1));
    painter.drawImage(
        QRectF(origin.x(), origin.y() + (middle + 1 + stretched) / ratio, w, (height - middle - 1) / ratio),
        band, QRectF(0, middle + 1, width, height - middle - 1));
    painter.restore();
}

} // namespace BarPainting

} // namespace velmo
