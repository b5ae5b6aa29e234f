/*
 * Parses the whole text into a JSON tree and walks it downwards, from the top array to
 * collections, to their maps of icons, to the single members of an icon. Each level checks the
 * type of what it reads and hands a failure up, so one wrong value anywhere rejects the whole
 * document. Members that are not looked up are ignored. The overloads of the optional reader are
 * chosen by the type of the field to fill, which thereby decides which JSON type is accepted.
 */
#pragma once

// Iconify collection files decoded the obvious way: the whole JSON document read into a tree first,
// then each member looked up in it. The product reads the files from the parser's events instead
// (a tree of a shipped file costs several times its icons); the two must agree on every input.

#include "Base/JSON.h"
#include "Base/Numbers.h"
#include "Extension/IconifyLocal.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::IconifyCollectionsReference {

using IconifyLocal::Collection;
using IconifyLocal::Collections;

// Reads an optional member into `field`; false when it holds a value of another type. Null
// counts as absent.
inline bool readOptional(const JSONValue::Object& object, const char* key, std::optional<double>& field) {
    // An absent or null member returns true without touching the field, so the caller's initial
    // value stays.
    auto found = object.find(key);
    if (found == object.end() || found->second.isNull()) return true;
    const double* number = found->second.numberPayload();
    if (!number) return false;
    field = *number;
    return true;
}
inline bool readOptional(const JSONValue::Object& object, const char* key,
                         std::optional<std::string>& field) {
    auto found = object.find(key);
    if (found == object.end() || found->second.isNull()) return true;
    const std::string* text = found->second.stringPayload();
    if (!text) return false;
    field = *text;
    return true;
}
inline bool readOptional(const JSONValue::Object& object, const char* key, std::optional<bool>& field) {
    auto found = object.find(key);
    if (found == object.end() || found->second.isNull()) return true;
    const bool* flag = found->second.boolPayload();
    if (!flag) return false;
    field = *flag;
    return true;
}
// An integer: a number without a fraction that fits in 64 bits.
inline bool readOptional(const JSONValue::Object& object, const char* key,
                         std::optional<std::int64_t>& field) {
    std::optional<double> number;
    // The local optional selects the overload for doubles, which does the type check and the null
    // handling; an empty result after success therefore means the member was absent.
    if (!readOptional(object, key, number)) return false;
    if (!number) return true;
    // 90.0 passes, 90.5 is refused rather than rounded.
    if (std::trunc(*number) != *number) return false;
    field = Numbers::truncatedInt64(*number);
    // A whole number outside the 64-bit range leaves the field empty, and that counts as a
    // failure, not as absence.
    return field.has_value();
}

// No member is required, not even the body: an empty object gives an icon with nothing filled in.
// The first member of a wrong type stops the reading, and the partly filled icon is dropped.
inline std::optional<Collection::Icon> readIcon(const JSONValue& value) {
    const JSONValue::Object* object = value.objectPayload();
    if (!object) return std::nullopt;
    Collection::Icon icon;
    if (!readOptional(*object, "body", icon.body) || !readOptional(*object, "parent", icon.parent) ||
        !readOptional(*object, "width", icon.width) || !readOptional(*object, "height", icon.height) ||
        !readOptional(*object, "left", icon.left) || !readOptional(*object, "top", icon.top) ||
        !readOptional(*object, "hFlip", icon.hFlip) || !readOptional(*object, "vFlip", icon.vFlip) ||
        !readOptional(*object, "rotate", icon.rotate))
        return std::nullopt;
    return icon;
}

// Serves both the icons and the aliases of a collection, which share one shape. An empty object
// gives an empty map; one bad entry rejects the whole map.
inline std::optional<std::map<std::string, Collection::Icon>> readIcons(const JSONValue& value) {
    const JSONValue::Object* object = value.objectPayload();
    if (!object) return std::nullopt;
    std::map<std::string, Collection::Icon> icons;
    for (const auto& [name, element] : *object) {
        auto icon = readIcon(element);
        if (!icon) return std::nullopt;
        icons.emplace(name, std::move(*icon));
    }
    return icons;
}

// Requires a text prefix and an object of icons; the aliases and the default measures may be
// missing.
inline std::optional<Collection> readCollection(const JSONValue& value) {
    const JSONValue::Object* object = value.objectPayload();
    if (!object) return std::nullopt;
    Collection collection;
    const JSONValue* prefix = value.member("prefix");
    const JSONValue* icons = value.member("icons");
    // Only the presence of the icons is checked here; their type is checked when the map is read.
    if (!prefix || !prefix->stringPayload() || !icons) return std::nullopt;
    collection.prefix = *prefix->stringPayload();
    auto iconMap = readIcons(*icons);
    if (!iconMap) return std::nullopt;
    collection.icons = std::move(*iconMap);
    // Absent or null aliases leave the field unset, while an empty object sets it to an empty map,
    // so the two cases stay distinct in the result.
    if (const JSONValue* aliases = value.member("aliases"); aliases && !aliases->isNull()) {
        collection.aliases = readIcons(*aliases);
        if (!collection.aliases) return std::nullopt;
    }
    if (!readOptional(*object, "width", collection.width) ||
        !readOptional(*object, "height", collection.height) ||
        !readOptional(*object, "left", collection.left) || !readOptional(*object, "top", collection.top))
        return std::nullopt;
    return collection;
}

// The top level must be an array. An empty array is a valid document and gives no collections,
// which differs from the empty optional of a failure.
inline std::optional<Collections> decode(std::string_view json) {
    auto document = JSON::read(json);
    if (!document) return std::nullopt;
    const JSONValue::Array* array = document->arrayPayload();
    if (!array) return std::nullopt;
    Collections collections;
    for (const JSONValue& element : *array) {
        auto collection = readCollection(element);
        if (!collection) return std::nullopt;
        // The key is a copy because the collection is moved into the map in the same call and must
        // keep its own prefix.
        std::string prefix = collection->prefix;
        // When a prefix repeats, the later collection replaces the earlier one and their icons are
        // not merged: one with icon "a", then one with icon "b" under the same prefix, leaves only
        // "b".
        collections.insert_or_assign(std::move(prefix), std::move(*collection));
    }
    return collections;
}

} // namespace velmo::IconifyCollectionsReference
