#pragma once

// The live preview of the appearance page without its view: a bar model loaded with five fixed
// sample items (in the grid layout, as many tiles as fill the preview's width), rebuilt whenever
// something that shapes it changes and made to replay its entry motion when the motion changes or
// the page comes on screen. The samples do nothing when clicked.
//
// Thread contract: main thread only.

#include "Bar/BarAppearance.h"
#include "Base/Observable.h"
#include "Platform/TextMeasurer.h"
#include "VelmoLogic/Bar/BarModel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velmo {

class SettingsModel;
struct VelmoSettings;

struct PreviewSample {
    std::string_view id;
    std::string_view titleKey;
    std::string_view symbol;
};

inline constexpr std::array<PreviewSample, 5> previewSamples = {{
    {"builtin.copy", "action.builtin.copy", "doc.on.doc"},
    {"builtin.search", "action.builtin.search", "magnifyingglass"},
    {"preview.translate", "settings.appearance.sample.translate", "character.bubble"},
    {"preview.summarize", "settings.appearance.sample.summarize", "sparkles"},
    {"preview.case", "settings.appearance.sample.case", "textformat"},
}};

namespace AppearancePreview {

inline constexpr double minimumWidth = 160;
inline constexpr double maxGridHeight = 400;

// The widest bar the preview may show in a row `rowWidth` points wide.
double maxWidthFor(double rowWidth);
// The sample items for these settings within `maxWidth`, titles in the current language.
std::vector<BarItem> items(const VelmoSettings& settings, double maxWidth, Platform::TextMeasurer& measurer);

} // namespace AppearancePreview

// Keeps the settings model's preview bar in step with the settings while the page is shown.
class AppearancePreviewDriver {
public:
    AppearancePreviewDriver(std::shared_ptr<SettingsModel> model, Platform::TextMeasurer& measurer);

    // The page came on screen: rebuilds and replays the entry motion once.
    void pageAppeared();
    void pageDisappeared();
    // The preview row is `width` points wide now: rebuilds without a replay.
    void rowWidthChanged(double width);
    // Loads the samples into the preview bar.
    void rebuild();
    // `rebuild`, and the bar shows.
    void refresh();
    void replay();

private:
    void settingsChanged();

    std::shared_ptr<SettingsModel> model_;
    Platform::TextMeasurer& measurer_;
    bool shown_ = false;
    BarAppearance lastAppearance_;
    bool lastShowLabels_ = false;
    Signal::Token token_;
};

} // namespace velmo
