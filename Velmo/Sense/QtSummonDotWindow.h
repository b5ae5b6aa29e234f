#pragma once

// The summon dot's window over Qt: a frameless 14 x 14 tool window above others, outside the
// window manager's control, that never takes the focus. Its input shape is the circle: the pointer
// entering it or a left click on it runs the action. It fades in by window opacity (at once without
// a compositor). The dot follows the palette: a translucent disc in the window colour with a thin
// rim, the accent (highlight) colour at its centre; its tooltip and accessible name are the
// localised "sense.dot.tooltip".
//
// Thread contract: main thread only, after the QApplication exists.

#include "VelmoLogic/Sense/SummonDotPanel.h"

#include <memory>

class QWidget;

namespace velmo {

class QtSummonDotWindow : public SummonDotWindow {
public:
    QtSummonDotWindow();
    ~QtSummonDotWindow() override;
    QtSummonDotWindow(const QtSummonDotWindow&) = delete;
    QtSummonDotWindow& operator=(const QtSummonDotWindow&) = delete;

    void setAction(std::function<void()> action) override;
    void setFrame(const Rect& frame) override;
    void orderFrontFadingIn(double seconds) override;
    void orderOut() override;
    bool isVisible() const override;

    QWidget* widget() const;

private:
    class Dot;
    std::unique_ptr<Dot> dot_;
};

} // namespace velmo
