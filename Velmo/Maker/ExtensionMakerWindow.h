#pragma once

// The maker's one window: the maker view in a window of 560 by 420 points to start with, which
// grows with its content. Closing it while a make runs cancels the make first; closing only hides
// it, and the application shows the same window again. Its theme follows the bar theme: `midnight`
// draws dark, `chrome` light, `auto` and `glass` the desktop's scheme. A press on its background
// (anywhere no control takes the press) starts the window manager's move of the window, so the
// window moves by dragging its background as well as its title bar.
//
// Thread contract: main thread only.

#include "Maker/ExtensionMakerModel.h"
#include "VelmoLogic/Controller/SettingsPorts.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace velmo {

class ExtensionMakerView;

namespace Platform {
class DesktopPreferences;
} // namespace Platform

class ExtensionMakerWindow : public QWidget {
public:
    ExtensionMakerWindow(ExtensionMakerModel& model, const Platform::DesktopPreferences* desktop,
                         QWidget* parent = nullptr);

    void applyTheme(BarAppearance::Theme theme, bool colorTiles);
    // The desktop's scheme or motion setting changed.
    void desktopChanged();
    ExtensionMakerView* view() const { return view_; }
    bool isDark() const;

    // Asks the window manager to move the window with the pointer; false when it cannot. The
    // window system's own by default.
    std::function<bool()> beginMove;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Grows the window to the height its content needs at its width.
    void fit();

    ExtensionMakerModel& model_;
    const Platform::DesktopPreferences* desktop_;
    ExtensionMakerView* view_ = nullptr;
};

// The window as the shell sees it.
class QtMakerWindow : public MakerWindowPort {
public:
    QtMakerWindow(ExtensionMakerModel& model, const Platform::DesktopPreferences* desktop);
    ~QtMakerWindow() override;

    bool isVisible() const override;
    bool isActiveWindow() const override;
    void bringForward() override;
    void setTitle(const std::string& title) override;
    void setTopLeft(Point topLeft) override;
    void applyTheme(BarAppearance::Theme theme, bool colorTiles) override;

    ExtensionMakerWindow& window() { return *window_; }

private:
    std::unique_ptr<ExtensionMakerWindow> window_;
};

} // namespace velmo
