#pragma once

// What the controller's services read and edit of the data root they work in: its settings, its
// extensions and library, edits that the data root may refuse, reloads, errors shown to the user
// and the application's hooks for changes. The controller gives it; main thread only.

#include "Actions/ActionItem.h"
#include "Extension/ExtensionLoadError.h"
#include "Library/ExtensionLibrary.h"
#include "Library/LoadedExtension.h"
#include "Settings/VelmoSettings.h"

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
    // True (with `alert`, after saying so under `title`) while the data root takes no edits.
    virtual bool editsBlocked(bool alert, const std::string& title) = 0;
    virtual void presentError(const ExtensionLoadError& error, const std::string& title) = 0;
    // The error as a log line gives it.
    virtual std::string errorText(const ExtensionLoadError& error) const = 0;
    virtual bool saveSettings(const VelmoSettings& edited) = 0;
    virtual void reloadExtensionsNow() = 0;
    // The application's hooks for changed settings and extensions.
    virtual void notifySettingsChanged() = 0;
    virtual void notifyExtensionsChanged() = 0;
};

} // namespace velmo
