#pragma once

// The one settings record of the data root; its JSON form is settings.json. The format loses
// nothing, whoever wrote the file: members this version does not know are kept in `extra`; a known
// member whose value cannot be read leaves its field at the default and keeps its raw value, which
// is written back for as long as the field still holds that default; each entry of the two maps
// is read on its own, so one bad entry neither spoils its neighbours nor is lost.
//
// A plain value: no lock, no files, no log; safe from any thread.

#include "Bar/BarAppearance.h"
#include "Base/Expected.h"
#include "Base/JSON.h"
#include "Base/JSONValue.h"
#include "Extension/OptionValue.h"
#include "Sense/Display/SenseSettings.h"
#include "Settings/SearchEngine.h"
#include "Settings/SnippetInstallMode.h"
#include "Settings/StoreInstallRecord.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmo {

struct ExtensionPackage;

struct VelmoSettings {
    using OptionMap = std::map<std::string, OptionValue>;
    using RawMap = std::map<std::string, JSONValue>;

    // The settings, each stored under a key equal to its name. Their keys, defaults and checks are
    // the rows of `settingsFields()` (Settings/SettingsFields.h).
    bool enabled;
    bool showLabels;
    bool autoCopyOnDrag;
    bool focusPaste;
    bool optionClickPaste;
    SearchEngine searchEngine;
    std::set<std::string> disabledActionIDs;
    std::vector<std::string> actionOrder;
    std::set<std::string> excludedApps;
    // Extension identifier -> option identifier -> stored value. Values of secret and password
    // options never stay here when a record is saved (`removingSecrets`).
    std::map<std::string, OptionMap> extensionOptions;
    std::map<std::string, StoreInstallRecord> storeInstalls;
    BarAppearance appearance;
    SnippetInstallMode snippetInstall;
    SenseSettings sense;

    // Kept raw values: filled by reading, consulted by writing, never written under their own names.
    RawMap extra;                                        // top-level members of unknown keys
    RawMap preservedInvalid;                             // unreadable values of known keys
    std::map<std::string, RawMap> preservedOptionValues; // extension -> option -> unreadable value
    RawMap preservedOptionExtensions;                    // extension -> an options entry that is no object
    RawMap preservedInstalls;                            // extension -> an unreadable store-install entry

    // Every setting at the default of its field row; nothing kept.
    VelmoSettings();

    // Fails only when `json` is not an object, with the description of that type mismatch.
    static Expected<VelmoSettings, JSON::ReadError> fromJSON(const JSONValue& json);
    // The members of all field rows, with kept raw values in their places, and `extra`.
    JSONValue toJSON() const;

    // The copy that may be written to a file: values of the packages' secret and password options
    // are taken out of `extensionOptions` and `preservedOptionValues`; an entry left empty by that
    // is removed. Entries of other extensions are not touched.
    VelmoSettings removingSecrets(const std::vector<ExtensionPackage>& packages) const;

    // Every field, the kept raw values included; sets as sets, `actionOrder` in order.
    friend bool operator==(const VelmoSettings&, const VelmoSettings&) = default;
};

} // namespace velmo
