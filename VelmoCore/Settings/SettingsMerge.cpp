/*
 * Combines settings records by walking the field table and letting each field's type pick its
 * rule. An edit is a three-way merge: the difference between `from` and `to` is replayed on a copy
 * of the newest record. A two-way merge starts from a copy of the cloud record and fills its gaps
 * from the local one. Values that couldn't be read travel beside the typed fields as raw JSON, so
 * the merge rules have to consider both places. The inputs are never modified; results are built
 * in copies.
 */
#include "Settings/SettingsMerge.h"

#include "Settings/SettingsFields.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace velmo {

namespace SettingsMerge {

namespace {

// Takes `to`'s value when the edit changed the field, and forgets the raw values kept for it.
template <typename T>
void takeIfChanged(const T& from, const T& to, T& result, VelmoSettings::RawMap& preserved,
                   std::initializer_list<const char*> keptKeys) {
    // Compares the two ends of the edit, not `result`. If from and to are both false while the
    // newest record says true, the edit didn't touch the field and true stays.
    if (from == to) return;
    result = to;
    for (const char* key : keptKeys)
        preserved.erase(key);
}

// Replays additions and removals separately, so entries that only the newest record has survive.
// From {a, b} to {b, c} laid onto {a, b, d} gives {b, c, d}.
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
    // This is the raw map inside the appearance, separate from the one on the whole settings
    // record.
    auto& kept = result.preservedInvalid;
    takeIfChanged(from.theme, to.theme, result.theme, kept, {"theme"});
    takeIfChanged(from.motion, to.motion, result.motion, kept, {"motion"});
    // A hover edit drops the raw values under both keys; clearing only one would leave the other
    // in the record after the edit.
    takeIfChanged(from.hover, to.hover, result.hover, kept, {"hover", "magnify"});
    takeIfChanged(from.clickRipple, to.clickRipple, result.clickRipple, kept, {"clickRipple"});
    takeIfChanged(from.clickShine, to.clickShine, result.clickShine, kept, {"clickShine"});
    takeIfChanged(from.shrinkOnDismiss, to.shrinkOnDismiss, result.shrinkOnDismiss, kept,
                  {"shrinkOnDismiss"});
    takeIfChanged(from.colorTiles, to.colorTiles, result.colorTiles, kept, {"colorTiles"});
    takeIfChanged(from.layout, to.layout, result.layout, kept, {"layout"});
    // The column count is reached through a getter and a setter, so takeIfChanged, which needs a
    // reference to assign to, can't be used; the same steps are written out.
    if (from.gridColumns() != to.gridColumns()) {
        result.setGridColumns(to.gridColumns());
        kept.erase("gridColumns");
    }
    takeIfChanged(from.avoidOtherBars, to.avoidOtherBars, result.avoidOtherBars, kept, {"avoidOtherBars"});
    takeIfChanged(from.hoverExpandMore, to.hoverExpandMore, result.hoverExpandMore, kept,
                  {"hoverExpandMore"});
    takeIfChanged(from.startExpanded, to.startExpanded, result.startExpanded, kept, {"startExpanded"});
}

// Edits of enumerations and of the sense settings also forget the raw value kept under their key,
// so that an edit back to the default is what gets written; Booleans and lists keep it.
template <typename T>
constexpr bool editForgetsKeptValue = std::is_enum_v<T> || std::is_same_v<T, SenseSettings>;

// Sets merge entry by entry, the appearance field by field; any other field read whole takes the
// edited value when the edit changed it.
template <typename T>
void applyFieldEdit(const SettingsField<T>& field, const VelmoSettings& from, const VelmoSettings& to,
                    VelmoSettings& result) {
    const T& before = from.*field.member;
    const T& after = to.*field.member;
    if constexpr (std::is_same_v<T, std::set<std::string>>) {
        applySetEdit(before, after, result.*field.member);
    } else if constexpr (std::is_same_v<T, BarAppearance>) {
        applyAppearanceEdit(before, after, result.*field.member);
    } else if (before != after) {
        // Lists land here too and are replaced whole: from [a, b] to [b, a] laid onto [a, b, c]
        // gives [b, a], without c.
        result.*field.member = after;
        if constexpr (editForgetsKeptValue<T>) result.preservedInvalid.erase(std::string(field.key));
    }
}

// Merges on two levels, first by extension and then by option, so edits to different options of
// one extension don't overwrite each other.
void applyFieldEdit(const ExtensionOptionsField& field, const VelmoSettings& from, const VelmoSettings& to,
                    VelmoSettings& result) {
    const auto& fromEntries = from.*field.member;
    const auto& toEntries = to.*field.member;
    auto& resultEntries = result.*field.member;
    // The identifiers of both sides are needed: `to` alone would miss removed extensions, and
    // `from` alone would miss added ones.
    std::set<std::string> extensions;
    for (const auto& [extension, options] : fromEntries)
        extensions.insert(extension);
    for (const auto& [extension, options] : toEntries)
        extensions.insert(extension);
    const VelmoSettings::OptionMap none;
    for (const std::string& extension : extensions) {
        auto before = fromEntries.find(extension);
        auto after = toEntries.find(extension);
        // Removing an extension's entry removes all its options, including those the newest record
        // gained since `from`.
        if (before != fromEntries.end() && after == toEntries.end()) {
            resultEntries.erase(extension);
            continue;
        }
        const VelmoSettings::OptionMap& fromOptions = before == fromEntries.end() ? none : before->second;
        const VelmoSettings::OptionMap& toOptions = after->second;
        // An extension new in `to` isn't skipped even when its options are empty, so the edit
        // still creates its empty entry.
        if (before != fromEntries.end() && fromOptions == toOptions) continue;

        // Work starts from the newest options, not from those in `to`. The lookup creates an empty
        // entry if the newest record has none.
        VelmoSettings::OptionMap merged = resultEntries[extension];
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
            // Only options that were added, removed or given another value pass this test. From
            // {x: 1, y: 2} to {x: 1, y: 3} laid onto {x: 5, z: 4} gives {x: 5, y: 3, z: 4}: x
            // wasn't edited, so its newer value stays.
            if (hadOld == hasEdited && (!hadOld || old->second == edited->second)) continue;
            if (hasEdited) {
                merged.insert_or_assign(option, edited->second);
            } else {
                merged.erase(option);
            }
        }
        resultEntries.insert_or_assign(extension, std::move(merged));
    }
}

// An install record is one unit: if anything in it changed, the whole record from `to` replaces
// the newest one. Records the edit left alone aren't touched.
void applyFieldEdit(const StoreInstallsField& field, const VelmoSettings& from, const VelmoSettings& to,
                    VelmoSettings& result) {
    const auto& fromEntries = from.*field.member;
    const auto& toEntries = to.*field.member;
    auto& resultEntries = result.*field.member;
    std::set<std::string> extensions;
    for (const auto& [extension, record] : fromEntries)
        extensions.insert(extension);
    for (const auto& [extension, record] : toEntries)
        extensions.insert(extension);
    for (const std::string& extension : extensions) {
        auto before = fromEntries.find(extension);
        auto after = toEntries.find(extension);
        // Each identifier comes from at least one side, so being absent from both can't happen
        // here, and a missing iterator is never dereferenced.
        if (before != fromEntries.end() && after != toEntries.end() && before->second == after->second) {
            continue;
        }
        if (after != toEntries.end()) {
            resultEntries.insert_or_assign(extension, after->second);
        } else {
            resultEntries.erase(extension);
        }
    }
}

// Sets join as their union and the action order appends what the first lacks; any other field
// read whole keeps the first record's value.
template <typename T>
void mergeField(const SettingsField<T>& field, const VelmoSettings& cloud, const VelmoSettings& local,
                VelmoSettings& result) {
    // `result` already equals the cloud record, so types without a branch below need no code to
    // keep the cloud's value. For the action order, cloud [a, b] and local [b, c] give [a, b, c]:
    // the cloud's order leads and the local extras follow.
    const T& first = cloud.*field.member;
    const T& second = local.*field.member;
    if constexpr (std::is_same_v<T, std::set<std::string>>) {
        (result.*field.member).insert(second.begin(), second.end());
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        for (const std::string& element : second) {
            if (std::find(first.begin(), first.end(), element) == first.end())
                (result.*field.member).push_back(element);
        }
    }
}

// The cloud may hold an option in readable or in raw form, and either one blocks the local value.
// Readable local options are added first, then raw single values, then raw whole entries.
void mergeField(const ExtensionOptionsField& field, const VelmoSettings& cloud, const VelmoSettings& local,
                VelmoSettings& result) {
    const auto& cloudEntries = cloud.*field.member;
    for (const auto& [extension, options] : local.*field.member) {
        const bool cloudHasEntry = cloudEntries.contains(extension);
        // The cloud has this extension's entry only as unreadable raw data. Adding local options
        // would put a readable entry beside it and let local data compete with what the cloud
        // holds.
        if (cloud.preservedOptionExtensions.contains(extension) && !cloudHasEntry) continue;
        auto cloudKept = cloud.preservedOptionValues.find(extension);
        VelmoSettings::OptionMap& joined = (result.*field.member)[extension];
        for (const auto& [option, value] : options) {
            if (cloudKept != cloud.preservedOptionValues.end() && cloudKept->second.contains(option))
                continue;
            // Adds the option only if it is missing, so a cloud value stays. Cloud {x: 1} and
            // local {x: 2, y: 3} give {x: 1, y: 3}.
            joined.try_emplace(option, value);
        }
    }
    for (const auto& [extension, options] : local.preservedOptionValues) {
        auto cloudOptions = cloudEntries.find(extension);
        auto cloudKept = cloud.preservedOptionValues.find(extension);
        for (const auto& [option, raw] : options) {
            // A raw local value yields to a readable cloud value as well as to a raw one, so it
            // can't come back for an option the cloud already has.
            if (cloudOptions != cloudEntries.end() && cloudOptions->second.contains(option)) continue;
            if (cloudKept != cloud.preservedOptionValues.end() && cloudKept->second.contains(option))
                continue;
            result.preservedOptionValues[extension][option] = raw;
        }
    }
    // A raw whole entry is taken over only when the cloud has neither readable options nor a raw
    // entry for that extension.
    for (const auto& [extension, raw] : local.preservedOptionExtensions) {
        if (cloudEntries.contains(extension) || cloud.preservedOptionExtensions.contains(extension)) continue;
        result.preservedOptionExtensions[extension] = raw;
    }
}

void mergeField(const StoreInstallsField& field, const VelmoSettings& cloud, const VelmoSettings& local,
                VelmoSettings& result) {
    for (const auto& [extension, record] : local.*field.member)
        (result.*field.member).try_emplace(extension, record);
    // Raw install records follow the same order: a cloud record in either form keeps the local raw
    // one out.
    for (const auto& [extension, raw] : local.preservedInstalls) {
        if ((cloud.*field.member).contains(extension) || cloud.preservedInstalls.contains(extension))
            continue;
        result.preservedInstalls[extension] = raw;
    }
}

} // namespace

VelmoSettings applyEdit(const VelmoSettings& from, const VelmoSettings& to, const VelmoSettings& onto) {
    VelmoSettings result = onto;
    // The two map fields have a different `Checked` type, so the general template doesn't match
    // them and their own overloads are chosen. Anything without a row in the table keeps the value
    // from `onto`.
    for (const AnySettingsField& row : settingsFields())
        std::visit([&](const auto& field) { applyFieldEdit(field, from, to, result); }, row);
    return result;
}

Split splitLocalOnly(const VelmoSettings& settings, const std::set<std::string>& knownIdentifiers) {
    // The upload starts as a full copy and the local part as a default record, so entries are
    // moved out of one into the other and nothing is kept in both.
    Split split{settings, VelmoSettings()};
    auto moveUnknown = [&](auto& uploaded, auto& local) {
        for (auto entry = uploaded.begin(); entry != uploaded.end();) {
            if (knownIdentifiers.contains(entry->first)) {
                ++entry;
                continue;
            }
            local.insert_or_assign(entry->first, entry->second);
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns;
            // only the branch that keeps an entry advances by itself.
            entry = uploaded.erase(entry);
        }
    };
    moveUnknown(split.upload.extensionOptions, split.localOnly.extensionOptions);
    moveUnknown(split.upload.preservedOptionValues, split.localOnly.preservedOptionValues);
    // These move whatever their identifier is, known or not. The explicit clear is needed because
    // a moved-from map has no guaranteed content.
    split.localOnly.preservedOptionExtensions = std::move(split.upload.preservedOptionExtensions);
    split.upload.preservedOptionExtensions.clear();
    return split;
}

VelmoSettings merge(const VelmoSettings& cloud, const VelmoSettings& local) {
    VelmoSettings result = cloud;
    for (const AnySettingsField& row : settingsFields())
        std::visit([&](const auto& field) { mergeField(field, cloud, local, result); }, row);
    // These two maps have no row in the table and are joined here. Inserting a range skips keys
    // that already exist, so the cloud's values win here too.
    result.extra.insert(local.extra.begin(), local.extra.end());
    result.preservedInvalid.insert(local.preservedInvalid.begin(), local.preservedInvalid.end());
    return result;
}

} // namespace SettingsMerge

} // namespace velmo
