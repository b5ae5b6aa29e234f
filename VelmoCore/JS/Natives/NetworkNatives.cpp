#include "JS/Natives/NetworkNatives.h"

#include "Base/Encoding.h"
#include "Base/HTTP.h"
#include "Base/HTTPEngine.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "JS/Engine/EngineContext.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineNetwork.h"
#include "JS/Engine/EngineValues.h"
#include "JS/Engine/NativeParts.h"
#include "JS/Engine/NetworkRequest.h"
#include "JS/Engine/NetworkTracker.h"
#include "Locale/L10n.h"

#include <JavaScriptCore/JavaScript.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmo {

namespace {

constexpr std::string_view defaultUserAgent = "Velmo/0.9.46";
constexpr double longestSeconds = 30;
constexpr double shortestSeconds = 0.1;

// An HTTP token (a method or a field name): anything else could change the request's framing.
bool isToken(std::string_view text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte > 0x20 && byte < 0x7f && !std::strchr("\"(),/:;<=>?@[\\]{}", c));
    });
}

// A field value must stay on its own line.
bool isFieldValue(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// A refusal: "error" alone.
NetworkOutcome refusal(std::string message) {
    NetworkOutcome outcome;
    outcome.meta["error"] = JSONValue(std::move(message));
    return outcome;
}

// A response text (valid UTF-8) as a JavaScript string. Without NUL it goes to the engine as
// UTF-8, which keeps ASCII at one byte per character and makes no wide copy on our side; a text
// holding NUL takes the general conversion, since the engine would end it there.
JSValueRef textValue(JSContextRef context, const std::string& text) {
    if (text.find('\0') != std::string::npos) return EngineValues::string(context, text);
    JSStringRef made = JSStringCreateWithUTF8CString(text.c_str());
    JSValueRef value = JSValueMakeString(context, made);
    JSStringRelease(made);
    return value;
}

// An ArrayBuffer over the bytes themselves, which it owns from then on.
JSValueRef makeArrayBuffer(JSContextRef context, std::string bytes) {
    auto* owned = new std::string(std::move(bytes));
    JSValueRef exception = nullptr;
    JSObjectRef buffer = JSObjectMakeArrayBufferWithBytesNoCopy(
        context, owned->data(), owned->size(),
        [](void*, void* owner) { delete static_cast<std::string*>(owner); }, owned, &exception);
    return exception ? nullptr : buffer;
}

// Where an outcome goes, noted when the request is asked for: the host (held weakly, with its
// parts), the generation and the run it was asked in, and the token of the script's callback.
struct NetworkDelivery {
    std::weak_ptr<EngineHost> host;
    NativeParts* parts = nullptr;
    std::uint64_t generation = 0;
    std::shared_ptr<RunState> run;
    std::uint64_t token = 0;
};

// Host queue: hands the outcome to the kept callback unless the host was reset since the request
// was asked for or its run is over.
void deliverOutcomeOnQueue(const NetworkDelivery& delivery, const std::string& meta, NetworkOutcome outcome) {
    NativeParts& parts = *delivery.parts;
    JSObjectRef callback = parts.network.take(delivery.token);
    JSContextRef context = parts.engine.context();
    if (!callback || !context) return;
    const bool runOver = delivery.run && delivery.run->isOver(parts.clock.monotonicNow());
    if (parts.engine.generation() != delivery.generation || runOver) {
        JSValueUnprotect(context, callback);
        return;
    }
    auto called = parts.host.evaluateWithWatchdog(
        context, parts.host.settings().limits().action, [&](JSContextRef current, JSValueRef* exception) {
            JSValueRef text = outcome.text ? textValue(current, *outcome.text) : JSValueMakeNull(current);
            JSValueRef body = outcome.body ? makeArrayBuffer(current, std::move(*outcome.body)) : nullptr;
            JSValueRef result = EngineValues::call(
                current, callback, nullptr,
                {EngineValues::string(current, meta), text, body ? body : JSValueMakeNull(current)},
                exception);
            JSValueUnprotect(current, callback);
            return Expected<JSValueRef, JSHostError>(result);
        });
    if (!called) parts.host.reportCallbackError(called.error(), L10n::t("error.net.callback"));
}

// Any thread: hands `outcome` over on the host queue, never within the caller's turn, even there.
void deliverOutcome(const NetworkDelivery& delivery, NetworkOutcome outcome) {
    auto host = delivery.host.lock();
    if (!host) return;
    std::string meta = JSON::write(JSONValue(outcome.meta));
    delivery.parts->queue.async([delivery, meta = std::move(meta), outcome = std::move(outcome)]() mutable {
        if (auto live = delivery.host.lock()) deliverOutcomeOnQueue(delivery, meta, std::move(outcome));
    });
}

// Starts the request of `json` for the callback kept under `token`: its identifier, or 0 when it
// was refused (the refusal is delivered like an outcome).
std::uint64_t startRequest(NativeParts& parts, const std::string& json, std::uint64_t token) {
    EngineHost& host = parts.host;
    const NetworkDelivery delivery{host.weak_from_this(), &parts, parts.engine.generation(),
                                   host.currentRun(), token};
    const std::shared_ptr<RunState>& run = delivery.run;
    auto refuse = [&](std::string message) -> std::uint64_t {
        deliverOutcome(delivery, refusal(std::move(message)));
        return 0;
    };

    if (!host.entitlements().contains("network")) return refuse(L10n::t("error.net.noPermission"));
    if (host.phase() != EnginePhase::action || !run) return refuse(L10n::t("error.net.onlyDuringAction"));

    auto description = JSON::read(json);
    const JSONValue* urlMember = description ? description->member("url") : nullptr;
    const std::string* urlText = urlMember ? urlMember->stringPayload() : nullptr;
    if (!urlText) return refuse(L10n::t("error.request.invalid"));
    auto url = NetworkURL::parse(*urlText);
    if (!url) {
        // Without the HTTP module no URL can be read: the script learns why, not that its URL is wrong.
        const auto& engine = HTTPEngine::shared();
        return refuse(engine ? L10n::t("error.request.invalid") : engine.error().message);
    }
    if (!NetworkRequest::isAllowed(*url)) return refuse(L10n::f("error.net.addressBlocked", {*urlText}));

    NetworkRequest::Spec spec;
    spec.url = *url;
    const JSONValue* method = description->member("method");
    if (method && method->stringPayload()) spec.method = Text::asciiUppercased(*method->stringPayload());
    if (!isToken(spec.method)) return refuse(L10n::t("error.request.invalid"));

    // A field set again under a name that differs only in case replaces the earlier value.
    auto setField = [&spec](const std::string& name, const std::string& value) {
        const std::string lowered = Text::asciiLowercased(name);
        std::erase_if(spec.headers,
                      [&](const auto& field) { return Text::asciiLowercased(field.first) == lowered; });
        spec.headers.emplace_back(name, value);
    };
    const JSONValue* headers = description->member("headers");
    if (headers && headers->objectPayload()) {
        const auto& fields = *headers->objectPayload();
        const bool allText = std::all_of(fields.begin(), fields.end(), [](const auto& field) {
            return field.second.stringPayload() != nullptr;
        });
        if (allText) {
            for (const auto& [name, value] : fields) {
                if (!isToken(name) || !isFieldValue(*value.stringPayload()))
                    return refuse(L10n::t("error.request.invalid"));
                setField(name, *value.stringPayload());
            }
        }
    }

    const JSONValue* body = description->member("body");
    if (body && body->stringPayload()) {
        const std::string& text = *body->stringPayload();
        const std::string tooLarge = L10n::f("error.net.bodyTooLarge", {EngineNetwork::maxRequestBytes});
        // An oversized text is refused before it is decoded.
        if (EngineNetwork::maxRequestBytes + 3 < static_cast<std::int64_t>(text.size() / 4 * 3))
            return refuse(tooLarge);
        auto bytes = Encoding::base64Decoded(text);
        if (!bytes || static_cast<std::int64_t>(bytes->size()) > EngineNetwork::maxRequestBytes)
            return refuse(tooLarge);
        spec.body = std::make_shared<const std::string>(std::move(*bytes));
    }

    double seconds = 0;
    const JSONValue* timeout = description->member("timeout");
    if (timeout && timeout->numberPayload()) seconds = *timeout->numberPayload() / 1000;
    seconds = std::min(seconds, longestSeconds);
    if (!(seconds > 0)) seconds = longestSeconds;
    if (auto left = host.asyncCalls().remainingTime())
        seconds = std::min(seconds, std::max(*left, shortestSeconds));
    const auto limit =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    spec.idleTimeout = limit;
    const auto deadline = std::chrono::steady_clock::now() + limit;

    const bool hasUserAgent = std::any_of(spec.headers.begin(), spec.headers.end(), [](const auto& field) {
        return Text::asciiLowercased(field.first) == "user-agent";
    });
    if (!hasUserAgent) spec.headers.emplace_back("User-Agent", std::string(defaultUserAgent));

    const JSONValue* text = description->member("text");
    const JSONValue* binary = description->member("binary");
    NetworkRequest::Options options;
    options.maxBody = EngineNetwork::maxResponseBytes;
    options.wantText = text && text->boolPayload() ? *text->boolPayload() : true;
    options.wantBody = binary && binary->boolPayload() ? *binary->boolPayload() : false;
    options.complete = [delivery](NetworkOutcome outcome) { deliverOutcome(delivery, std::move(outcome)); };
    std::weak_ptr<NetworkTracker> tracker = parts.network.tracker();
    options.release = [tracker](std::uint64_t slot) {
        if (auto live = tracker.lock()) live->remove(slot);
    };
    auto request = NetworkRequest::make(std::move(options));
    auto session = parts.network.session();
    return parts.network.tracker()->add(url->host, request,
                                        [request, session, spec = std::move(spec), deadline] {
                                            return request->makeTask(session, spec, deadline);
                                        });
}

JSValueRef hasNetworkNative(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[],
                            JSValueRef*) {
    NativeParts* parts = NativeParts::of(context);
    return JSValueMakeBoolean(context, parts && parts->host.entitlements().contains("network"));
}

JSValueRef abortNative(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                       const JSValueRef arguments[], JSValueRef* exception) {
    NativeParts* parts = NativeParts::of(context);
    if (!parts || count < 1) return JSValueMakeUndefined(context);
    const double slot = JSValueToNumber(context, arguments[0], exception);
    if (!*exception && slot >= 1 && slot <= 9007199254740992.0 && std::floor(slot) == slot)
        parts->network.tracker()->cancel({static_cast<std::uint64_t>(slot)});
    return JSValueMakeUndefined(context);
}

JSValueRef httpNative(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                      const JSValueRef arguments[], JSValueRef*) {
    NativeParts* parts = NativeParts::of(context);
    if (!parts) return JSValueMakeNumber(context, 0);
    const std::string json =
        count > 0 ? EngineValues::stringValue(context, arguments[0]).value_or(std::string()) : std::string();
    std::uint64_t token = 0;
    if (count > 1 && JSValueIsObject(context, arguments[1]) &&
        JSObjectIsFunction(context, const_cast<JSObjectRef>(arguments[1])))
        token = parts->network.keep(context, const_cast<JSObjectRef>(arguments[1]));
    return JSValueMakeNumber(context, static_cast<double>(startRequest(*parts, json, token)));
}

// The bytes of an ArrayBuffer as text: UTF-8, each ill-formed part one U+FFFD, a byte order mark
// kept; the empty text for anything else.
JSValueRef bodyTextNative(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                          const JSValueRef arguments[], JSValueRef* exception) {
    if (count < 1 || JSValueGetTypedArrayType(context, arguments[0], nullptr) != kJSTypedArrayTypeArrayBuffer)
        return textValue(context, std::string());
    auto* buffer = const_cast<JSObjectRef>(arguments[0]);
    const void* bytes = JSObjectGetArrayBufferBytesPtr(context, buffer, exception);
    const std::size_t length = JSObjectGetArrayBufferByteLength(context, buffer, exception);
    if (*exception || !bytes) return textValue(context, std::string());
    return textValue(context, Text::repairUTF8(std::string_view(static_cast<const char*>(bytes), length)));
}

} // namespace

void NetworkNatives::install(JSContextRef context, JSObjectRef natives) {
    NativeParts::install(context, natives, "hasNetwork", hasNetworkNative);
    NativeParts::install(context, natives, "abort", abortNative);
    NativeParts::install(context, natives, "http", httpNative);
    NativeParts::install(context, natives, "bodyText", bodyTextNative);
}

} // namespace velmo
