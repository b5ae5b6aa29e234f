#include "Settings/StoreInstallRecord.h"

namespace velmo {

namespace {

const std::string* textMember(const JSONValue::Object& object, const std::string& key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : found->second.stringPayload();
}

// The file's date form has whole seconds: a stamp with a fraction is not in it, and keeping the
// entry raw is what preserves the fraction.
std::optional<Time::SystemTime> fileDate(const std::string& text) {
    if (text.find('.') != std::string::npos) return std::nullopt;
    return Time::parseISO8601(text);
}

} // namespace

std::optional<StoreInstallRecord> StoreInstallRecord::fromJSON(const JSONValue& json) {
    const JSONValue::Object* object = json.objectPayload();
    if (!object) return std::nullopt;
    const std::string* shortcode = textMember(*object, "shortcode");
    const std::string* fileID = textMember(*object, "fileID");
    const std::string* installedAt = textMember(*object, "installedAt");
    if (!shortcode || !fileID || !installedAt) return std::nullopt;
    auto date = fileDate(*installedAt);
    if (!date) return std::nullopt;
    StoreInstallRecord record(*shortcode, *fileID, *date);
    for (const auto& [key, value] : *object) {
        if (key != "shortcode" && key != "fileID" && key != "installedAt") record.extra[key] = value;
    }
    return record;
}

JSONValue StoreInstallRecord::toJSON() const {
    JSONValue::Object object(extra.begin(), extra.end());
    object["shortcode"] = shortcode;
    object["fileID"] = fileID;
    object["installedAt"] = Time::iso8601(installedAt);
    return object;
}

} // namespace velmo
