/*
 * Compares catalogue entries with the installed packages and the remembered store installs. An
 * install record is tied to an entry by shortcode and to a package by identifier, and it counts
 * towards the install state only while that package is still installed. The update decision reuses
 * the same state rules on a freshly loaded catalogue, so both agree on what is current.
 */
#include "Storefront/StoreStatus.h"

#include "Locale/Localizer.h"

#include <algorithm>
#include <set>

namespace velmo {

namespace StoreStatuses {

namespace {

std::set<std::string, std::less<>> installedIDs(const std::vector<ExtensionPackage>& installed) {
    std::set<std::string, std::less<>> ids;
    for (const auto& package : installed)
        ids.insert(package.identifier);
    return ids;
}

// The latest record of the shortcode among installed extensions, with its key.
const Records::value_type* matchingRecord(std::string_view shortcode,
                                          const std::set<std::string, std::less<>>& ids,
                                          const Records& records) {
    // The pointer refers into `records` and holds only while that item stays in the map. A record
    // left behind by a removed extension is skipped through `ids`. With equal install times the
    // first in key order wins.
    const Records::value_type* best = nullptr;
    for (const auto& item : records) {
        if (item.second.shortcode != shortcode || !ids.contains(item.first)) continue;
        if (!best || item.second.installedAt > best->second.installedAt) best = &item;
    }
    return best;
}

} // namespace

StoreStatus of(const StoreEntry& entry, const std::vector<ExtensionPackage>& installed,
               const Records& records, std::optional<Time::SystemTime> listFetchedAt) {
    const auto ids = installedIDs(installed);
    if (const auto* match = matchingRecord(entry.shortcode, ids, records)) {
        const auto& record = match->second;
        if (record.fileID == entry.fileID) return StoreStatus::installed;
        // The catalogue may be older than the install. With a list fetched at 10:00 and an install
        // at 10:05, a different file does not mean an update; an install at 10:00 or before does.
        // Without a fetch time, any different file counts as an update.
        if (listFetchedAt && record.installedAt > *listFetchedAt) return StoreStatus::installed;
        return StoreStatus::updateAvailable;
    }
    // Reached only when no record of this shortcode belongs to an installed package, so the
    // listing's own identifier is the last clue.
    if (entry.identifier && ids.contains(*entry.identifier)) return StoreStatus::installedManually;
    return StoreStatus::notInstalled;
}

std::optional<std::string> installedIdentifier(const StoreEntry& entry,
                                               const std::vector<ExtensionPackage>& installed,
                                               const Records& records) {
    const auto ids = installedIDs(installed);
    // Follows the same order as `of`: the store record comes first, the listed identifier second.
    if (const auto* match = matchingRecord(entry.shortcode, ids, records)) return match->first;
    if (entry.identifier && ids.contains(*entry.identifier)) return entry.identifier;
    return std::nullopt;
}

std::optional<std::string> identifierMismatch(std::string_view packageID, const StoreEntry& entry,
                                              const Records& records) {
    std::optional<std::string> expected = entry.identifier;
    // A listing without an identifier falls back on the first record of its shortcode, whether or
    // not that extension is still installed. With neither, there is nothing to compare and no
    // warning.
    if (!expected) {
        const auto found = std::find_if(records.begin(), records.end(), [&](const auto& item) {
            return item.second.shortcode == entry.shortcode;
        });
        if (found != records.end()) expected = found->first;
    }
    if (!expected || *expected == packageID) return std::nullopt;
    return Localizer::shared().format("warn.store.identifierMismatch", {*expected, std::string(packageID)});
}

void record(Records& records, const std::string& id, const std::string& shortcode, const std::string& fileID,
            Time::SystemTime at) {
    // Erasing must come first: done after the insert, it would remove the new record as well,
    // since that carries the same shortcode.
    std::erase_if(records, [&](const auto& item) { return item.second.shortcode == shortcode; });
    records.insert_or_assign(id, StoreInstallRecord(shortcode, fileID, at));
}

UpdateDecision decideUpdate(std::string_view shortcode, const StoreLoad& refreshed,
                            const std::vector<ExtensionPackage>& installed, const Records& records) {
    // The error is checked even when an index is present, since a cached one cannot show whether
    // an update exists.
    if (refreshed.error || !refreshed.index) return {UpdateDecision::Kind::refreshFailed, std::nullopt};
    const auto& entries = refreshed.index->entries;
    const auto listed = std::find_if(entries.begin(), entries.end(),
                                     [&](const StoreEntry& entry) { return entry.shortcode == shortcode; });
    if (listed == entries.end()) return {UpdateDecision::Kind::missing, std::nullopt};
    // Only `installed` stops the update; a manual install or a missing one proceeds. The fetch
    // time is passed on so that an install made after this reload counts as current.
    if (of(*listed, installed, records, refreshed.index->fetchedAt) == StoreStatus::installed)
        return {UpdateDecision::Kind::upToDate, std::nullopt};
    return {UpdateDecision::Kind::proceed, *listed};
}

} // namespace StoreStatuses

} // namespace velmo
