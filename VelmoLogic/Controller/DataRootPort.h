#pragma once

// What the controller's services read and edit of the data root they work in: its settings, its
// extensions and library, edits that the data root may refuse, reloads and errors shown to the
// user. The data root's session gives it; main thread only.

#include "Actions/ActionItem.h"
#include "Extension/ExtensionLoadError.h"
#include "Extension/ExtensionNames.h"
#include "Library/ExtensionLibrary.h"
#include "Library/LoadedExtension.h"
#include "Settings/VelmoSettings.h"
#include "Sync/SyncEditGate.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmo {

class DataRootPort {
public:
    virtual ~DataRootPort() = default;
    virtual const VelmoSettings& settings() const = 0;
    virtual const std::vector<LoadedExtension>& extensions() const = 0;
    virtual const std::vector<ActionItem>& extensionItems() const = 0;
    virtual const ExtensionLibrary& library() const = 0;
    // Why edits are refused while they are.
    virtual const SyncEditGate& editGate() const = 0;
    // True (with `alert`, after saying so under `title`) while the data root takes no edits.
    virtual bool editsBlocked(bool alert, const std::string& title) = 0;
    virtual void presentError(const ExtensionLoadError& error, const std::string& title) = 0;
    // The error as a log line gives it.
    virtual std::string errorText(const ExtensionLoadError& error) const = 0;
    virtual bool saveSettings(const VelmoSettings& edited) = 0;
    virtual void reloadExtensionsNow() = 0;
    // The number of the load in effect; a background reload of an older one is not applied.
    virtual std::int64_t loadEpoch() const = 0;
    virtual void applyLoadedExtensions(const std::vector<LoadedExtension>& loaded, bool keepHealth) = 0;
    // The environments thrown away per extension identifier when the current load was made.
    virtual const std::map<std::string, std::int64_t>& discardCounts() const = 0;
    // The names of installed extensions as the store's catalogue gives them.
    virtual const ExtensionNames& cachedStoreNames() = 0;
};

} // namespace velmo
