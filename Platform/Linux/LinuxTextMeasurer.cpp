#include "Platform/Linux/LinuxTextMeasurer.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

namespace velmo {

namespace Platform {

namespace {

// The usual logical resolution of a desktop, for a program that has no screen to ask.
constexpr double fallbackDotsPerInch = 96;
constexpr double pointsPerInch = 72;

} // namespace

double LinuxTextMeasurer::lineWidth(std::string_view text, double size) {
    if (text.empty()) return 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dotsPerInch = screen ? screen->logicalDotsPerInchY() : fallbackDotsPerInch;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Medium);
    font.setPointSizeF(size * pointsPerInch / dotsPerInch);
    return QFontMetricsF(font).horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace Platform

} // namespace velmo
