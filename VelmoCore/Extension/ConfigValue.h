#pragma once

// One node of an extension configuration, whatever its format. Dictionaries made through
// `fromAny` hold canonical keys only (KeyNormalizer::canonical), at every depth.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmo {

class AnyValue;

class ConfigValue {
public:
    using Array = std::vector<ConfigValue>;
    using Dict = std::map<std::string, ConfigValue>;
    enum class Kind { string, integer, floating, boolean, array, dict, null };

    ConfigValue() : value_(Null{}) {}
    static ConfigValue null() { return ConfigValue(); }
    static ConfigValue string(std::string text) { return ConfigValue(Storage(std::move(text))); }
    static ConfigValue integer(std::int64_t number) { return ConfigValue(Storage(number)); }
    static ConfigValue floating(double number) { return ConfigValue(Storage(number)); }
    static ConfigValue boolean(bool flag) { return ConfigValue(Storage(flag)); }
    static ConfigValue array(Array elements) { return ConfigValue(Storage(std::move(elements))); }
    // Keys are taken as given: use `fromAny` to canonicalise.
    static ConfigValue dict(Dict entries) { return ConfigValue(Storage(std::move(entries))); }

    // From one node of a generic value tree; never fails. Texts, numbers, flags, lists and null
    // keep their kind, `other` values become the text of their description, and maps become
    // dicts under canonical keys. When several keys share a canonical form, the entry whose key
    // is already canonical wins; among the others the greatest key text wins.
    static ConfigValue fromAny(const AnyValue& node);
    // The same, taking the texts out of `node` instead of copying them.
    static ConfigValue fromAny(AnyValue&& node);

    Kind kind() const { return static_cast<Kind>(value_.index()); }

    // Payload access, nothing for another case.
    const std::string* stringPayload() const { return std::get_if<std::string>(&value_); }
    const std::int64_t* intPayload() const { return std::get_if<std::int64_t>(&value_); }
    const double* doublePayload() const { return std::get_if<double>(&value_); }
    const bool* boolPayload() const { return std::get_if<bool>(&value_); }

    // Readings: never fail, give nothing where the value does not read as asked.
    std::optional<std::string> stringValue() const;
    std::optional<std::int64_t> intValue() const;
    std::optional<bool> boolValue() const;
    std::optional<std::vector<std::string>> stringList() const;
    const Array* arrayValue() const { return std::get_if<Array>(&value_); }
    const Dict* dictValue() const { return std::get_if<Dict>(&value_); }
    bool isNullish() const;

    // The entry of a dict under exactly this (canonical) key; nothing otherwise.
    const ConfigValue* operator[](const std::string& key) const;

    // A plain text, or a dictionary from language code to text, for preferred languages.
    std::optional<std::string> localized(const std::vector<std::string>& languages) const;
    bool hasLocalizedEntry(const std::vector<std::string>& languages) const;

    friend bool operator==(const ConfigValue& a, const ConfigValue& b);

private:
    struct Null {};
    using Storage = std::variant<std::string, std::int64_t, double, bool, Array, Dict, Null>;
    explicit ConfigValue(Storage value) : value_(std::move(value)) {}
    Storage value_;
};

} // namespace velmo
