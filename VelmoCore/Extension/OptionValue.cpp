#include "Extension/OptionValue.h"

#include "Base/Numbers.h"
#include "Base/Text.h"

#include <cmath>

namespace velmo {

namespace {

std::string numberText(double number) {
    if (std::isfinite(number) && std::trunc(number) == number) {
        if (auto integer = Numbers::truncatedInt64(number)) return Numbers::decimalText(*integer);
    }
    return Numbers::shortestText(number);
}

const char* kindName(JSONValue::Kind kind) {
    switch (kind) {
    case JSONValue::Kind::null:
        return "null";
    case JSONValue::Kind::array:
        return "an array";
    case JSONValue::Kind::object:
        return "an object";
    default:
        return "another value";
    }
}

} // namespace

std::string OptionValue::scriptString() const {
    if (const bool* flag = boolPayload()) return *flag ? "1" : "0";
    return *stringPayload();
}

Expected<OptionValue, OptionValue::DecodeError> OptionValue::fromJSON(const JSONValue& json) {
    if (const bool* flag = json.boolPayload()) return OptionValue::boolean(*flag);
    if (const std::string* text = json.stringPayload()) return OptionValue::string(*text);
    if (const double* number = json.numberPayload()) return OptionValue::string(numberText(*number));
    return unexpected(DecodeError{std::string("Expected a number but found ") + kindName(json.kind()) + "."});
}

JSONValue OptionValue::toJSON() const {
    if (const bool* flag = boolPayload()) return JSONValue(*flag);
    return JSONValue(*stringPayload());
}

bool operator==(const OptionValue& a, const OptionValue& b) {
    if (a.isBool() != b.isBool()) return false;
    if (a.isBool()) return *a.boolPayload() == *b.boolPayload();
    return Text::canonicallyEqual(*a.stringPayload(), *b.stringPayload());
}

} // namespace velmo
