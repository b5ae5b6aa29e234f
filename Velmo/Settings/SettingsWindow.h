#pragma once

// The settings window: a sidebar of pages in three sections with the version line under it, the
// chosen page beside it, and a red banner above both while the last edit was refused. It follows
// the bar theme (midnight is dark, chrome light with its gradient and tint, auto and glass the
// desktop's scheme), the interface language's writing direction, and rebuilds its content when
// the language changes. While a sync switch runs it shows the sync page with the page disabled.
//
// Bind it once: make it over the one settings model, call `present` to show it (optionally at a
// page) and set `onClose` for what closing must stop.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Velmo/Settings/SettingsLook.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QStackedWidget;

namespace velmo {

class ApplicationPicker;
class IconImageStore;

namespace Platform {
class ApplicationFinder;
class DesktopPreferences;
class URLOpener;
} // namespace Platform

class SettingsWindow : public QWidget {
public:
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 480;
    static constexpr int idealWidth = 820;
    static constexpr int idealHeight = 560;
    static constexpr int sidebarWidth = 210;

    struct Parts {
        std::shared_ptr<SettingsModel> model;
        // The desktop's colour scheme, followed by the automatic and glass themes; light without.
        const Platform::DesktopPreferences* desktop = nullptr;
        std::shared_ptr<ApplicationPicker> applicationPicker;
        std::shared_ptr<Platform::ApplicationFinder> applicationFinder;
        // The program's icon store, for extension and store pictures (symbols alone without), and
        // the opener of the store's links (links open nowhere without one).
        IconImageStore* icons = nullptr;
        Platform::URLOpener* urlOpener = nullptr;
        // What the appearance and layout pages draw and measure with.
        SettingsLook look{};
    };

    explicit SettingsWindow(Parts parts, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // The size the window opens at and the least it may take on a screen whose available area is
    // `available`: the ideal and minimum sizes, each no larger than that area.
    static QSize openingSize(const QSize& available);
    static QSize leastSize(const QSize& available);
    // Where a window of `size` opens on a screen whose available area is `available`: at `placed`
    // (its last place) moved just far enough to lie wholly inside the area, or centred in the area
    // when it has no place yet. A window larger than the area keeps to its top left.
    static QPoint openingPlace(const QRect& available, const QSize& size, std::optional<QPoint> placed);

    // Shows the window in front, at `page` when given.
    void present(std::optional<SettingsPage> page = std::nullopt);
    // The desktop's colour scheme changed.
    void desktopSchemeChanged();
    // Called when the user closes the window (it is hidden, not destroyed).
    std::function<void()> onClose;

    // For tests and the shell.
    QListWidget* sidebar() const { return sidebar_; }
    QLabel* banner() const { return banner_; }
    QWidget* pageArea() const;
    QWidget* currentPage() const;
    bool isDark() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitToScreen();
    void rebuild();
    QPalette themePalette() const;
    void applyTheme();
    void showPage();
    void showBanner();

    Parts parts_;
    std::vector<Signal::Token> tokens_;
    QWidget* content_ = nullptr;
    QLabel* banner_ = nullptr;
    QListWidget* sidebar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    bool rebuildQueued_ = false;
    bool lastSyncBusy_ = false;
};

} // namespace velmo
