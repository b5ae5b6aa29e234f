#pragma once

// The sense debug window over Qt: a floating utility window, "Velmo Sense Debug", 640 × 640, with
// one read-only, selectable text view that shows a trace styled line by line (SenseTraceStyle).
// Made by the first trace, which places it at the top right of the screen under the pointer, 12
// points inside: a text view loads the font database and lays text out, which a program that
// never shows the window should not pay for. Later traces replace the text where the window is.
// Closing it only hides it.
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

    // The window and its text view; null until the first trace.
    QWidget* window() { return window_.get(); }
    QTextEdit* textView() { return text_; }

private:
    void make();

    std::unique_ptr<QWidget> window_;
    QTextEdit* text_ = nullptr; // owned by the window
};

} // namespace velmo
