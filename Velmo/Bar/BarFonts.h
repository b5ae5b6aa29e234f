#pragma once

// The desktop's general font at a size in points of the bar's views (logical pixels), whatever the
// screen's resolution, and the one-line text drawing the bar's labels use.
//
// Thread contract: main thread only, while the QGuiApplication exists.

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace velmo::BarFonts {

QFont systemFont(double size, QFont::Weight weight);
// The natural width of `text` on one line in `font`.
double textWidth(const QFont& font, const QString& text);
// Draws `text` on one line centred in `rect` (left-aligned when `leading`), elided at the end when
// it is wider.
void drawLine(QPainter& painter, const QRectF& rect, const QFont& font, const QString& text,
              const QColor& color, bool leading = false);

} // namespace velmo::BarFonts
