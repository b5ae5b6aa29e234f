#include "Extension/JSInvocation.h"

#include "Base/Text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmo {

namespace {

// Reads the members of one object, remembering the first key that was missing or of the wrong
// type so that decoding can stop with one message.
class Reader {
public:
    explicit Reader(const JSONValue::Object& object) : object_(object) {}

    const std::optional<std::string>& error() const { return error_; }

    void read(const char* key, std::string& into) {
        if (const JSONValue* value = find(key, "a string")) {
            if (const std::string* text = value->stringPayload())
                into = *text;
            else
                refuse(key, "a string");
        }
    }

    void read(const char* key, bool& into) {
        if (const JSONValue* value = find(key, "a boolean")) {
            if (const bool* flag = value->boolPayload())
                into = *flag;
            else
                refuse(key, "a boolean");
        }
    }

    void read(const char* key, std::uint64_t& into) {
        if (const JSONValue* value = find(key, "an unsigned integer")) {
            const double* number = value->numberPayload();
            // 2^64 is the first double past the range; every smaller integral one converts exactly.
            if (number && *number >= 0 && *number < 18446744073709551616.0 && std::trunc(*number) == *number)
                into = static_cast<std::uint64_t>(*number);
            else
                refuse(key, "an unsigned integer");
        }
    }

    void read(const char* key, std::vector<std::string>& into) {
        if (const JSONValue* value = find(key, "an array of strings")) readArray(key, *value, into);
    }

    void read(const char* key, std::optional<std::vector<std::string>>& into) {
        // Null stands for absent, as in the encoders scripts may have met.
        const auto member = object_.find(key);
        if (member == object_.end() || member->second.isNull()) return;
        into.emplace();
        readArray(key, member->second, *into);
    }

    void read(const char* key, std::map<std::string, OptionValue>& into) {
        const JSONValue* value = find(key, "an object");
        if (!value) return;
        const JSONValue::Object* members = value->objectPayload();
        if (!members) return refuse(key, "an object");
        for (const auto& [identifier, stored] : *members) {
            Expected<OptionValue, OptionValue::DecodeError> option = OptionValue::fromJSON(stored);
            if (!option) {
                error_ = "The option \"" + identifier +
                         "\" in \"options\" is refused: " + option.error().description;
                return;
            }
            into.insert_or_assign(identifier, std::move(option).value());
        }
    }

private:
    const JSONValue* find(const char* key, const char* expected) {
        if (error_) return nullptr;
        const auto member = object_.find(key);
        if (member != object_.end()) return &member->second;
        error_ = std::string("The key \"") + key + "\" is missing (expected " + expected + ").";
        return nullptr;
    }

    void refuse(const char* key, const char* expected) {
        if (!error_) error_ = std::string("The key \"") + key + "\" does not hold " + expected + ".";
    }

    void readArray(const char* key, const JSONValue& value, std::vector<std::string>& into) {
        if (error_) return;
        const JSONValue::Array* array = value.arrayPayload();
        if (!array) return refuse(key, "an array of strings");
        into.reserve(array->size());
        for (const JSONValue& element : *array) {
            const std::string* text = element.stringPayload();
            if (!text) return refuse(key, "an array of strings");
            into.push_back(*text);
        }
    }

    const JSONValue::Object& object_;
    std::optional<std::string> error_;
};

} // namespace

JSONValue JSInvocation::toJSON() const {
    JSONValue::Object object;
    object.emplace("text", text);
    object.emplace("matchedText", matchedText);
    if (regexResult) object.emplace("regexResult", JSONValue::strings(*regexResult));
    object.emplace("html", html);
    object.emplace("markdown", markdown);
    object.emplace("urls", JSONValue::strings(urls));
    object.emplace("emails", JSONValue::strings(emails));
    object.emplace("paths", JSONValue::strings(paths));
    object.emplace("nonHttpUrls", JSONValue::strings(nonHttpUrls));
    object.emplace("isUrl", isUrl);
    object.emplace("appName", appName);
    object.emplace("appIdentifier", appIdentifier);
    object.emplace("browserUrl", browserUrl);
    object.emplace("browserTitle", browserTitle);
    object.emplace("canPaste", canPaste);
    object.emplace("canCopy", canCopy);
    object.emplace("canCut", canCut);
    object.emplace("hasFormatting", hasFormatting);
    object.emplace("modifierFlags", static_cast<double>(modifierFlags));
    JSONValue::Object optionValues;
    for (const auto& [identifier, value] : options)
        optionValues.emplace(identifier, value.toJSON());
    object.emplace("options", std::move(optionValues));
    return JSONValue(std::move(object));
}

Expected<JSInvocation, JSInvocation::DecodeError> JSInvocation::fromJSON(const JSONValue& json) {
    const JSONValue::Object* object = json.objectPayload();
    if (!object) return unexpected(DecodeError{"The invocation input is not a JSON object."});
    Reader reader(*object);
    JSInvocation invocation;
    reader.read("text", invocation.text);
    reader.read("matchedText", invocation.matchedText);
    reader.read("regexResult", invocation.regexResult);
    reader.read("html", invocation.html);
    reader.read("markdown", invocation.markdown);
    reader.read("urls", invocation.urls);
    reader.read("emails", invocation.emails);
    reader.read("paths", invocation.paths);
    reader.read("nonHttpUrls", invocation.nonHttpUrls);
    reader.read("isUrl", invocation.isUrl);
    reader.read("appName", invocation.appName);
    reader.read("appIdentifier", invocation.appIdentifier);
    reader.read("browserUrl", invocation.browserUrl);
    reader.read("browserTitle", invocation.browserTitle);
    reader.read("canPaste", invocation.canPaste);
    reader.read("canCopy", invocation.canCopy);
    reader.read("canCut", invocation.canCut);
    reader.read("hasFormatting", invocation.hasFormatting);
    reader.read("modifierFlags", invocation.modifierFlags);
    reader.read("options", invocation.options);
    if (reader.error()) return unexpected(DecodeError{*reader.error()});
    return invocation;
}

} // namespace velmo
