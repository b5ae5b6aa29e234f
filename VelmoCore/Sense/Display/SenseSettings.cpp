/*
 * Reads the sense settings from JSON and writes them back. Reading starts from a default object
 * and overwrites a field only when its member has the right form, so one bad entry costs no other
 * field. Writing uses the same member names and the same raw words, so a new field needs a
 * matching line in both directions.
 */
#include "Sense/Display/SenseSettings.h"

#include "Base/RawNames.h"

namespace velmo {

namespace {

// Serves both directions, so these words are the stored form: changing one makes a value saved
// earlier read back as unknown.
constexpr RawNameTable<SenseConsent, 3> consentNames = {{
    {SenseConsent::unknown, "unknown"},
    {SenseConsent::granted, "granted"},
    {SenseConsent::denied, "denied"},
}};

void readFlag(const JSONValue::Object& object, const std::string& key, bool& field) {
    auto found = object.find(key);
    if (found == object.end()) return;
    if (const bool* flag = found->second.boolPayload()) field = *flag;
}

// Null stands for both an absent member and one that is not text, so callers need a single test to
// keep the default.
const std::string* textMember(const JSONValue::Object& object, const std::string& key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : found->second.stringPayload();
}

} // namespace

std::string_view rawValue(SenseConsent consent) {
    return RawNames::nameOf(consentNames, consent);
}

std::optional<SenseConsent> senseConsentFromRaw(std::string_view raw) {
    return RawNames::valueOf(consentNames, raw);
}

std::optional<SenseSettings> SenseSettings::fromJSON(const JSONValue& json) {
    const JSONValue::Object* object = json.objectPayload();
    if (!object) return std::nullopt;
    SenseSettings settings;
    readFlag(*object, "enabled", settings.enabled);
    readFlag(*object, "answerOnly", settings.answerOnly);
    readFlag(*object, "showDot", settings.showDot);
    if (auto apps = object->find("alwaysBarApps"); apps != object->end()) {
        if (const JSONValue::Array* array = apps->second.arrayPayload()) {
            // Collected aside and moved in only when every element is text: a list of one name and
            // one number leaves the field at its default, not half filled. Repeated names merge in
            // the set.
            std::set<std::string> read;
            bool allTexts = true;
            for (const JSONValue& element : *array) {
                const std::string* text = element.stringPayload();
                if (!text) {
                    allTexts = false;
                    break;
                }
                read.insert(*text);
            }
            if (allTexts) settings.alwaysBarApps = std::move(read);
        }
    }
    if (const std::string* text = textMember(*object, "consent")) {
        // An unrecognised word, such as "Granted" with a capital, becomes unknown and so never
        // counts as consent given.
        settings.consent = senseConsentFromRaw(*text).value_or(SenseConsent::unknown);
    }
    readFlag(*object, "learn", settings.learn);
    readFlag(*object, "basicBar", settings.basicBar);
    readFlag(*object, "basicBarDoubleClick", settings.basicBarDoubleClick);
    readFlag(*object, "intentCircles", settings.intentCircles);
    if (const std::string* text = textMember(*object, "circleLayout")) {
        settings.circleLayout = intentCircleLayoutFromRaw(*text).value_or(IntentCircleLayout::orbit);
    }
    return settings;
}

JSONValue SenseSettings::toJSON() const {
    // The set iterates in sorted order, so equal settings give the same array.
    JSONValue::Array apps(alwaysBarApps.begin(), alwaysBarApps.end());
    return JSONValue::Object{
        {"enabled", enabled},
        {"answerOnly", answerOnly},
        {"showDot", showDot},
        {"alwaysBarApps", std::move(apps)},
        {"consent", std::string(rawValue(consent))},
        {"learn", learn},
        {"basicBar", basicBar},
        {"basicBarDoubleClick", basicBarDoubleClick},
        {"intentCircles", intentCircles},
        {"circleLayout", std::string(rawValue(circleLayout))},
    };
}

} // namespace velmo
