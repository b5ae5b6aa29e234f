#pragma once

// The appearance page: the theme cards, a live preview (the real bar view over the settings
// model's preview bar, loaded with sample items), the bar's layout behaviours, and its motion,
// hover and click effects. Every control writes one field of the bar appearance back through the
// settings model; the preview follows every change (`AppearancePreviewDriver`).
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Platform/DesktopPreferences.h"
#include "Velmo/Settings/SettingsLook.h"
#include "VelmoLogic/Settings/AppearancePreview.h"

#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace velmo {

class BarView;
class SettingsModel;
class ThemeCard;

class AppearancePage : public QWidget {
public:
    AppearancePage(std::shared_ptr<SettingsModel> model, const Platform::DesktopPreferences& preferences,
                   SettingsLook look, QWidget* parent = nullptr);
    ~AppearancePage() override;

    // Chooses a theme as its card does.
    void selectTheme(BarAppearance::Theme theme);

    const std::vector<ThemeCard*>& cards() const { return cards_; }
    BarView* preview() const { return preview_; }
    QWidget* previewFrame() const { return previewFrame_; }
    QLabel* gridNote() const { return gridNote_; }
    QLabel* hoverNote() const { return hoverNote_; }
    QWidget* reduceMotionNote() const { return reduceMotionNote_; }
    AppearancePreviewDriver& driver() { return *driver_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void refresh();
    void placePreview();
    QCheckBox* toggle(QVBoxLayout* rows, const char* word, bool BarAppearance::*field);

    std::shared_ptr<SettingsModel> model_;
    const Platform::DesktopPreferences& preferences_;
    SettingsLook look_;
    std::unique_ptr<AppearancePreviewDriver> driver_;
    std::vector<Signal::Token> tokens_;
    std::vector<ThemeCard*> cards_;
    std::vector<std::pair<QCheckBox*, bool BarAppearance::*>> toggles_;
    QWidget* previewRow_ = nullptr;
    QWidget* previewFrame_ = nullptr;
    BarView* preview_ = nullptr;
    QLabel* gridNote_ = nullptr;
    QComboBox* motion_ = nullptr;
    QComboBox* hover_ = nullptr;
    QWidget* reduceMotionNote_ = nullptr;
    QLabel* hoverNote_ = nullptr;
};

} // namespace velmo
