#pragma once

// Offscreen drawing for the look tests: a cleared premultiplied image of a size in points at a
// pixel ratio, drawn into in points, and the colour at a point of it.

#include "Support/OffscreenApplication.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace velmo {

// An image of `width` x `height` points at `ratio`, cleared, and drawn into by `draw` in points.
template <typename Draw> QImage renderPoints(double width, double height, qreal ratio, Draw&& draw) {
    offscreenApplication();
    QImage image(QSize(static_cast<int>(width * ratio), static_cast<int>(height * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    return image;
}

// The colour of the pixel under point (x, y), unpremultiplied.
inline QColor colorAt(const QImage& image, double x, double y) {
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

// The highest alpha of any pixel.
inline int maxAlpha(const QImage& image) {
    int highest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            highest = std::max(highest, qAlpha(image.pixel(x, y)));
    return highest;
}

} // namespace velmo
