#pragma once

// The small notice beside the selection or the pointer over Qt: a capsule with a green symbol, a
// short text and, for a notice with an action, a button (the undo of an automatic copy) in a
// frameless window that never takes focus and lets the mouse through unless it has that button.
// It places itself just below its anchor, fades in over 0.12 s, stays as long as asked (1.6 s for
// most notices), fades out over 0.25 s and hides; a newer notice replaces the one on screen at once
// and restarts the time, so only the newest one hides the window. The button runs its action and
// hides the notice at once. Its window is made by the first notice: most runs show none, and its
// button's style sheet alone brings the toolkit's style sheet machinery.
//
// Thread contract: main thread only, with a QApplication.

#include "VelmoLogic/Controller/ControllerPorts.h"

#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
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

    void show(const std::string& text, const std::string& symbol, const Rect& anchor, const Rect& visible,
              std::chrono::milliseconds shownFor, const std::string& actionTitle,
              std::function<void()> action) override;
    // Stops a pending fade and hides at once.
    void hide();

    // The window and the action button, made by the first notice (null before it). The button
    // shows only for a notice with an action.
    QWidget* window() { return window_.get(); }
    QPushButton* actionButton() { return button_; }
    // The notice's text and symbol; empty before the first notice.
    QString text() const;
    QString symbol() const;

private:
    void make();
    void setContent(const std::string& text, const std::string& symbol, const std::string& actionTitle,
                    std::function<void()> action);
    void runAction();
    void fadeOut();

    std::unique_ptr<QWidget> window_;
    QWidget* symbol_ = nullptr; // the symbol, label, timer and animation are owned by the window
    QLabel* text_ = nullptr;
    QLabel* dot_ = nullptr;
    QPushButton* button_ = nullptr;
    std::function<void()> action_;
    QTimer* hideTimer_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
    bool fadingOut_ = false;
};

} // namespace velmo
