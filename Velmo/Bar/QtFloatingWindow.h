#pragma once

// A floating window of the bar's family on the desktop: the bar panel's kind of window (frameless,
// above others, never focused, see-through) hosting one view, optionally letting the pointer pass
// through to what lies below.
//
// Thread contract: main thread only, after the QApplication exists.

#include "Velmo/Bar/QtPanelWindow.h"
#include "VelmoLogic/Bar/FloatingWindow.h"

#include <memory>

class QWidget;

namespace velmo {

class QtFloatingWindow : public FloatingWindow {
public:
    QtFloatingWindow(std::unique_ptr<QWidget> content, bool transparentForInput);

    Rect frame() const override { return window_.frame(); }
    void setFrame(const Rect& frame) override;
    void orderFront() override { window_.orderFront(); }
    void orderOut() override;
    bool isVisible() const override { return window_.isVisible(); }
    void setDarkAppearance(bool dark) override;
    bool darkAppearance() const override { return dark_; }
    Size fittingSize() override;

    QWidget* widget() const { return window_.widget(); }
    QWidget* content() const { return content_; }

private:
    QWidget* content_ = nullptr;
    QtPanelWindow window_;
    bool dark_ = false;
};

} // namespace velmo
