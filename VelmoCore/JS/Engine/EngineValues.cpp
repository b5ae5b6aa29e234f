/*
 * Converts strings, script values and native callbacks between JavaScriptCore and the host's own
 * types. OwnedString ties an engine string to its release, so early returns give it back too.
 * toJSON hands a value to convert, which recurses through convertArray and convertObject with one
 * shared budget and a depth that grows by one per level. A throw travels through the caller's
 * exception slot, which the recursion checks after steps that may run script. toJSON and
 * callMethod read that slot, so it must be non-null and hold null on entry.
 */
#include "JS/Engine/EngineValues.h"

#include "Base/Text.h"
#include "Base/Time.h"

#include <JavaScriptCore/JavaScript.h>
#include <cmath>
#include <memory>

namespace velmo {

namespace EngineValues {

namespace {

// Owns one engine string.
class OwnedString {
public:
    // The engine copies the UTF-16 units, so the local buffer may go when the constructor returns.
    explicit OwnedString(std::string_view text) {
        std::u16string units = Text::toUTF16(text);
        string_ = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(units.data()), units.size());
    }
    // Takes over a reference the caller already owns, without adding one; a borrowed string must
    // be retained first, as convertObject does.
    explicit OwnedString(JSStringRef adopted) : string_(adopted) {}
    ~OwnedString() {
        if (string_) JSStringRelease(string_);
    }
    // A copy would release the same reference twice.
    OwnedString(const OwnedString&) = delete;
    OwnedString& operator=(const OwnedString&) = delete;
    JSStringRef get() const { return string_; }
    std::string text() const {
        if (!string_) return {};
        const JSChar* units = JSStringGetCharactersPtr(string_);
        return Text::fromUTF16(
            std::u16string_view(reinterpret_cast<const char16_t*>(units), JSStringGetLength(string_)));
    }

private:
    JSStringRef string_ = nullptr;
};

// Counts what one conversion has produced so far.
struct ConversionBudget {
    // Shared by the whole conversion, not kept per level, so many small nested arrays add up.
    // Values that end up left out count as well.
    std::size_t items = 0;
};

std::optional<JSONValue> convert(JSContextRef context, JSValueRef value, int depth, ConversionBudget& budget,
                                 JSValueRef* exception);

// Walks the indices up to `length`, so holes arrive as undefined and still use up the budget; a
// huge sparse array therefore stops early. The root is counted first: a flat array of 200000
// numbers keeps 99999 of them.
std::optional<JSONValue> convertArray(JSContextRef context, JSObjectRef array, int depth,
                                      ConversionBudget& budget, JSValueRef* exception) {
    double length = JSValueToNumber(context, property(context, array, "length", exception), exception);
    if (*exception) return std::nullopt;
    JSONValue::Array elements;
    for (unsigned index = 0; std::isfinite(length) && index < length && budget.items < maxItems; ++index) {
        JSValueRef element = JSObjectGetPropertyAtIndex(context, array, index, exception);
        if (*exception) return std::nullopt;
        auto converted = convert(context, element, depth + 1, budget, exception);
        if (*exception) return std::nullopt;
        // Later elements keep their index: `[1, undefined, 3]` becomes `[1, null, 3]`.
        elements.push_back(converted ? std::move(*converted) : JSONValue::null());
    }
    return std::optional<JSONValue>(std::in_place, std::move(elements));
}

std::optional<JSONValue> convertObject(JSContextRef context, JSObjectRef object, int depth,
                                       ConversionBudget& budget, JSValueRef* exception) {
    // The list of names is taken before a member is read, so a getter that adds members cannot
    // lengthen the loop.
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, object);
    std::unique_ptr<OpaqueJSPropertyNameArray, void (*)(JSPropertyNameArrayRef)> owned(
        names, JSPropertyNameArrayRelease);
    JSONValue::Object members;
    const std::size_t count = JSPropertyNameArrayGetCount(names);
    for (std::size_t index = 0; index < count && budget.items < maxItems; ++index) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, index);
        JSValueRef member = JSObjectGetProperty(context, object, name, exception);
        if (*exception) return std::nullopt;
        auto converted = convert(context, member, depth + 1, budget, exception);
        if (*exception) return std::nullopt;
        if (converted) {
            // The name belongs to the list, while OwnedString releases what it holds; this retain
            // balances that release.
            JSStringRetain(name);
            members.insert_or_assign(OwnedString(name).text(), std::move(*converted));
        }
    }
    return std::optional<JSONValue>(std::in_place, std::move(members));
}

// An empty result means either that the value has no plain-data form or that script threw; callers
// tell the two apart by `*exception`.
std::optional<JSONValue> convert(JSContextRef context, JSValueRef value, int depth, ConversionBudget& budget,
                                 JSValueRef* exception) {
    ++budget.items;
    switch (JSValueGetType(context, value)) {
    case kJSTypeUndefined:
    case kJSTypeNull:
    case kJSTypeSymbol:
        return std::nullopt;
    case kJSTypeBoolean:
        return JSONValue(JSValueToBoolean(context, value));
    case kJSTypeNumber:
        return JSONValue(JSValueToNumber(context, value, nullptr));
    case kJSTypeString:
        return JSONValue(*stringValue(context, value));
    default:
        break;
    }
    JSObjectRef object = JSValueToObject(context, value, exception);
    if (!object || JSObjectIsFunction(context, object)) return std::nullopt;
    if (JSValueIsDate(context, value)) {
        double milliseconds = JSValueToNumber(context, value, exception);
        // An invalid Date has the time value NaN and is left out like undefined.
        if (!std::isfinite(milliseconds)) return std::nullopt;
        // Seconds from the start of 1970, where script dates count from, to the start of 2001, the
        // reference of Time: 978307200000 ms gives 0.
        constexpr double referenceDateSince1970 = 978307200.0;
        return JSONValue(Time::iso8601(
            Time::fromSecondsSinceReferenceDate(milliseconds / 1000.0 - referenceDateSince1970)));
    }
    // Scalars and dates were handled above and still convert at this depth; a container becomes
    // null. With the root at depth 0, containers at depths 0 to 63 are kept, and an object that
    // refers to itself ends here at the latest.
    if (depth >= maxDepth) return JSONValue::null();
    if (JSValueIsArray(context, value)) return convertArray(context, object, depth, budget, exception);
    return convertObject(context, object, depth, budget, exception);
}

// One class serves the functions of makeFunction; it is made on first use and kept for good. The
// NativeBody sits in the object's private data.
JSClassRef functionClass() {
    static const JSClassRef definition = [] {
        JSClassDefinition shape{}; // every field empty, as the library's own empty definition
        shape.className = "Function";
        // Runs when the collector reclaims the function, so whatever the body captured is
        // destroyed then, not when script drops its last reference.
        shape.finalize = [](JSObjectRef object) {
            delete static_cast<NativeBody*>(JSObjectGetPrivate(object));
        };
        shape.callAsFunction = [](JSContextRef context, JSObjectRef function, JSObjectRef, std::size_t count,
                                  const JSValueRef arguments[], JSValueRef* exception) -> JSValueRef {
            auto* body = static_cast<NativeBody*>(JSObjectGetPrivate(function));
            // A body may return null, either to mean undefined or after setting `exception`.
            JSValueRef result = body ? (*body)(context, count, arguments, exception) : nullptr;
            return result ? result : JSValueMakeUndefined(context);
        };
        return JSClassCreate(&shape);
    }();
    return definition;
}

} // namespace

JSValueRef string(JSContextRef context, std::string_view text) {
    OwnedString owned(text);
    return JSValueMakeString(context, owned.get());
}

std::optional<std::string> stringValue(JSContextRef context, JSValueRef value) {
    if (!value || !JSValueIsString(context, value)) return std::nullopt;
    // The value is already a string, so the conversion runs no script and needs no exception slot.
    return OwnedString(JSValueToStringCopy(context, value, nullptr)).text();
}

std::optional<std::string> toText(JSContextRef context, JSValueRef value, JSValueRef* exception) {
    // Caught locally, so a throw is noticed even when the caller passes no slot; the caller's slot
    // is written only on failure.
    JSValueRef thrown = nullptr;
    JSStringRef copy = JSValueToStringCopy(context, value, &thrown);
    if (thrown || !copy) {
        if (copy) JSStringRelease(copy);
        if (exception) *exception = thrown;
        return std::nullopt;
    }
    return OwnedString(copy).text();
}

JSValueRef evaluate(JSContextRef context, std::string_view source, std::string_view sourceURL,
                    JSValueRef* exception) {
    OwnedString script(source);
    // The optional keeps the engine string alive until the evaluation is over.
    std::optional<OwnedString> url;
    if (!sourceURL.empty()) url.emplace(sourceURL);
    return JSEvaluateScript(context, script.get(), nullptr, url ? url->get() : nullptr, 1, exception);
}

// Gives undefined rather than null, so the result can go straight into another engine call, as
// convertArray does with "length". A getter may run script here.
JSValueRef property(JSContextRef context, JSValueRef object, std::string_view name, JSValueRef* exception) {
    if (!object || !JSValueIsObject(context, object)) return JSValueMakeUndefined(context);
    OwnedString key(name);
    JSValueRef value = JSObjectGetProperty(context, const_cast<JSObjectRef>(object), key.get(), exception);
    return value ? value : JSValueMakeUndefined(context);
}

void setProperty(JSContextRef context, JSObjectRef object, std::string_view name, JSValueRef value) {
    OwnedString key(name);
    JSObjectSetProperty(context, object, key.get(), value, kJSPropertyAttributeNone, nullptr);
}

JSValueRef call(JSContextRef context, JSObjectRef function, JSObjectRef thisObject,
                std::initializer_list<JSValueRef> arguments, JSValueRef* exception) {
    return JSObjectCallAsFunction(context, function, thisObject, arguments.size(), arguments.begin(),
                                  exception);
}

JSValueRef callMethod(JSContextRef context, JSValueRef object, std::string_view name,
                      std::initializer_list<JSValueRef> arguments, JSValueRef* exception) {
    JSValueRef function = property(context, object, name, exception);
    // An old exception still in the slot would pass for a throw here, and the method would not be
    // called.
    if (*exception || !JSValueIsObject(context, function) ||
        !JSObjectIsFunction(context, const_cast<JSObjectRef>(function)))
        return nullptr;
    // `object` is a real object by now: for anything else property gave undefined, and the check
    // above returned.
    return call(context, const_cast<JSObjectRef>(function), const_cast<JSObjectRef>(object), arguments,
                exception);
}

std::optional<JSONValue> toJSON(JSContextRef context, JSValueRef value, JSValueRef* exception) {
    ConversionBudget budget;
    auto converted = convert(context, value, 0, budget, exception);
    if (*exception) return std::nullopt;
    return converted;
}

JSObjectRef makeFunction(JSContextRef context, NativeBody body) {
    // The function object owns the body from here on; the class's finalizer deletes it.
    JSObjectRef function = JSObjectMake(context, functionClass(), new NativeBody(std::move(body)));
    // Objects of a class are callable but not functions until they inherit from Function.prototype
    // (no `call`, `bind`, and `instanceof Function` is false), which scripts and promises expect.
    JSValueRef functionConstructor =
        property(context, JSContextGetGlobalObject(context), "Function", nullptr);
    // If script has replaced the global Function with a plain value, property gives undefined and
    // the prototype is left alone; the result can still be called.
    JSValueRef prototype = property(context, functionConstructor, "prototype", nullptr);
    if (JSValueIsObject(context, prototype)) JSObjectSetPrototype(context, function, prototype);
    return function;
}

} // namespace EngineValues

} // namespace velmo
