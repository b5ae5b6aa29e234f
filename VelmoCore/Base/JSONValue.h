#pragma once

// A JSON value whose meaning the reader does not know: kept and written back unchanged.
// Every number is one double; a number that is a whole number within the 64-bit range also keeps
// that integer exactly, where a double would round it (2^53 + 1 has no double of its own). Objects
// keep no member order.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmo {

class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue>;
    enum class Kind { boolean, number, string, array, object, null };

    JSONValue() : value_(Null{}) {}
    static JSONValue null() { return JSONValue(); }
    // An array of the texts, in their order.
    static JSONValue strings(const std::vector<std::string>& texts);
    JSONValue(bool flag) : value_(flag) {}
    // A double is only a double, even when it is integral; the integer constructors keep their
    // value exactly.
    JSONValue(double number) : value_(Number{number, std::nullopt}) {}
    JSONValue(int number) : value_(Number{static_cast<double>(number), number}) {}
    JSONValue(long number) : value_(Number{static_cast<double>(number), number}) {}
    JSONValue(long long number) : value_(Number{static_cast<double>(number), number}) {}
    JSONValue(std::string text) : value_(std::move(text)) {}
    JSONValue(const char* text) : value_(std::string(text)) {}
    JSONValue(Array array) : value_(std::move(array)) {}
    JSONValue(Object object) : value_(std::move(object)) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The payload when the value is of exactly that kind, else null; nothing converts (a number
    // has no text payload).
    const bool* boolPayload() const { return std::get_if<bool>(&value_); }
    const double* numberPayload() const {
        const auto* number = std::get_if<Number>(&value_);
        return number ? &number->value : nullptr;
    }
    // The exact integer of a number read as a whole number within the 64-bit range (written as
    // one, or with a fraction or exponent whose decimal value is whole: "2.0", "1e3") or made by an
    // integer constructor; null otherwise, so a count or size that a double would have rounded is
    // never taken for another one.
    const std::int64_t* integerPayload() const {
        const auto* number = std::get_if<Number>(&value_);
        return number && number->integer ? &*number->integer : nullptr;
    }
    const std::string* stringPayload() const { return std::get_if<std::string>(&value_); }
    const Array* arrayPayload() const { return std::get_if<Array>(&value_); }
    const Object* objectPayload() const { return std::get_if<Object>(&value_); }
    Array* arrayPayload() { return std::get_if<Array>(&value_); }
    Object* objectPayload() { return std::get_if<Object>(&value_); }
    // The member of an object, or nothing.
    const JSONValue* member(const std::string& name) const;

    // Same kind and equal payload; texts compare by canonical equivalence, numbers numerically
    // (by their exact integers when both have one; not-a-number equals nothing), objects
    // regardless of member order.
    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    struct Null {};
    struct Number {
        double value;
        std::optional<std::int64_t> integer;
    };
    std::variant<bool, Number, std::string, Array, Object, Null> value_;
};

} // namespace velmo
