#pragma once

// A JSON value whose meaning the reader does not know: kept and written back unchanged.
// Every number is one double; objects keep no member order.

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
    JSONValue(bool flag) : value_(flag) {}
    JSONValue(double number) : value_(number) {}
    JSONValue(int number) : value_(static_cast<double>(number)) {}
    JSONValue(long number) : value_(static_cast<double>(number)) {}
    JSONValue(long long number) : value_(static_cast<double>(number)) {}
    JSONValue(std::string text) : value_(std::move(text)) {}
    JSONValue(const char* text) : value_(std::string(text)) {}
    JSONValue(Array array) : value_(std::move(array)) {}
    JSONValue(Object object) : value_(std::move(object)) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The payload when the value is of exactly that kind, else null; nothing converts (a number
    // has no text payload).
    const bool* boolPayload() const { return std::get_if<bool>(&value_); }
    const double* numberPayload() const { return std::get_if<double>(&value_); }
    const std::string* stringPayload() const { return std::get_if<std::string>(&value_); }
    const Array* arrayPayload() const { return std::get_if<Array>(&value_); }
    const Object* objectPayload() const { return std::get_if<Object>(&value_); }
    Array* arrayPayload() { return std::get_if<Array>(&value_); }
    Object* objectPayload() { return std::get_if<Object>(&value_); }
    // The member of an object, or nothing.
    const JSONValue* member(const std::string& name) const;

    // Same kind and equal payload; texts compare by canonical equivalence, numbers numerically
    // (not-a-number equals nothing), objects regardless of member order.
    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    struct Null {};
    std::variant<bool, double, std::string, Array, Object, Null> value_;
};

} // namespace velmo
