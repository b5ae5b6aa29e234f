#include "Settings/SettingsMerge.h"

#include <algorithm>

namespace velmo {

namespace SettingsMerge {

namespace {

// Takes `to`'s value when the edit changed the field, and forgets the raw values kept for it.
template <typename T>
void takeIfChanged(const T& from, const T& to, T& result, VelmoSettings::RawMap& preserved,
                   std::initializer_list<const char*> keptKeys) {
    if (from == to) return;
    result = to;
    for (const char* key : keptKeys)
        preserved.erase(key);
}

void applySetEdit(const std::set<std::string>& from, const std::set<std::string>& to,
                  std::set<std::string>& result) {
    for (const std::string& added : to) {
        if (!from.contains(added)) result.insert(added);
    }
    for (const std::string& removed : from) {
        if (!to.contains(removed)) result.erase(removed);
    }
}

void applyAppearanceEdit(const BarAppearance& from, const BarAppearance& to, BarAppearance& result) {
    auto& kept = result.preservedInvalid;
    takeIfChanged(from.theme, to.theme, result.theme, kept, {"theme"});
    takeIfChanged(from.motion, to.motion, result.motion, kept, {"motion"});
    takeIfChanged(from.hover, to.hover, result.hover, kept, {"hover", "magnify"});
    takeIfChanged(from.clickRipple, to.clickRipple, result.clickRipple, kept, {"clickRipple"});
    takeIfChanged(from.clickShine, to.clickShine, result.clickShine, kept, {"clickShine"});
    takeIfChanged(from.shrinkOnDismiss, to.shrinkOnDismiss, result.shrinkOnDismiss, kept,
                  {"shrinkOnDismiss"});
    takeIfChanged(from.colorTiles, to.colorTiles, result.colorTiles, kept, {"colorTiles"});
    takeIfChanged(from.layout, to.layout, result.layout, kept, {"layout"});
    if (from.gridColumns() != to.gridColumns()) {
        result.setGridColumns(to.gridColumns());
        kept.erase("gridColumns");
    }
    takeIfChanged(from.avoidOtherBars, to.avoidOtherBars, result.avoidOtherBars, kept, {"avoidOtherBars"});
    takeIfChanged(from.hoverExpandMore, to.hoverExpandMore, result.hoverExpandMore, kept,
                  {"hoverExpandMore"});
    takeIfChanged(from.startExpanded, to.startExpanded, result.startExpanded, kept, {"startExpanded"});
}

void applyOptionsEdit(const VelmoSettings& from, const VelmoSettings& to, VelmoSettings& result) {
    std::set<std::string> extensions;
    for (const auto& [extension, options] : from.extensionOptions)
        extensions.insert(extension);
    for (const auto& [extension, options] : to.extensionOptions)
        extensions.insert(extension);
    const VelmoSettings::OptionMap none;
    for (const std::string& extension : extensions) {
        auto before = from.extensionOptions.find(extension);
        auto after = to.extensionOptions.find(extension);
        if (before != from.extensionOptions.end() && after == to.extensionOptions.end()) {
            result.extensionOptions.erase(extension);
            continue;
        }
        const VelmoSettings::OptionMap& fromOptions =
            before == from.extensionOptions.end() ? none : before->second;
        const VelmoSettings::OptionMap& toOptions = after->second;
        if (before != from.extensionOptions.end() && fromOptions == toOptions) continue;

        VelmoSettings::OptionMap merged = result.extensionOptions[extension];
        std::set<std::string> optionIDs;
        for (const auto& [option, value] : fromOptions)
            optionIDs.insert(option);
        for (const auto& [option, value] : toOptions)
            optionIDs.insert(option);
        for (const std::string& option : optionIDs) {
            auto old = fromOptions.find(option);
            auto edited = toOptions.find(option);
            const bool hadOld = old != fromOptions.end();
            const bool hasEdited = edited != toOptions.end();
            if (hadOld == hasEdited && (!hadOld || old->second == edited->second)) continue;
            if (hasEdited) {
                merged.insert_or_assign(option, edited->second);
            } else {
                merged.erase(option);
            }
        }
        result.extensionOptions.insert_or_assign(extension, std::move(merged));
    }
}

void applyInstallsEdit(const VelmoSettings& from, const VelmoSettings& to, VelmoSettings& result) {
    std::set<std::string> extensions;
    for (const auto& [extension, record] : from.storeInstalls)
        extensions.insert(extension);
    for (const auto& [extension, record] : to.storeInstalls)
        extensions.insert(extension);
    for (const std::string& extension : extensions) {
        auto before = from.storeInstalls.find(extension);
        auto after = to.storeInstalls.find(extension);
        if (before != from.storeInstalls.end() && after != to.storeInstalls.end() &&
            before->second == after->second) {
            continue;
        }
        if (after != to.storeInstalls.end()) {
            result.storeInstalls.insert_or_assign(extension, after->second);
        } else {
            result.storeInstalls.erase(extension);
        }
    }
}

} // namespace

VelmoSettings applyEdit(const VelmoSettings& from, const VelmoSettings& to, const VelmoSettings& onto) {
    VelmoSettings result = onto;
    auto& kept = result.preservedInvalid;
    takeIfChanged(from.enabled, to.enabled, result.enabled, kept, {});
    takeIfChanged(from.showLabels, to.showLabels, result.showLabels, kept, {});
    takeIfChanged(from.autoCopyOnDrag, to.autoCopyOnDrag, result.autoCopyOnDrag, kept, {});
    takeIfChanged(from.focusPaste, to.focusPaste, result.focusPaste, kept, {});
    takeIfChanged(from.optionClickPaste, to.optionClickPaste, result.optionClickPaste, kept, {});
    takeIfChanged(from.searchEngine, to.searchEngine, result.searchEngine, kept, {"searchEngine"});
    takeIfChanged(from.actionOrder, to.actionOrder, result.actionOrder, kept, {});
    takeIfChanged(from.sense, to.sense, result.sense, kept, {"sense"});
    takeIfChanged(from.snippetInstall, to.snippetInstall, result.snippetInstall, kept, {"snippetInstall"});
    applyAppearanceEdit(from.appearance, to.appearance, result.appearance);
    applySetEdit(from.disabledActionIDs, to.disabledActionIDs, result.disabledActionIDs);
    applySetEdit(from.excludedApps, to.excludedApps, result.excludedApps);
    applyOptionsEdit(from, to, result);
    applyInstallsEdit(from, to, result);
    return result;
}

Split splitLocalOnly(const VelmoSettings& settings, const std::set<std::string>& knownIdentifiers) {
    Split split{settings, VelmoSettings()};
    auto moveUnknown = [&](auto& uploaded, auto& local) {
        for (auto entry = uploaded.begin(); entry != uploaded.end();) {
            if (knownIdentifiers.contains(entry->first)) {
                ++entry;
                continue;
            }
            local.insert_or_assign(entry->first, entry->second);
            entry = uploaded.erase(entry);
        }
    };
    moveUnknown(split.upload.extensionOptions, split.localOnly.extensionOptions);
    moveUnknown(split.upload.preservedOptionValues, split.localOnly.preservedOptionValues);
    split.localOnly.preservedOptionExtensions = std::move(split.upload.preservedOptionExtensions);
    split.upload.preservedOptionExtensions.clear();
    return split;
}

VelmoSettings merge(const VelmoSettings& cloud, const VelmoSettings& local) {
    VelmoSettings result = cloud;
    result.disabledActionIDs.insert(local.disabledActionIDs.begin(), local.disabledActionIDs.end());
    result.excludedApps.insert(local.excludedApps.begin(), local.excludedApps.end());
    for (const std::string& identifier : local.actionOrder) {
        if (std::find(cloud.actionOrder.begin(), cloud.actionOrder.end(), identifier) ==
            cloud.actionOrder.end()) {
            result.actionOrder.push_back(identifier);
        }
    }

    for (const auto& [extension, options] : local.extensionOptions) {
        const bool cloudHasEntry = cloud.extensionOptions.contains(extension);
        if (cloud.preservedOptionExtensions.contains(extension) && !cloudHasEntry) continue;
        auto cloudKept = cloud.preservedOptionValues.find(extension);
        VelmoSettings::OptionMap& joined = result.extensionOptions[extension];
        for (const auto& [option, value] : options) {
            if (cloudKept != cloud.preservedOptionValues.end() && cloudKept->second.contains(option))
                continue;
            joined.try_emplace(option, value);
        }
    }
    for (const auto& [extension, options] : local.preservedOptionValues) {
        auto cloudOptions = cloud.extensionOptions.find(extension);
        auto cloudKept = cloud.preservedOptionValues.find(extension);
        for (const auto& [option, raw] : options) {
            if (cloudOptions != cloud.extensionOptions.end() && cloudOptions->second.contains(option))
                continue;
            if (cloudKept != cloud.preservedOptionValues.end() && cloudKept->second.contains(option))
                continue;
            result.preservedOptionValues[extension][option] = raw;
        }
    }
    for (const auto& [extension, raw] : local.preservedOptionExtensions) {
        if (cloud.extensionOptions.contains(extension) ||
            cloud.preservedOptionExtensions.contains(extension)) {
            continue;
        }
        result.preservedOptionExtensions[extension] = raw;
    }

    for (const auto& [extension, record] : local.storeInstalls)
        result.storeInstalls.try_emplace(extension, record);
    for (const auto& [extension, raw] : local.preservedInstalls) {
        if (cloud.storeInstalls.contains(extension) || cloud.preservedInstalls.contains(extension)) continue;
        result.preservedInstalls[extension] = raw;
    }
    result.extra.insert(local.extra.begin(), local.extra.end());
    result.preservedInvalid.insert(local.preservedInvalid.begin(), local.preservedInvalid.end());
    return result;
}

} // namespace SettingsMerge

} // namespace velmo
