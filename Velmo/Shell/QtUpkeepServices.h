#pragma once

// The Qt forms of the install and upkeep services: the install confirmation (a warning box that
// Escape cancels and in which Return confirms nothing), the notice with an undo button, and the
// program's own visible top-level windows.
//
// Thread contract: main thread only, with a QApplication.

#include "VelmoLogic/Controller/UpkeepPorts.h"

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace velmo {

class QtInstallConfirmation : public InstallConfirmation {
public:
    bool confirm(const InstallQuestion& question) override;
    // Called with the box once it runs modally; tests press its keys and buttons there.
    std::function<void(QMessageBox&)> onShown;
};

class QtActionNotice : public ActionNoticePort {
public:
    QtActionNotice();
    ~QtActionNotice() override;
    QtActionNotice(const QtActionNotice&) = delete;
    QtActionNotice& operator=(const QtActionNotice&) = delete;
    void show(const std::string& text, const std::string& symbol, const std::string& actionTitle,
              std::function<void()> action, const Rect& anchor, const Rect& visibleFrame,
              std::chrono::milliseconds shownFor) override;
    void hide() override;
    QWidget& window() { return *window_; }
    // Runs the action as its button does.
    void clickAction();

private:
    struct Parts;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<Parts> parts_;
};

class QtOwnWindows : public OwnWindows {
public:
    bool contain(Point point) override;
};

} // namespace velmo
