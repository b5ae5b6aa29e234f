#include "VelmoLogic/Settings/AppearancePreview.h"

#include "Bar/BarMetrics.h"
#include "Bar/GridLayout.h"
#include "Locale/L10n.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <algorithm>
#include <string>
#include <utility>

namespace velmo {

namespace AppearancePreview {

double maxWidthFor(double rowWidth) {
    return std::max(rowWidth - 44 - 16, minimumWidth);
}

std::vector<BarItem> items(const VelmoSettings& settings, double maxWidth, Platform::TextMeasurer& measurer) {
    struct Entry {
        std::string id;
        std::string title;
        std::string_view symbol;
    };
    std::vector<Entry> samples;
    for (const PreviewSample& sample : previewSamples)
        samples.push_back({std::string(sample.id), L10n::t(sample.titleKey), sample.symbol});

    std::vector<Entry> entries = samples;
    const BarAppearance& look = settings.appearance;
    if (look.layout == BarAppearance::Layout::grid) {
        double cell = 0;
        for (const Entry& sample : samples) {
            const double width = settings.showLabels ? BarMetrics::textWidth(measurer, sample.title, 13) +
                                                           20 + (look.colorTiles ? 26 : 22)
                                                     : 36;
            cell = std::max(cell, width);
        }
        cell = std::max(cell, GridLayout::minCellWidth);
        const std::int64_t columns =
            std::min(GridLayout::fittingColumns(cell, maxWidth, 0), look.gridColumns());
        const std::int64_t count = std::min<std::int64_t>(columns + (columns < 10 ? 5 : columns / 2), 48);
        entries.clear();
        for (std::int64_t index = 0; index < count; ++index) {
            Entry entry = samples[static_cast<std::size_t>(index % 5)];
            if (index > 4) entry.id += "." + std::to_string(index);
            entries.push_back(std::move(entry));
        }
    }

    std::vector<BarItem> items;
    items.reserve(entries.size());
    for (Entry& entry : entries) {
        BarItem item;
        item.id = std::move(entry.id);
        item.title = std::move(entry.title);
        item.icon = IconSpec::symbol(std::string(entry.symbol));
        item.isEnabled = true;
        item.perform = [] {};
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace AppearancePreview

AppearancePreviewDriver::AppearancePreviewDriver(std::shared_ptr<SettingsModel> model,
                                                 Platform::TextMeasurer& measurer)
    : model_(std::move(model)), measurer_(measurer) {
    lastAppearance_ = model_->settings->appearance;
    lastShowLabels_ = model_->settings->showLabels;
    token_ = model_->settings.subscribe([this] { settingsChanged(); });
}

void AppearancePreviewDriver::pageAppeared() {
    shown_ = true;
    lastAppearance_ = model_->settings->appearance;
    lastShowLabels_ = model_->settings->showLabels;
    refresh();
    replay();
}

void AppearancePreviewDriver::pageDisappeared() {
    shown_ = false;
}

void AppearancePreviewDriver::rowWidthChanged(double width) {
    model_->previewMaxWidth.set(AppearancePreview::maxWidthFor(width));
    rebuild();
}

void AppearancePreviewDriver::rebuild() {
    const auto& bar = model_->previewBar();
    if (!bar) return;
    const VelmoSettings& settings = model_->settings.get();
    const double maxWidth = model_->previewMaxWidth.get();
    bar->layout(AppearancePreview::items(settings, maxWidth, measurer_), settings.showLabels,
                settings.appearance, false, std::nullopt, maxWidth, AppearancePreview::maxGridHeight);
}

void AppearancePreviewDriver::refresh() {
    rebuild();
    if (const auto& bar = model_->previewBar()) bar->effects.appeared.set(true);
}

void AppearancePreviewDriver::replay() {
    if (const auto& bar = model_->previewBar()) bar->effects.replay();
}

void AppearancePreviewDriver::settingsChanged() {
    const VelmoSettings& settings = model_->settings.get();
    const BarAppearance previous = lastAppearance_;
    const bool labelsChanged = settings.showLabels != lastShowLabels_;
    lastAppearance_ = settings.appearance;
    lastShowLabels_ = settings.showLabels;
    if (!shown_) return;
    const bool appearanceChanged = !(settings.appearance == previous);
    if (!appearanceChanged && !labelsChanged) return;
    refresh();
    if (appearanceChanged && settings.appearance.motion != previous.motion) replay();
}

} // namespace velmo
