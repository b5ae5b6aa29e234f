#pragma once

// The bar's floating window on the desktop: a frameless tool window kept above others, outside
// the window manager's control, that never takes the keyboard focus, with a see-through
// background. It is made once and shown again for every bar. Moves run as a geometry animation
// with the ease-out curve (0, 0, 0.58, 1).
//
// Thread contract: main thread only, after the QApplication exists.

#include "Velmo/Bar/BarView.h"
#include "VelmoLogic/Bar/PanelWindow.h"

#include <memory>

class QPropertyAnimation;
class QRect;
class QWidget;

namespace velmo {

// A frame as Qt's rectangle of whole logical pixels (standardised, each value rounded), and back:
// Qt's global geometry is the screen space.
QRect qtRectFromScreen(const Rect& frame);
Rect screenRectFromQt(const QRect& rect);

class QtPanelWindow : public PanelWindow {
public:
    // Hosts `content` (the bar's view), which fills the window; `glass` when its paint is the bar's
    // glass, which the desktop may blur behind.
    explicit QtPanelWindow(std::unique_ptr<QWidget> content, bool glass = false);
    // The bar panel's window: the bar's view of `model` fills it. Ordered out, it lets go of the
    // blurred layers the bar kept for reuse.
    static std::unique_ptr<QtPanelWindow> hostingBar(std::shared_ptr<BarModel> model,
                                                     BarView::Services services);
    ~QtPanelWindow() override;
    QtPanelWindow(const QtPanelWindow&) = delete;
    QtPanelWindow& operator=(const QtPanelWindow&) = delete;

    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    void animateFrame(const Rect& frame, double seconds, std::function<void()> completion) override;
    void stopAnimation() override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override;
    void setDarkAppearance(bool dark) override;

    QWidget* widget() const { return window_.get(); }
    // The hosted bar view, for a window made by `hostingBar`.
    BarView* barView() const { return barView_; }

private:
    std::unique_ptr<QWidget> window_;
    // Owned by the window.
    QPropertyAnimation* animation_ = nullptr;
    std::function<void()> completion_;
    BarView* barView_ = nullptr;
};

} // namespace velmo
