#pragma once

// The sense debug window over Qt: a floating utility window, "Velmo Sense Debug", 640 × 640, with
// one read-only, selectable text view that shows a trace styled line by line (SenseTraceStyle).
// Made once and hidden; the first trace places it at the top right of the screen under the
// pointer, 12 points inside; later traces replace the text where the window is. Closing it only
// hides it.
//
// Thread contract: main thread only, with a QApplication.

#include "VelmoLogic/Controller/ControllerPorts.h"

#include <memory>

class QTextEdit;
class QWidget;

namespace velmo {

class QtSenseDebugWindow : public SenseDebugWindowPort {
public:
    QtSenseDebugWindow();
    ~QtSenseDebugWindow() override;
    QtSenseDebugWindow(const QtSenseDebugWindow&) = delete;
    QtSenseDebugWindow& operator=(const QtSenseDebugWindow&) = delete;

    void showTrace(const std::string& text) override;
    void orderOut() override;

    QWidget& window() { return *window_; }
    QTextEdit& textView() { return *text_; }

private:
    std::unique_ptr<QWidget> window_;
    QTextEdit* text_ = nullptr; // owned by the window
};

} // namespace velmo
