#include "Velmo/Bar/SurfaceShaping.h"

#include "VelmoLogic/Bar/SurfaceShaper.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QTransform>
#include <QtEndian>

namespace velmo {

namespace {

// The mean colour of the pixels at least half opaque, their alpha taken out.
QColor meanPaintedColour(const QImage& image) {
    double red = 0, green = 0, blue = 0;
    std::size_t count = 0;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha < 128) continue;
            red += qRed(pixel) * 255.0 / alpha;
            green += qGreen(pixel) * 255.0 / alpha;
            blue += qBlue(pixel) * 255.0 / alpha;
            ++count;
        }
    }
    if (count == 0) return QColor(Qt::white);
    const auto channel = [count](double sum) {
        return std::clamp(static_cast<int>(sum / count + 0.5), 0, 255);
    };
    return QColor(channel(red), channel(green), channel(blue));
}

} // namespace

void SurfaceShaping::attach(QWidget* window, Options options) {
    auto shaper = SurfaceShaper::shared().get();
    if (!window || !shaper) return;
    new SurfaceShaping(window, options, std::move(shaper));
}

SurfaceShaping::SurfaceShaping(QWidget* window, Options options, std::shared_ptr<SurfaceShaper> shaper)
    : QObject(window), window_(window), options_(options), shaper_(std::move(shaper)) {
    window_->installEventFilter(this);
    changes_ = shaper_->observe([this] {
        // Drawn anew for the new desktop; shaped after that frame.
        window_->update();
        schedule();
    });
}

SurfaceShaping::~SurfaceShaping() {
    if (shaped_) shaper_->forget(static_cast<Platform::WindowHandle>(shaped_));
}

bool SurfaceShaping::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || grabbing_) return false;
    switch (event->type()) {
    case QEvent::Paint:
        // Before the window paints itself: its own drawing goes over the backdrop.
        if (shaper_->opaqueEdges().get() && !backdrop_.isEmpty())
            paintBackdrop(static_cast<QPaintEvent*>(event)->region());
        schedule();
        break;
    case QEvent::Show:
        // Before the window is mapped: it never shows a frame uncut, whose black could stay on
        // screen where nothing below draws again. It has painted nothing since it was shown, so
        // there is nothing to read back: it is cut as a frame that paints nothing, and its first
        // frame cuts it to what it paints.
        shapedSinceShown_ = false;
        if (window_->testAttribute(Qt::WA_WState_Created) && !window_->isHidden()) {
            const qreal ratio = window_->devicePixelRatioF();
            const QSize pixels = window_->size() * ratio;
            apply({}, pixels, ratio, nullptr);
        }
        break;
    case QEvent::Resize:
    // A child's repaint reaches the window as a request to bring its backing store up to date.
    case QEvent::UpdateRequest:
        schedule();
        break;
    case QEvent::WinIdChange:
        if (shaped_) shaper_->forget(static_cast<Platform::WindowHandle>(shaped_));
        shaped_ = 0;
        schedule();
        break;
    default:
        break;
    }
    return false;
}

void SurfaceShaping::paintBackdrop(const QRegion& exposed) {
    QPainter painter(window_);
    painter.setClipRegion(exposed.intersected(backdrop_));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(window_->rect(), backdropColor_);
}

void SurfaceShaping::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] { reshape(); });
}

void SurfaceShaping::reshape() {
    scheduled_ = false;
    if (!window_->testAttribute(Qt::WA_WState_Created) || window_->isHidden()) return;
    grabbing_ = true;
    const QImage image = window_->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    grabbing_ = false;
    // A pixel of this format is one 32-bit word with alpha in its high byte.
    const std::size_t alphaOffset = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 3 : 0;
    apply(SurfaceShape::paintedRegion(image.constBits(), image.width(), image.height(),
                                      static_cast<std::size_t>(image.bytesPerLine()), 4, alphaOffset),
          image.size(), image.devicePixelRatio(), &image);
}

void SurfaceShaping::apply(Platform::PixelRegion painted, QSize pixels, qreal ratio, const QImage* image) {
    SurfaceShape::Parts parts{
        std::move(painted), !window_->windowFlags().testFlag(Qt::WindowTransparentForInput), options_.glass};
    // A window cut to nothing counts as hidden, and the toolkit stops drawing it: its fade would
    // never end. A frame that paints nothing keeps the shape it had; a window that has painted
    // nothing since it was shown (the first frames of a fade in) is cut to the one pixel at its
    // centre, where what it paints comes first, as its clear pixels would show black.
    if (parts.painted.empty()) {
        if (shapedSinceShown_) return;
        parts.painted = {{pixels.width() / 2, pixels.height() / 2, 1, 1}};
    }
    shapedSinceShown_ = true;
    shaped_ = window_->winId();
    const auto plan = shaper_->shape(static_cast<Platform::WindowHandle>(shaped_), parts);

    QRegion backdrop;
    if (plan.opaqueEdges && plan.bounding) {
        for (const auto& rect : *plan.bounding)
            backdrop += QRect(rect.x, rect.y, rect.width, rect.height);
        if (ratio != 1) backdrop = QTransform::fromScale(1 / ratio, 1 / ratio).map(backdrop);
    }
    // Without a frame read back there is no painted colour to take.
    const QColor colour =
        backdrop.isEmpty() ? QColor() : (image ? meanPaintedColour(*image) : QColor(Qt::white));
    if (backdrop != backdrop_ || colour != backdropColor_) {
        backdrop_ = backdrop;
        backdropColor_ = colour;
        window_->update();
    }
}

} // namespace velmo
