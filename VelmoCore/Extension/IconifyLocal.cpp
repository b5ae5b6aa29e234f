#include "Extension/IconifyLocal.h"

#include "Base/Files.h"
#include "Base/IconSpec.h"
#include "Base/JSON.h"
#include "Base/LZFSE.h"
#include "Base/Numbers.h"
#include "Base/Resources.h"

#include <cmath>

namespace velmo {

namespace IconifyLocal {

namespace {

// Far above the largest shipped collection (a few megabytes of JSON); a damaged file cannot make
// the reader allocate more.
constexpr std::size_t maxExpandedSize = std::size_t{64} << 20;

// Reads an optional member into `field`; false when it holds a value of another type. Null
// counts as absent.
bool readOptional(const JSONValue::Object& object, const char* key, std::optional<double>& field) {
    auto found = object.find(key);
    if (found == object.end() || found->second.isNull()) return true;
    const double* number = found->second.numberPayload();
    if (!number) return false;
    field = *number;
    return true;
}
bool readOptional(const JSONValue::Object& object, const char* key, std::optional<std::string>& field) {
    auto found = object.find(key);
    if (found == object.end() || found->second.isNull()) return true;
    const std::string* text = found->second.stringPayload();
    if (!text) return false;
    field = *text;
    return true;
}
bool readOptional(const JSONValue::Object& object, const char* key, std::optional<bool>& field) {
    auto found = object.find(key);
    if (found == object.end() || found->second.isNull()) return true;
    const bool* flag = found->second.boolPayload();
    if (!flag) return false;
    field = *flag;
    return true;
}
// An integer: a number without a fraction that fits in 64 bits.
bool readOptional(const JSONValue::Object& object, const char* key, std::optional<std::int64_t>& field) {
    std::optional<double> number;
    if (!readOptional(object, key, number)) return false;
    if (!number) return true;
    if (std::trunc(*number) != *number) return false;
    field = Numbers::truncatedInt64(*number);
    return field.has_value();
}

std::optional<Collection::Icon> readIcon(const JSONValue& value) {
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

std::optional<std::map<std::string, Collection::Icon>> readIcons(const JSONValue& value) {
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

std::optional<Collection> readCollection(const JSONValue& value) {
    const JSONValue::Object* object = value.objectPayload();
    if (!object) return std::nullopt;
    Collection collection;
    const JSONValue* prefix = value.member("prefix");
    const JSONValue* icons = value.member("icons");
    if (!prefix || !prefix->stringPayload() || !icons) return std::nullopt;
    collection.prefix = *prefix->stringPayload();
    auto iconMap = readIcons(*icons);
    if (!iconMap) return std::nullopt;
    collection.icons = std::move(*iconMap);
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

// Whole numbers without a point ("24", "0" for both zeros), others in their shortest form ("0.5").
std::string number(double value) {
    if (auto integral = Numbers::integralText(value, 9.2e18)) return *integral;
    return Numbers::shortestText(value);
}

} // namespace

std::optional<Collections> decodeCollections(std::string_view json) {
    auto document = JSON::read(json);
    if (!document) return std::nullopt;
    const JSONValue::Array* array = document->arrayPayload();
    if (!array) return std::nullopt;
    Collections collections;
    for (const JSONValue& element : *array) {
        auto collection = readCollection(element);
        if (!collection) return std::nullopt;
        std::string prefix = collection->prefix;
        collections.insert_or_assign(std::move(prefix), std::move(*collection));
    }
    return collections;
}

std::optional<std::string> render(const Collection& collection, std::string_view name) {
    const std::string key(name);
    Collection::Icon icon;
    if (auto found = collection.icons.find(key); found != collection.icons.end()) {
        icon = found->second;
    } else {
        // One step of aliasing, and only to an icon drawn as it is: an alias that flips or turns
        // its parent (whatever the value) is not drawn here.
        if (!collection.aliases) return std::nullopt;
        auto alias = collection.aliases->find(key);
        if (alias == collection.aliases->end() || !alias->second.parent) return std::nullopt;
        const Collection::Icon& a = alias->second;
        auto parent = collection.icons.find(*a.parent);
        if (parent == collection.icons.end()) return std::nullopt;
        if (a.hFlip || a.vFlip || a.rotate) return std::nullopt;
        icon = parent->second;
        if (a.width) icon.width = a.width;
        if (a.height) icon.height = a.height;
        if (a.left) icon.left = a.left;
        if (a.top) icon.top = a.top;
    }
    if (!icon.body || icon.hFlip.value_or(false) || icon.vFlip.value_or(false) ||
        icon.rotate.value_or(0) != 0)
        return std::nullopt;
    const double width = icon.width.value_or(collection.width.value_or(16));
    const double height = icon.height.value_or(collection.height.value_or(16));
    const double left = icon.left.value_or(collection.left.value_or(0));
    const double top = icon.top.value_or(collection.top.value_or(0));
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
           number(height) + "\" viewBox=\"" + number(left) + " " + number(top) + " " + number(width) + " " +
           number(height) + "\">" + *icon.body + "</svg>";
}

Store::Store(std::optional<std::filesystem::path> directory) : directory_(std::move(directory)) {}

std::shared_ptr<const Collections> Store::load(const std::string& key) {
    MutexLock hold(lock_);
    if (auto found = loaded_.find(key); found != loaded_.end()) return found->second;
    // Read while holding the lock, so a second caller waits for this reading instead of
    // repeating it; any failure leaves the file empty for the rest of the process.
    auto collections = std::make_shared<Collections>();
    if (directory_) {
        if (auto bytes = Files::readAll(*directory_ / ("iconify-" + key + ".json.lzfse"))) {
            if (auto json = LZFSE::decode(*bytes, maxExpandedSize)) {
                if (auto decoded = decodeCollections(*json)) *collections = std::move(*decoded);
            }
        }
    }
    loaded_.emplace(key, collections);
    return collections;
}

std::optional<std::string> Store::svg(std::string_view set, std::string_view name) {
    if (!IconSpec::iconifyURL(set, name)) return std::nullopt;
    const std::string key(set);
    for (const std::string& file : {key, std::string("store")}) {
        const auto collections = load(file);
        if (auto found = collections->find(key); found != collections->end()) {
            if (auto svg = render(found->second, name)) return svg;
        }
    }
    return std::nullopt;
}

std::optional<std::string> svg(std::string_view set, std::string_view name) {
    static Store shared(Resources::coreBundle());
    return shared.svg(set, name);
}

} // namespace IconifyLocal

} // namespace velmo
