/*
 * Decodes a region's number table from parsed JSON, strictly. `decodeSenseLocale` leads one
 * SenseDataReader through the fields, and the typed reads go through `present`, which settles what
 * counts as missing. The reader's stored error is the shared state: once set, further reads return
 * empty values, so the decoder checks it once, after the last field.
 */
#include "Sense/Facts/SenseLocaleData.h"

#include <cmath>

namespace velmo {

// Only the first fault is kept, so the message names the place where decoding went wrong first.
void SenseDataReader::fail(std::string description) {
    if (!error_) error_ = SenseDataError{std::move(description)};
}

// A null pointer can mean an earlier fault, a permitted absence or a missing required key; only
// `failed` tells them apart. A JSON null counts as absent.
const JSONValue* SenseDataReader::present(const JSONValue& object, const std::string& key, bool optional) {
    if (failed()) return nullptr;
    const JSONValue* value = object.member(key);
    if (!value || value->isNull()) {
        if (!optional) fail("\"" + key + "\" is missing");
        return nullptr;
    }
    return value;
}

// Also false after an earlier fault, whatever the value is.
bool SenseDataReader::requireObject(const JSONValue& value, const std::string& what) {
    if (failed()) return false;
    if (value.objectPayload()) return true;
    fail(what + " is not an object");
    return false;
}

// The first call reports a missing key, which the optional read would let pass; the second checks
// the type. A key holding 5 fails as "not a text" and gives "", but an empty text in the data is
// accepted.
std::string SenseDataReader::string(const JSONValue& object, const std::string& key) {
    if (!present(object, key, false)) return {};
    return optionalString(object, key).value_or("");
}

// No value means either absent or of the wrong type; the second also sets the error.
std::optional<std::string> SenseDataReader::optionalString(const JSONValue& object, const std::string& key) {
    const JSONValue* value = present(object, key, true);
    if (!value) return std::nullopt;
    if (const std::string* text = value->stringPayload()) return *text;
    fail("\"" + key + "\" is not a text");
    return std::nullopt;
}

// The 0 given on a fault looks like a real 0, so the result counts only if `failed` is false.
double SenseDataReader::number(const JSONValue& object, const std::string& key) {
    if (!present(object, key, false)) return 0;
    return optionalNumber(object, key).value_or(0);
}

std::optional<double> SenseDataReader::optionalNumber(const JSONValue& object, const std::string& key) {
    const JSONValue* value = present(object, key, true);
    if (!value) return std::nullopt;
    if (const double* number = value->numberPayload()) return *number;
    fail("\"" + key + "\" is not a number");
    return std::nullopt;
}

std::optional<bool> SenseDataReader::optionalBool(const JSONValue& object, const std::string& key) {
    const JSONValue* value = present(object, key, true);
    if (!value) return std::nullopt;
    if (const bool* flag = value->boolPayload()) return *flag;
    fail("\"" + key + "\" is not a boolean");
    return std::nullopt;
}

// An empty array gives an empty list, which differs from an absent key. One element of the wrong
// type discards the whole list.
std::optional<std::vector<std::string>> SenseDataReader::optionalStrings(const JSONValue& object,
                                                                         const std::string& key) {
    const JSONValue* value = present(object, key, true);
    if (!value) return std::nullopt;
    const JSONValue::Array* array = value->arrayPayload();
    if (!array) {
        fail("\"" + key + "\" is not an array");
        return std::nullopt;
    }
    std::vector<std::string> texts;
    for (const JSONValue& element : *array) {
        const std::string* text = element.stringPayload();
        if (!text) {
            fail("\"" + key + "\" holds a value that is not a text");
            return std::nullopt;
        }
        texts.push_back(*text);
    }
    return texts;
}

std::vector<long long> SenseDataReader::integers(const JSONValue& object, const std::string& key) {
    const JSONValue* value = present(object, key, false);
    if (!value) return {};
    const JSONValue::Array* array = value->arrayPayload();
    if (!array) {
        fail("\"" + key + "\" is not an array");
        return {};
    }
    std::vector<long long> numbers;
    for (const JSONValue& element : *array) {
        const double* number = element.numberPayload();
        // Within ±2^53 every whole double converts exactly.
        if (!number || std::trunc(*number) != *number || std::fabs(*number) > 9007199254740992.0) {
            fail("\"" + key + "\" holds a value that is not a whole number");
            return {};
        }
        numbers.push_back(static_cast<long long>(*number));
    }
    return numbers;
}

// The pointers lead into the array inside `object` and hold only while that JSON value lives
// unchanged.
std::vector<const JSONValue*> SenseDataReader::objects(const JSONValue& object, const std::string& key,
                                                       bool optional) {
    const JSONValue* value = present(object, key, optional);
    if (!value) return {};
    const JSONValue::Array* array = value->arrayPayload();
    if (!array) {
        fail("\"" + key + "\" is not an array");
        return {};
    }
    std::vector<const JSONValue*> result;
    for (const JSONValue& element : *array) {
        if (!requireObject(element, "an element of \"" + key + "\"")) return {};
        result.push_back(&element);
    }
    return result;
}

Expected<SenseLocaleData, SenseDataError> decodeSenseLocale(const JSONValue& value) {
    SenseDataReader reader;
    SenseLocaleData table;
    // If the value is no object, no field is read and the error is returned below.
    if (reader.requireObject(value, "the table")) {
        table.region = reader.string(value, "region");
        table.name = reader.string(value, "name");
        table.callingCode = reader.string(value, "callingCode");
        table.trunk = reader.optionalString(value, "trunk");
        for (const JSONValue* entry : reader.objects(value, "phone", true)) {
            // The values fill the entry by position, so they must follow the member order of the
            // struct; swapped texts such as id and label would still compile. Braces evaluate from
            // left to right, so the first fault is the first in this order.
            table.phone.push_back({reader.string(*entry, "id"), reader.string(*entry, "label"),
                                   reader.optionalStrings(*entry, "prefixes"),
                                   reader.optionalString(*entry, "prefixPattern"),
                                   reader.integers(*entry, "lengths")});
        }
        for (const JSONValue* entry : reader.objects(value, "account", true)) {
            // An absent factor stays absent here; no default is filled in.
            table.account.push_back({reader.string(*entry, "id"), reader.string(*entry, "bank"),
                                     reader.integers(*entry, "groups"),
                                     reader.optionalStrings(*entry, "prefixes"),
                                     reader.optionalNumber(*entry, "factor")});
        }
        for (const JSONValue* entry : reader.objects(value, "postal", true)) {
            // The pattern is stored as text and not compiled, so decoding does not tell whether it
            // is a valid expression.
            table.postal.push_back({reader.string(*entry, "id"), reader.string(*entry, "label"),
                                    reader.string(*entry, "pattern")});
        }
        for (const JSONValue* entry : reader.objects(value, "intl", true)) {
            table.intl.push_back({reader.string(*entry, "cc"), reader.string(*entry, "label"),
                                  reader.integers(*entry, "lengths")});
        }
    }
    // After a fault the loops may have added entries with empty values, so the table must not be
    // returned before this check.
    if (reader.failed()) return unexpected(*reader.error());
    return table;
}

} // namespace velmo
