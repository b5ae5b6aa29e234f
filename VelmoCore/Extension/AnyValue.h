#pragma once

// A generic value tree as the JSON, property-list and YAML readers and the JavaScript bridge
// deliver it, before `ConfigValue::fromAny` gives it the shape of a configuration. Flags are
// their own kind (never numbers), map keys may be any value (printed when they are not text), map
// entries keep the order the reader gave them, and values that are none of the plain kinds (a
// date, binary data, a set) are kept as `other` with a printed description.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmo {

class AnyValue {
public:
    struct Entry;
    using List = std::vector<AnyValue>;
    using Map = std::vector<Entry>;
    enum class Kind { text, integer, floating, flag, list, map, null, other };

    AnyValue();
    static AnyValue null();
    static AnyValue text(std::string text);
    static AnyValue integer(std::int64_t number);
    static AnyValue floating(double number);
    static AnyValue flag(bool flag);
    static AnyValue list(List elements);
    static AnyValue map(Map entries);
    static AnyValue other(std::string description);

    Kind kind() const { return static_cast<Kind>(value_.index()); }

    const std::string* textPayload() const { return std::get_if<0>(&value_); }
    std::string* textPayload() { return std::get_if<0>(&value_); }
    const std::int64_t* integerPayload() const { return std::get_if<1>(&value_); }
    const double* floatingPayload() const { return std::get_if<2>(&value_); }
    const bool* flagPayload() const { return std::get_if<3>(&value_); }
    const List* listPayload() const { return std::get_if<4>(&value_); }
    List* listPayload() { return std::get_if<4>(&value_); }
    const Map* mapPayload() const { return std::get_if<5>(&value_); }
    Map* mapPayload() { return std::get_if<5>(&value_); }
    // The printed description of an `other` value.
    const std::string* otherPayload() const;

    // The printed form: a text as it is, numbers in C-locale digits, flags as true/false, null
    // as "null", an `other` value as its description, and containers as [a, b] and {key: value}
    // with the texts inside them in double quotes (not escaped).
    std::string description() const;

private:
    struct Null {};
    struct Other {
        std::string description;
    };
    using Storage = std::variant<std::string, std::int64_t, double, bool, List, Map, Null, Other>;
    // Builds the payload in place (a moved variant temporary trips GCC's uninitialised-use check).
    template <std::size_t Index, typename Payload>
    AnyValue(std::in_place_index_t<Index> index, Payload&& payload)
        : value_(index, std::forward<Payload>(payload)) {}
    void print(std::string& out, bool nested) const;
    Storage value_;
};

struct AnyValue::Entry {
    AnyValue key;
    AnyValue value;
};

// Defined here, where Entry is complete: the storage's special members need it.
inline AnyValue::AnyValue() : value_(Null{}) {}
inline AnyValue AnyValue::null() {
    return AnyValue();
}
inline AnyValue AnyValue::text(std::string text) {
    return AnyValue(std::in_place_index<0>, std::move(text));
}
inline AnyValue AnyValue::integer(std::int64_t number) {
    return AnyValue(std::in_place_index<1>, number);
}
inline AnyValue AnyValue::floating(double number) {
    return AnyValue(std::in_place_index<2>, number);
}
inline AnyValue AnyValue::flag(bool flag) {
    return AnyValue(std::in_place_index<3>, flag);
}
inline AnyValue AnyValue::list(List elements) {
    return AnyValue(std::in_place_index<4>, std::move(elements));
}
inline AnyValue AnyValue::map(Map entries) {
    return AnyValue(std::in_place_index<5>, std::move(entries));
}
inline AnyValue AnyValue::other(std::string description) {
    return AnyValue(std::in_place_index<7>, Other{std::move(description)});
}
inline const std::string* AnyValue::otherPayload() const {
    const Other* other = std::get_if<7>(&value_);
    return other ? &other->description : nullptr;
}

} // namespace velmo
