#pragma once

// The rules between the store catalogue and what is installed: an entry's install state, the
// installed extension that belongs to it, the warning for a package whose identifier differs from
// its listing, how a store install is remembered, and whether an update still has to run after a
// fresh catalogue. No state: pure functions, safe from any thread (the warning's text reads the
// localizer, which guards itself).

#include "Base/Time.h"
#include "Extension/ExtensionPackage.h"
#include "Settings/StoreInstallRecord.h"
#include "Store/StoreEntry.h"
#include "Store/StoreIndex.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

enum class StoreStatus {
    notInstalled,
    installed,         // the listed version came from the store (or was installed after the listing)
    updateAvailable,   // a store install of another version, not later than the listing
    installedManually, // the listing's identifier is installed without a store record
};

namespace StoreStatuses {

using Records = std::map<std::string, StoreInstallRecord>;

struct UpdateDecision {
    enum class Kind { proceed, upToDate, missing, refreshFailed };
    Kind kind = Kind::refreshFailed;
    std::optional<StoreEntry> entry; // the fresh listing, for `proceed`

    friend bool operator==(const UpdateDecision&, const UpdateDecision&) = default;
};

// `listFetchedAt`: when the shown catalogue was fetched, nothing without one.
StoreStatus of(const StoreEntry& entry, const std::vector<ExtensionPackage>& installed,
               const Records& records, std::optional<Time::SystemTime> listFetchedAt);
// The identifier of the installed extension that belongs to the entry.
std::optional<std::string> installedIdentifier(const StoreEntry& entry,
                                               const std::vector<ExtensionPackage>& installed,
                                               const Records& records);
// The warning text when the package's identifier is not the one the listing leads to expect.
std::optional<std::string> identifierMismatch(std::string_view packageID, const StoreEntry& entry,
                                              const Records& records);
// Keeps one record per shortcode: drops every record of `shortcode`, then stores the new one
// under `id`.
void record(Records& records, const std::string& id, const std::string& shortcode, const std::string& fileID,
            Time::SystemTime at);
// Whether an update should run, judged on a forced reload (a reload that failed decides
// `refreshFailed`, even when it kept the cached catalogue).
UpdateDecision decideUpdate(std::string_view shortcode, const StoreLoad& refreshed,
                            const std::vector<ExtensionPackage>& installed, const Records& records);

} // namespace StoreStatuses

} // namespace velmo
