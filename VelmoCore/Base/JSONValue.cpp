/*
 * Builds string arrays, looks up object members and compares values; the comparison recurses
 * through arrays and objects, and different kinds are never equal.
 */
#include "Base/JSONValue.h"

#include "Base/Text.h"

namespace velmo {

JSONValue JSONValue::strings(const std::vector<std::string>& texts) {
    Array array;
    array.reserve(texts.size());
    for (const std::string& text : texts)
        array.emplace_back(text);
    return JSONValue(std::move(array));
}

const JSONValue* JSONValue::member(const std::string& name) const {
    const Object* object = objectPayload();
    // Null for a value that is no object as well as for a missing name; a member that is JSON null
    // still gives a pointer. The pointer refers into this value.
    if (!object) return nullptr;
    auto found = object->find(name);
    return found == object->end() ? nullptr : &found->second;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case JSONValue::Kind::boolean:
        return *a.boolPayload() == *b.boolPayload();
    case JSONValue::Kind::number:
        // 2^53 and 2^53 + 1 share a double, so only their integers tell them apart. With an
        // integer on one side only, the doubles decide: 2 equals 2.0.
        if (a.integerPayload() && b.integerPayload()) return *a.integerPayload() == *b.integerPayload();
        return *a.numberPayload() == *b.numberPayload(); // NaN compares unequal, itself included
    case JSONValue::Kind::string:
        return Text::canonicallyEqual(*a.stringPayload(), *b.stringPayload());
    case JSONValue::Kind::array:
        return *a.arrayPayload() == *b.arrayPayload();
    case JSONValue::Kind::object: {
        // std::map keeps both in the same name order, so equal member sets pair up in step.
        const auto& left = *a.objectPayload();
        const auto& right = *b.objectPayload();
        if (left.size() != right.size()) return false;
        for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
            // Names must match byte for byte, unlike string values.
            if (l->first != r->first || !(l->second == r->second)) return false;
        }
        return true;
    }
    case JSONValue::Kind::null:
        return true;
    }
    return false;
}

} // namespace velmo
