/*
 * Supplies the bar's labels with a font sized in logical pixels, measures text in it and draws it
 * on one line.
 */
#include "Velmo/Bar/BarFonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

namespace velmo::BarFonts {

QFont systemFont(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // Qt turns points into pixels by dpi / 72, so the inverse is applied here: at 96 dpi, size 12
    // becomes 9 points, which is 12 pixels again. Without a screen, or with a dpi of zero, 96
    // stands in and avoids a division by zero.
    font.setPointSizeF(size * 72.0 / (dpi > 0 ? dpi : 96.0));
    font.setWeight(weight);
    return font;
}

double textWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

void drawLine(QPainter& painter, const QRectF& rect, const QFont& font, const QString& text,
              const QColor& color, bool leading) {
    const QFontMetricsF metrics(font);
    // One line: breaks become spaces before eliding.
    QString line = text;
    // Each break character becomes one space, so a "\r\n" pair leaves two.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString shown = metrics.elidedText(line, Qt::ElideRight, rect.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(
        rect, (leading ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

} // namespace velmo::BarFonts
