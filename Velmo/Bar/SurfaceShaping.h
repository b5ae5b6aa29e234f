#pragma once

// Keeps one see-through top-level window shaped to what it paints, through the program's surface
// shaper: after each frame it draws, the window's pixels are read again and its shapes follow them;
// while no compositing manager runs, the window draws over an opaque backdrop inside its shape (the
// mean colour of what it paints there), so that its soft edges are not drawn against black. When a
// compositing manager starts or stops the window shapes and draws itself anew.
//
// Does nothing where the program has no shaper (tests without a desktop).
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Platform/WindowShapes.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRegion>
#include <QSize>
#include <QWidget>
#include <memory>

namespace velmo {

class SurfaceShaper;

class SurfaceShaping : public QObject {
public:
    struct Options {
        // The window's paint is glass the desktop may blur behind.
        bool glass = false;
    };

    // Shapes `window` (a top-level window with a see-through background) for as long as it lives.
    // Whether it takes clicks follows its Qt::WindowTransparentForInput flag.
    static void attach(QWidget* window, Options options);
    ~SurfaceShaping() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SurfaceShaping(QWidget* window, Options options, std::shared_ptr<SurfaceShaper> shaper);
    void schedule();
    void reshape();
    // Cuts the window to `painted`, in the pixels of a frame `pixels` large at `ratio` device
    // pixels to a point; `image` is that frame, where one was read back.
    void apply(Platform::PixelRegion painted, QSize pixels, qreal ratio, const QImage* image);
    void paintBackdrop(const QRegion& exposed);

    QWidget* window_;
    Options options_;
    std::shared_ptr<SurfaceShaper> shaper_;
    Signal::Token changes_;
    bool grabbing_ = false;
    bool scheduled_ = false;
    // Whether the window was cut since it was last shown.
    bool shapedSinceShown_ = false;
    WId shaped_ = 0;
    QRegion backdrop_;
    QColor backdropColor_;
};

} // namespace velmo
