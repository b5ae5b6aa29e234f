// Loading a package's module: `__zub.load` evaluates it through require and describes its exports
// as configuration JSON, which becomes the package's configuration here.

#include "Extension/ConfigJSONReader.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineValues.h"

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

// Works in two stages: on the engine side the module is loaded and its description copied out as
// JSON text, and only after syncCall has returned is that text parsed, so no JavaScript value
// leaves the call.
Expected<ConfigValue::Dict, ExtensionLoadError> EngineHost::loadModule(const std::string& modulePath) {
    // Read once, so that the wait, the watchdog and the timeout message use the same number even
    // if setLimits is called meanwhile.
    const double limit = settings_.limits().load;
    auto described = syncCall<std::string>(
        limit, [this, limit, modulePath](JSContextRef context) -> Expected<std::string, JSHostError> {
            const EnginePhase saved = phase_;
            phase_ = EnginePhase::load;
            std::optional<std::string> text;
            auto called = evaluateWithWatchdog(
                context, limit, [&modulePath, &text](JSContextRef current, JSValueRef* exception) {
                    JSValueRef registry = EngineValues::property(current, JSContextGetGlobalObject(current),
                                                                 "__zub", exception);
                    if (*exception) return Expected<JSValueRef, JSHostError>(nullptr);
                    JSValueRef result = EngineValues::callMethod(
                        current, registry, "load", {EngineValues::string(current, modulePath)}, exception);
                    // Null with no exception set means nothing could be called. Without this check
                    // text would stay unset and the package could pass as one with an empty
                    // configuration.
                    if (!result && !*exception)
                        return Expected<JSValueRef, JSHostError>(
                            unexpected(JSHostError::exception("__zub.load is not a function", false)));
                    // Read while the engine still holds the value.
                    if (result) text = EngineValues::stringValue(current, result);
                    return Expected<JSValueRef, JSHostError>(result);
                });
            // Comes before the phase is put back, so the reset still runs in the load phase; a
            // failed load skips it.
            if (called) reset(false);
            phase_ = saved;
            if (!called) return unexpected(called.error());
            return text.value_or("{}");
        });

    if (!described) {
        const JSHostError& error = described.error();
        switch (error.kind) {
        case JSHostError::Kind::timedOut:
            return unexpected(ExtensionLoadError::invalid("error.module.loadTimeout", {limit, modulePath}));
        // A setup failure may carry a load error of its own, which goes to the caller unchanged.
        // Without one it ends in the general loadFailed below.
        case JSHostError::Kind::setup:
            if (error.setupError) return unexpected(*error.setupError);
            break;
        default:
            break;
        }
        return unexpected(
            ExtensionLoadError::invalid("error.module.loadFailed", {modulePath, error.description()}));
    }
    auto parsed = ConfigJSONReader::read(*described);
    if (!parsed)
        return unexpected(ExtensionLoadError::invalid("error.module.exportsUnreadable", {modulePath}));
    ConfigValue configuration = ConfigValue::fromAny(std::move(*parsed));
    // Text that parses but holds no dictionary gives an empty configuration rather than an error,
    // as does a load without a result, through the "{}" above.
    if (const ConfigValue::Dict* entries = configuration.dictValue()) return *entries;
    return ConfigValue::Dict();
}

} // namespace velmo
