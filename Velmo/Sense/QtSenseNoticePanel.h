#pragma once

// The small notice beside the selection or the pointer over Qt: a capsule with a green symbol and
// a short text in a frameless window that never takes focus and lets the mouse through. It fades
// in over 0.12 s, stays as long as asked (1.6 s for most notices), fades out over 0.25 s and hides; a newer
// notice replaces the one on screen at once and restarts the time, so only the newest one hides the window.
//
// Thread contract: main thread only, with a QApplication.

#include "VelmoLogic/Controller/ControllerPorts.h"

#include <QString>
#include <memory>

class QLabel;
class QPropertyAnimation;
class QTimer;
class QWidget;

namespace velmo {

class QtSenseNoticePanel : public SenseNoticePort {
public:
    QtSenseNoticePanel();
    ~QtSenseNoticePanel() override;
    QtSenseNoticePanel(const QtSenseNoticePanel&) = delete;
    QtSenseNoticePanel& operator=(const QtSenseNoticePanel&) = delete;

    Size fittingSize(const std::string& text, const std::string& symbol) override;
    void show(const std::string& text, const std::string& symbol, const Rect& frame,
              std::chrono::milliseconds shownFor) override;
    // Stops a pending fade and hides at once.
    void hide();

    QWidget& window() { return *window_; }
    QString text() const;
    QString symbol() const;

private:
    void setContent(const std::string& text, const std::string& symbol);
    void fadeOut();

    std::unique_ptr<QWidget> window_;
    QWidget* symbol_ = nullptr; // the symbol, label, timer and animation are owned by the window
    QLabel* text_ = nullptr;
    QTimer* hideTimer_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
    bool fadingOut_ = false;
};

} // namespace velmo
