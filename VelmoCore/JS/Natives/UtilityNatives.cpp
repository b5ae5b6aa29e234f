/*
 * Implements the utility functions scripts reach through the natives object: URLs, base64, UTF-8,
 * HTML, digests, random values, locale and time-zone facts, and the pasteboard. A native turns its
 * JavaScript arguments into C++ values, lets the library or desktop service do the work, and wraps
 * the result as a string, number, Uint8Array or plain record. A null result goes with a pending
 * exception, while an answer that does not exist, such as that for an unparsable URL, is
 * undefined. Byte arguments are views into engine memory, so they are taken last, after the
 * conversions that may run script code.
 */
#include "JS/Natives/UtilityNatives.h"

#include "Base/Encoding.h"
#include "Base/Text.h"
#include "Base/URLParts.h"
#include "Extension/HTMLText.h"
#include "JS/Engine/DesktopServices.h"
#include "JS/Engine/EngineValues.h"
#include "JS/Engine/NativeParts.h"
#include "JS/Natives/ScriptUtilities.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"

#include <JavaScriptCore/JavaScript.h>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace velmo {

namespace {

// The desktop services of `context`'s host; none once the host has let the context go.
DesktopServices* desktopOf(JSContextRef context) {
    NativeParts* parts = NativeParts::of(context);
    return parts ? &parts->desktop : nullptr;
}

// The largest byte list a native takes, the bound every byte operation of the scripts keeps to.
constexpr std::size_t maxBytes = 8388608;
// The text names the bound in words (8388608 bytes are 8 MiB), so it has to change together with
// `maxBytes`.
constexpr const char* tooLarge = "데이터가 너무 큽니다(최대 8 MiB)";

// An argument the script left out reads as undefined, as it would in JavaScript, and nothing past
// the end of the array is touched. A missing flag is therefore false and a missing number NaN.
JSValueRef argument(JSContextRef context, std::size_t count, const JSValueRef arguments[],
                    std::size_t index) {
    return index < count ? arguments[index] : JSValueMakeUndefined(context);
}

// Only undefined and null count as left out. An empty string or empty byte list is a given value,
// which matters to `digest`, where an empty key still asks for an HMAC.
bool isAbsent(JSContextRef context, JSValueRef value) {
    return JSValueIsUndefined(context, value) || JSValueIsNull(context, value);
}

// Throws a new error of the script's own `type` ("Error", "RangeError", ...) with `message`; gives
// the null a native returns with a pending exception.
JSValueRef fail(JSContextRef context, JSValueRef* exception, const char* type, std::string_view message) {
    // Looked up by name on the script's global object, so that `instanceof RangeError` holds in
    // the script; JSObjectMakeError alone could only give a plain Error.
    JSValueRef constructor =
        EngineValues::property(context, JSContextGetGlobalObject(context), type, nullptr);
    JSValueRef text = EngineValues::string(context, message);
    if (JSValueIsObject(context, constructor))
        *exception =
            JSObjectCallAsConstructor(context, const_cast<JSObjectRef>(constructor), 1, &text, nullptr);
    // Reached with no error yet when the global is not an object or its constructor gave nothing.
    // The plain Error keeps the rule that a null result comes with an exception.
    if (!*exception) *exception = JSObjectMakeError(context, 1, &text, nullptr);
    return nullptr;
}

// The bytes of a typed array (the prelude hands every byte list over as one), at most `maxBytes`,
// seen in place rather than copied: the view is valid only until the next call into the engine,
// so a native takes its other arguments first.
std::optional<std::string_view> bytesOf(JSContextRef context, JSValueRef value, JSValueRef* exception) {
    // Element types other than Uint8 pass too and are counted in bytes: a Uint16Array of 3
    // elements gives 6. A bare ArrayBuffer is refused, as the length and offset calls below are
    // meant for views.
    const JSTypedArrayType type = JSValueGetTypedArrayType(context, value, nullptr);
    if (type == kJSTypedArrayTypeNone || type == kJSTypedArrayTypeArrayBuffer) {
        fail(context, exception, "TypeError", "문자열이나 바이트 배열이 필요합니다");
        return std::nullopt;
    }
    auto* view = const_cast<JSObjectRef>(value);
    const std::size_t length = JSObjectGetTypedArrayByteLength(context, view, nullptr);
    if (length > maxBytes) {
        fail(context, exception, "RangeError", tooLarge);
        return std::nullopt;
    }
    // The pointer is the start of the whole buffer, not of the view.
    const auto* buffer = static_cast<const char*>(JSObjectGetTypedArrayBytesPtr(context, view, nullptr));
    // An empty view inside the optional, not nullopt: callers read nullopt as "exception pending",
    // and an empty byte list is valid input.
    if (!buffer || length == 0) return std::string_view();
    // For `new Uint8Array(buffer, 16, 4)` the pointer is at byte 0 and the offset is 16, so the
    // view covers bytes 16 to 19. Without the offset it would show the first four bytes of the
    // buffer.
    return std::string_view(buffer + JSObjectGetTypedArrayByteOffset(context, view, nullptr), length);
}

// A Uint8Array over the bytes themselves, which it owns from then on.
JSValueRef makeBytes(JSContextRef context, std::string bytes, JSValueRef* exception) {
    if (bytes.empty()) return JSObjectMakeTypedArray(context, kJSTypedArrayTypeUint8Array, 0, exception);
    // The string object itself goes to the heap, not just its characters, because a short string
    // keeps its bytes inside the object. `data()` is read after the move, so the address is the
    // final one; it must not change while the array lives. The engine calls the deallocator below
    // when it is done with the bytes, and that deletes the string.
    auto* owned = new std::string(std::move(bytes));
    return JSObjectMakeTypedArrayWithBytesNoCopy(
        context, kJSTypedArrayTypeUint8Array, owned->data(), owned->size(),
        [](void*, void* owner) { delete static_cast<std::string*>(owner); }, owned, exception);
}

// A text the natives made themselves of ASCII without NUL (base64): the engine keeps such a text
// at one byte per character and takes it over without the copies a UTF-16 text costs.
JSValueRef asciiString(JSContextRef context, const std::string& ascii) {
    JSStringRef text = JSStringCreateWithUTF8CString(ascii.c_str());
    // The value holds its own reference to the characters, so the one from the create call is
    // released here; without the release each call would leak a string.
    JSValueRef value = JSValueMakeString(context, text);
    JSStringRelease(text);
    return value;
}

// The member values are not protected from the collector while the record is built. They stay
// alive because the initializer list lies on the stack, which JavaScriptCore scans; values kept
// only in a heap container would not be seen.
JSObjectRef makeRecord(JSContextRef context,
                       std::initializer_list<std::pair<std::string_view, JSValueRef>> members) {
    JSObjectRef record = JSObjectMake(context, nullptr, nullptr);
    for (const auto& [name, value] : members)
        EngineValues::setProperty(context, record, name, value);
    return record;
}

// The script's ToUint32: the integer part modulo 2^32; NaN and the infinities give 0.
std::uint32_t unsigned32(double number) {
    if (!std::isfinite(number)) return 0;
    // Wrapped while still a double, since casting a value outside the target's range is undefined
    // in C++. fmod keeps the sign, hence the correction: -1 becomes 4294967295, 4294967298 becomes
    // 2, and -0.5 is truncated to 0.
    double wrapped = std::fmod(std::trunc(number), 4294967296.0);
    if (wrapped < 0) wrapped += 4294967296.0;
    return static_cast<std::uint32_t>(wrapped);
}

// The plain text of the first item that carries one.
std::string plainTextOf(Platform::Pasteboard& pasteboard) {
    const auto items = pasteboard.itemTypes();
    for (std::size_t item = 0; item < items.size(); ++item) {
        for (const auto& type : items[item]) {
            if (type != Platform::PasteboardType::plainText) continue;
            // A type may be listed and still yield no data; the search then goes on to the later
            // types and items.
            if (auto text = pasteboard.data(item, type)) return *text;
        }
    }
    return {};
}

JSValueRef parseURL(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                    const JSValueRef arguments[], JSValueRef* exception) {
    auto url = EngineValues::toText(context, argument(context, count, arguments, 0), exception);
    if (!url) return nullptr;
    std::optional<std::string> base;
    // A null or undefined base means none. Any other value is converted to text, and a failed
    // conversion ends the call with its exception.
    if (JSValueRef given = argument(context, count, arguments, 1); !isAbsent(context, given)) {
        base = EngineValues::toText(context, given, exception);
        if (!base) return nullptr;
    }
    auto parts = URLParts::parse(*url, base ? std::optional<std::string_view>(*base) : std::nullopt);
    // Text that does not parse is an ordinary outcome here: the script gets undefined and no
    // exception, and can choose its own error.
    if (!parts) return JSValueMakeUndefined(context);
    using EngineValues::string;
    return makeRecord(context, {
                                   {"protocol", string(context, parts->protocol)},
                                   {"username", string(context, parts->username)},
                                   {"password", string(context, parts->password)},
                                   {"hostname", string(context, parts->hostname)},
                                   {"port", string(context, parts->port)},
                                   {"pathname", string(context, parts->pathname)},
                                   {"search", string(context, parts->search)},
                                   {"hash", string(context, parts->hash)},
                                   {"special", JSValueMakeBoolean(context, parts->special)},
                               });
}

JSValueRef base64Encode(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                        const JSValueRef arguments[], JSValueRef* exception) {
    // The flags are read first so that no engine call comes between taking the view and encoding
    // from it.
    const bool urlSafe = JSValueToBoolean(context, argument(context, count, arguments, 1));
    const bool trimmed = JSValueToBoolean(context, argument(context, count, arguments, 2));
    auto bytes = bytesOf(context, argument(context, count, arguments, 0), exception);
    if (!bytes) return nullptr;
    // The encoder has finished reading the view before `asciiString` enters the engine. Base64
    // output is pure ASCII without NUL, as that helper requires.
    return asciiString(context, Encoding::base64Encoded(*bytes, urlSafe, trimmed));
}

JSValueRef base64Decode(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                        const JSValueRef arguments[], JSValueRef* exception) {
    auto text = EngineValues::toText(context, argument(context, count, arguments, 0), exception);
    if (!text) return nullptr;
    auto bytes = ScriptUtilities::base64Decoded(*text);
    // Undefined marks text that is not base64, for example a single "A", whose 6 bits make no
    // byte.
    if (!bytes) return JSValueMakeUndefined(context);
    return makeBytes(context, std::move(*bytes), exception);
}

// The text of UTF-8 bytes; nothing for bytes that are not UTF-8, unless asked to repair them
// (each maximal ill-formed part one U+FFFD), as the decoders do that do not fail.
JSValueRef utf8(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                const JSValueRef arguments[], JSValueRef* exception) {
    const bool repairs = JSValueToBoolean(context, argument(context, count, arguments, 1));
    auto bytes = bytesOf(context, argument(context, count, arguments, 0), exception);
    if (!bytes) return nullptr;
    // Checked first, so valid bytes go straight from the view into the string without a repaired
    // copy.
    if (Text::isValidUTF8(*bytes)) return EngineValues::string(context, *bytes);
    if (!repairs) return JSValueMakeUndefined(context);
    // The bytes 41 FF 42 become "A", U+FFFD and "B"; without the repair flag the same bytes give
    // undefined above.
    return EngineValues::string(context, Text::repairUTF8(*bytes));
}

JSValueRef definition(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                      const JSValueRef arguments[], JSValueRef* exception) {
    auto text = EngineValues::toText(context, argument(context, count, arguments, 0), exception);
    if (!text) return nullptr;
    DesktopServices* desktop = desktopOf(context);
    // Empty text never reaches the dictionary. It gives undefined, as do a released context, a
    // missing dictionary service and a word that is not found, so the script cannot tell these
    // cases apart.
    if (text->empty() || !desktop) return JSValueMakeUndefined(context);
    auto dictionary = desktop->wordDefinitions();
    auto found = dictionary ? dictionary->definition(*text) : std::nullopt;
    return found ? EngineValues::string(context, *found) : JSValueMakeUndefined(context);
}

JSValueRef htmlToMarkdown(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                          const JSValueRef arguments[], JSValueRef* exception) {
    auto html = EngineValues::toText(context, argument(context, count, arguments, 0), exception);
    // The null goes with the exception left by the failed conversion; it is not a JavaScript null.
    return html ? EngineValues::string(context, HTMLText::markdown(*html)) : nullptr;
}

JSValueRef cleanHtml(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                     const JSValueRef arguments[], JSValueRef* exception) {
    auto html = EngineValues::toText(context, argument(context, count, arguments, 0), exception);
    return html ? EngineValues::string(context, HTMLText::sanitized(*html)) : nullptr;
}

JSValueRef randomBytes(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                       const JSValueRef arguments[], JSValueRef* exception) {
    const double requested = JSValueToNumber(context, argument(context, count, arguments, 0), exception);
    // The conversion can run the script's own `valueOf`, which may throw; the number means nothing
    // then.
    if (*exception) return nullptr;
    // The comparison is false for NaN, so a missing or non-numeric count gives 0 bytes. The upper
    // bound is applied before the cast, which makes Infinity 65536 and keeps the cast in range;
    // 2.9 gives 2.
    const std::int64_t wanted =
        requested >= 1 ? std::int64_t(std::min(requested, double(ScriptUtilities::maxRandomBytes))) : 0;
    auto bytes = ScriptUtilities::randomBytes(wanted);
    // A failing generator throws; there is no fallback to a weaker source and no shorter list.
    if (!bytes) return fail(context, exception, "Error", L10n::t("error.generic"));
    return makeBytes(context, std::move(*bytes), exception);
}

JSValueRef randomUniform(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                         const JSValueRef arguments[], JSValueRef* exception) {
    const double bound = JSValueToNumber(context, argument(context, count, arguments, 0), exception);
    if (*exception) return nullptr;
    // The bound is inclusive and wraps as ToUint32 does: 2.7 draws from 0 to 2, -1 from the whole
    // 32-bit range, and a missing bound becomes 0, so the result is 0.
    auto value = ScriptUtilities::randomUniform(unsigned32(bound));
    if (!value) return fail(context, exception, "Error", L10n::t("error.generic"));
    return JSValueMakeNumber(context, *value);
}

JSValueRef uuid(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[],
                JSValueRef*) {
    return EngineValues::string(context, ScriptUtilities::uuid());
}

JSValueRef digest(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                  const JSValueRef arguments[], JSValueRef* exception) {
    // The order of the arguments is deliberate: the algorithm comes first because converting it to
    // text can run script code, which could change or detach a buffer already being viewed.
    auto algorithm = EngineValues::toText(context, argument(context, count, arguments, 1), exception);
    if (!algorithm) return nullptr;
    std::optional<std::string> key;
    if (JSValueRef given = argument(context, count, arguments, 2); !isAbsent(context, given)) {
        auto keyBytes = bytesOf(context, given, exception);
        if (!keyBytes) return nullptr;
        // Copied out of the engine, because taking the view of the data below calls the engine
        // again and ends the validity of the key's view.
        key = std::string(*keyBytes);
    }
    // Taken last, so that nothing enters the engine before the digest has read the bytes.
    auto bytes = bytesOf(context, argument(context, count, arguments, 0), exception);
    if (!bytes) return nullptr;
    auto digest = ScriptUtilities::digest(*bytes, *algorithm, key);
    if (!digest) return fail(context, exception, "Error", L10n::t("error.generic"));
    return makeBytes(context, std::move(*digest), exception);
}

JSValueRef localeInfo(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[],
                      JSValueRef*) {
    // The facts follow the locale of the shared Localizer; arguments from the script are ignored.
    const auto info = ScriptUtilities::localeInfo(Localizer::shared().locale());
    using EngineValues::string;
    return makeRecord(context, {
                                   {"localeIdentifier", string(context, info.localeIdentifier)},
                                   {"regionCode", string(context, info.regionCode)},
                                   {"languageCode", string(context, info.languageCode)},
                                   {"decimalSeparator", string(context, info.decimalSeparator)},
                                   {"groupingSeparator", string(context, info.groupingSeparator)},
                                   {"currencyCode", string(context, info.currencyCode)},
                                   {"currencySymbol", string(context, info.currencySymbol)},
                               });
}

// A term in the interface language, else in English, else the term itself; a term without an
// entry is expected and not reported.
JSValueRef localize(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                    const JSValueRef arguments[], JSValueRef* exception) {
    auto term = EngineValues::toText(context, argument(context, count, arguments, 0), exception);
    if (!term) return nullptr;
    // The prefix confines scripts to the term entries: "error.generic" is looked up as
    // "durador.term.error.generic" and so cannot reach the application's own message of that name.
    auto text = Localizer::shared().stringIfPresent("durador.term." + *term);
    return EngineValues::string(context, text ? *text : *term);
}

JSValueRef timeZoneInfo(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[],
                        JSValueRef*) {
    // Milliseconds since 1970, the unit ICU takes. The offset, abbreviation and daylight flag in
    // the record hold for this moment and can be out of date after the next clock change.
    const double now =
        std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const auto info = ScriptUtilities::timeZoneInfo(ScriptUtilities::currentTimeZone(), now);
    return makeRecord(context, {
                                   {"identifier", EngineValues::string(context, info.identifier)},
                                   {"abbreviation", EngineValues::string(context, info.abbreviation)},
                                   {"secondsOffset", JSValueMakeNumber(context, double(info.secondsOffset))},
                                   {"daylightSaving", JSValueMakeBoolean(context, info.daylightSaving)},
                               });
}

JSValueRef pasteboardText(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[],
                          JSValueRef*) {
    DesktopServices* desktop = desktopOf(context);
    // Without a desktop or a pasteboard the script gets an empty string, the same as for a
    // pasteboard that holds no plain text.
    auto pasteboard = desktop ? desktop->pasteboard() : nullptr;
    return EngineValues::string(context, pasteboard ? plainTextOf(*pasteboard) : std::string());
}

JSValueRef setPasteboardText(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                             const JSValueRef arguments[], JSValueRef* exception) {
    // Converted before the pasteboard is touched, so a value whose conversion throws leaves the
    // old contents in place.
    auto text = EngineValues::toText(context, argument(context, count, arguments, 0), exception);
    if (!text) return nullptr;
    DesktopServices* desktop = desktopOf(context);
    if (auto pasteboard = desktop ? desktop->pasteboard() : nullptr) {
        // Clearing first removes the former items in all their types; otherwise an older rich
        // version could remain beside the new text. What follows is one item with plain text as
        // its single type.
        pasteboard->clearContents();
        pasteboard->writeItems({{{Platform::PasteboardType::plainText, *text}}});
    }
    return JSValueMakeUndefined(context);
}

} // namespace

void UtilityNatives::install(JSContextRef context, JSObjectRef natives) {
    // This local name hides the enclosing function's own, so the calls below reach
    // NativeParts::install. The functions passed are the natives of this file; those of the same
    // name in ScriptUtilities need their qualifier.
    constexpr auto install = NativeParts::install;
    install(context, natives, "parseURL", parseURL);
    install(context, natives, "base64Encode", base64Encode);
    install(context, natives, "base64Decode", base64Decode);
    install(context, natives, "utf8", utf8);
    install(context, natives, "definition", definition);
    install(context, natives, "htmlToMarkdown", htmlToMarkdown);
    install(context, natives, "cleanHtml", cleanHtml);
    install(context, natives, "randomBytes", randomBytes);
    install(context, natives, "randomUniform", randomUniform);
    install(context, natives, "uuid", uuid);
    install(context, natives, "digest", digest);
    install(context, natives, "localeInfo", localeInfo);
    install(context, natives, "localize", localize);
    install(context, natives, "timeZoneInfo", timeZoneInfo);
    install(context, natives, "pasteboardText", pasteboardText);
    install(context, natives, "setPasteboardText", setPasteboardText);
}

} // namespace velmo
