#pragma once

// The number tables of one region that the evidence checks read: its calling code and trunk
// prefix, phone ranges, bank account formats, postal code patterns and foreign calling codes.
// Plain values; safe from any thread. Tables ship as "sense-locale-<region>.json" resources and are
// decoded strictly: a missing required key or a value of the wrong type anywhere fails the table.

#include "Base/Expected.h"
#include "Base/JSONValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct SensePhoneEntry {
    std::string id;
    std::string label;
    // Leading digits of national numbers (trunk included); absent when the entry has none.
    std::optional<std::vector<std::string>> prefixes;
    // Tried when no listed prefix fits; its first match anywhere is the prefix.
    std::optional<std::string> prefixPattern;
    std::vector<long long> lengths;
    friend bool operator==(const SensePhoneEntry&, const SensePhoneEntry&) = default;
};

struct SenseAccountEntry {
    std::string id;
    std::string bank;
    std::vector<long long> groups;
    std::optional<std::vector<std::string>> prefixes; // absent or empty: any
    std::optional<double> factor;                     // absent counts as 1
    friend bool operator==(const SenseAccountEntry&, const SenseAccountEntry&) = default;
};

struct SensePostalEntry {
    std::string id;
    std::string label;
    std::string pattern;
    friend bool operator==(const SensePostalEntry&, const SensePostalEntry&) = default;
};

struct SenseIntlEntry {
    std::string cc; // digits, no plus sign
    std::string label;
    std::vector<long long> lengths;
    friend bool operator==(const SenseIntlEntry&, const SenseIntlEntry&) = default;
};

struct SenseLocaleData {
    std::string region;
    std::string name;
    std::string callingCode; // digits, no plus sign
    std::optional<std::string> trunk;
    std::vector<SensePhoneEntry> phone;
    std::vector<SenseAccountEntry> account;
    std::vector<SensePostalEntry> postal;
    std::vector<SenseIntlEntry> intl;
    friend bool operator==(const SenseLocaleData&, const SenseLocaleData&) = default;
};

// Why a data file of the evidence engine did not decode: the key path and what was wrong there.
struct SenseDataError {
    std::string description;
};

// Decodes one table from a parsed locale file.
Expected<SenseLocaleData, SenseDataError> decodeSenseLocale(const JSONValue& value);

// A strict reader of the data files' values, shared with the rule file. A required key must be
// present, not null and of the stated type; an optional one may also be absent or null. The first
// fault is kept and every later read gives an empty value, so a decoder reads on and asks `failed`
// once at the end.
class SenseDataReader {
public:
    std::string string(const JSONValue& object, const std::string& key);
    std::optional<std::string> optionalString(const JSONValue& object, const std::string& key);
    double number(const JSONValue& object, const std::string& key);
    std::optional<double> optionalNumber(const JSONValue& object, const std::string& key);
    std::optional<bool> optionalBool(const JSONValue& object, const std::string& key);
    std::optional<std::vector<std::string>> optionalStrings(const JSONValue& object, const std::string& key);
    // Whole numbers only: 2.5 or a text fails.
    std::vector<long long> integers(const JSONValue& object, const std::string& key);
    // The objects of an array; absent or null gives none, which fails unless `optional`.
    std::vector<const JSONValue*> objects(const JSONValue& object, const std::string& key, bool optional);
    // Fails unless the value is an object.
    bool requireObject(const JSONValue& value, const std::string& what);

    bool failed() const { return error_.has_value(); }
    const std::optional<SenseDataError>& error() const { return error_; }

private:
    const JSONValue* present(const JSONValue& object, const std::string& key, bool optional);
    void fail(std::string description);
    std::optional<SenseDataError> error_;
};

} // namespace velmo
