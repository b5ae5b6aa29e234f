#pragma once

// The store origin of an installed extension, as the settings keep it under "storeInstalls".
// Members of its JSON object that this version does not know are kept in `extra`. Plain value;
// safe from any thread.

#include "Base/JSONValue.h"
#include "Base/Time.h"

#include <map>
#include <optional>
#include <string>

namespace velmo {

struct StoreInstallRecord {
    StoreInstallRecord(std::string shortcode, std::string fileID, Time::SystemTime installedAt)
        : shortcode(std::move(shortcode)), fileID(std::move(fileID)), installedAt(installedAt) {}

    std::string shortcode;        // the store catalogue's short code of the extension
    std::string fileID;           // the catalogue file that was installed
    Time::SystemTime installedAt; // written in whole seconds
    std::map<std::string, JSONValue> extra;

    // Nothing unless `json` is an object whose "shortcode" and "fileID" are texts and whose
    // "installedAt" is a date in the settings file's form (ISO 8601, whole seconds, with a zone).
    static std::optional<StoreInstallRecord> fromJSON(const JSONValue& json);
    // `extra`, then the three members.
    JSONValue toJSON() const;

    friend bool operator==(const StoreInstallRecord&, const StoreInstallRecord&) = default;
};

} // namespace velmo
