#pragma once

// The poof's window over Qt: a frameless 80 x 80 tool window above others, outside the window
// manager's control, transparent for input (clicks reach the window below) and never focused,
// painting the item's poof view while it runs.
//
// Thread contract: main thread only, after the QApplication exists.

#include "Platform/DesktopPreferences.h"
#include "VelmoLogic/Bar/PoofPresenter.h"

#include <memory>

class QWidget;

namespace velmo {

class IconImageStore;

class QtPoofWindow : public PoofWindow {
public:
    QtPoofWindow(const Platform::DesktopPreferences& preferences, const IconImageStore& icons);
    ~QtPoofWindow() override;
    QtPoofWindow(const QtPoofWindow&) = delete;
    QtPoofWindow& operator=(const QtPoofWindow&) = delete;

    void host(const BarItem& item, bool reduceMotion, bool colorTiles) override;
    void startPuff() override;
    void setFrame(const Rect& frame) override;
    void orderFront() override;
    void orderOutAndClear() override;

    QWidget* widget() const;

private:
    class Surface;
    std::unique_ptr<Surface> surface_;
};

} // namespace velmo
