#pragma once

// The stored value of one extension option: a text or a flag. In the settings file it is a bare
// JSON string or boolean.

#include "Base/Expected.h"
#include "Base/JSONValue.h"

#include <string>
#include <variant>

namespace velmo {

class OptionValue {
public:
    struct DecodeError {
        std::string description;
    };

    static OptionValue string(std::string text) { return OptionValue(Storage(std::move(text))); }
    static OptionValue boolean(bool flag) { return OptionValue(Storage(flag)); }

    bool isString() const { return std::holds_alternative<std::string>(value_); }
    bool isBool() const { return std::holds_alternative<bool>(value_); }
    // The payload of that case, nothing for the other one.
    const std::string* stringPayload() const { return std::get_if<std::string>(&value_); }
    const bool* boolPayload() const { return std::get_if<bool>(&value_); }

    // The text handed to scripts: the text itself, "1" for true and "0" for false.
    std::string scriptString() const;

    // A boolean gives a flag, a string a text, and a number a text as well (an integral number in
    // the signed 64-bit range as its integer digits, any other as its shortest decimal text).
    // Null, arrays and objects are refused.
    static Expected<OptionValue, DecodeError> fromJSON(const JSONValue& json);
    // A JSON boolean or string; a value read from a number therefore goes back as a string.
    JSONValue toJSON() const;

    // Same case and same value; texts compare by canonical equivalence.
    friend bool operator==(const OptionValue& a, const OptionValue& b);

private:
    using Storage = std::variant<std::string, bool>;
    explicit OptionValue(Storage value) : value_(std::move(value)) {}
    Storage value_;
};

} // namespace velmo
