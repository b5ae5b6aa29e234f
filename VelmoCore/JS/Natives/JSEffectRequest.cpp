#include "JS/Natives/JSEffectRequest.h"

#include "Base/JSON.h"
#include "Base/Text.h"
#include "Base/URL.h"
#include "Extension/KeyCombo.h"
#include "Locale/L10n.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Reads the known members of a request; the first member of the wrong type spoils the request.
class StrictReader {
public:
    explicit StrictReader(const JSONValue::Object& object) : object_(object) {}
    bool failed() const { return failed_; }

    // A member that is missing or null is absent.
    const JSONValue* present(const std::string& key) const {
        auto found = object_.find(key);
        if (found == object_.end() || found->second.isNull()) return nullptr;
        return &found->second;
    }

    void read(const std::string& key, std::optional<std::string>& into) {
        if (const JSONValue* value = present(key)) {
            if (const std::string* text = value->stringPayload())
                into = *text;
            else
                failed_ = true;
        }
    }
    void read(const std::string& key, std::optional<bool>& into) {
        if (const JSONValue* value = present(key)) {
            if (const bool* flag = value->boolPayload())
                into = *flag;
            else
                failed_ = true;
        }
    }
    void read(const std::string& key, std::optional<std::int64_t>& into) {
        if (const JSONValue* value = present(key)) {
            if (auto number = integer(*value))
                into = *number;
            else
                failed_ = true;
        }
    }
    void read(const std::string& key, std::optional<std::vector<JSEffectRequest::JSKey>>& into) {
        const JSONValue* value = present(key);
        if (!value) return;
        const JSONValue::Array* entries = value->arrayPayload();
        if (!entries) {
            failed_ = true;
            return;
        }
        std::vector<JSEffectRequest::JSKey> keys;
        keys.reserve(entries->size());
        for (const JSONValue& entry : *entries) {
            if (auto code = integer(entry)) {
                keys.push_back({*code});
            } else if (const std::string* text = entry.stringPayload()) {
                keys.push_back({*text});
            } else {
                failed_ = true;
                return;
            }
        }
        into = std::move(keys);
    }

    // A number without a fraction that fits a 64-bit integer.
    static std::optional<std::int64_t> integer(const JSONValue& value) {
        const double* number = value.numberPayload();
        if (!number || !std::isfinite(*number) || std::trunc(*number) != *number) return std::nullopt;
        if (*number < -9223372036854775808.0 || *number >= 9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(*number);
    }

private:
    const JSONValue::Object& object_;
    bool failed_ = false;
};

JSHostError scriptRefusal(std::string text) {
    return JSHostError::exception(std::move(text), false);
}

// The steps and target of a "keys" request.
Expected<AfterEffect, JSHostError> keyPresses(const JSEffectRequest& request) {
    std::vector<KeyStep> steps;
    auto add = [&](KeyStep step) {
        if (auto* wait = std::get_if<KeyStep::Wait>(&step.step)) {
            wait->milliseconds = std::min(wait->milliseconds, EffectLimits::maxWaitStepMilliseconds);
        } else if (auto* press = std::get_if<KeyStep::Press>(&step.step); press && request.modifiers) {
            press->flags |= static_cast<std::uint64_t>(*request.modifiers) & EffectLimits::modifierMask;
        }
        steps.push_back(step);
    };
    for (const auto& key : request.keys.value_or(std::vector<JSEffectRequest::JSKey>{})) {
        if (const std::int64_t* code = std::get_if<std::int64_t>(&key.value)) {
            if (*code < 0 || *code > EffectLimits::maxKeyCode)
                return unexpected(scriptRefusal(L10n::t("error.js.keyUnparseable")));
            add(KeyStep::press(static_cast<std::uint16_t>(*code), 0));
            continue;
        }
        auto parsed = KeyComboParser::parseSequence(std::get<std::string>(key.value));
        if (!parsed) return unexpected(scriptRefusal(L10n::t("error.js.keyUnparseable")));
        for (const KeyStep& step : *parsed)
            add(step);
    }
    const std::string target = request.target ? Text::lowercased(*request.target) : std::string("session");
    return AfterEffect::pressKeys(std::move(steps),
                                  keyComboTargetFromRaw(target).value_or(KeyComboTarget::session));
}

} // namespace

std::optional<JSEffectRequest> JSEffectRequest::decode(std::string_view json) {
    auto parsed = JSON::read(json);
    if (!parsed) return std::nullopt;
    const JSONValue::Object* object = parsed->objectPayload();
    if (!object) return std::nullopt;
    StrictReader reader(*object);
    JSEffectRequest request;
    std::optional<std::string> op;
    reader.read("op", op);
    reader.read("text", request.text);
    reader.read("restore", request.restore);
    reader.read("notify", request.notify);
    reader.read("preview", request.preview);
    reader.read("url", request.url);
    reader.read("app", request.app);
    reader.read("activate", request.activate);
    reader.read("keys", request.keys);
    reader.read("modifiers", request.modifiers);
    reader.read("target", request.target);
    reader.read("command", request.command);
    reader.read("transform", request.transform);
    reader.read("name", request.name);
    reader.read("path", request.path);
    if (reader.failed() || !op) return std::nullopt;
    request.op = std::move(*op);
    return request;
}

Expected<std::vector<AfterEffect>, JSHostError>
JSEffectRequest::effectOutcome(const std::string& identifier, bool canPaste, bool allowScript) const {
    const std::string shown = text.value_or(std::string());
    if (op == "paste") {
        if (canPaste) return std::vector{AfterEffect::pasteText(shown, restore == true)};
        return std::vector{AfterEffect::copyText(shown), AfterEffect::showText(L10n::t("action.copied"))};
    }
    if (op == "copy") {
        if (notify == false) return std::vector{AfterEffect::copyText(shown)};
        return std::vector{AfterEffect::copyText(shown), AfterEffect::showText(L10n::t("action.copied"))};
    }
    if (op == "show") {
        std::string cut = AfterPlan::truncated(shown);
        if (preview == true && canPaste)
            return std::vector{AfterEffect::previewText(std::move(cut), shown, true)};
        return std::vector{AfterEffect::showText(std::move(cut))};
    }
    if (op == "success") return std::vector{AfterEffect::success()};
    if (op == "failure") return std::vector{AfterEffect::failure()};
    if (op == "settings") return std::vector{AfterEffect::showSettings(identifier)};
    if (op == "appear") return std::vector{AfterEffect::reappear()};
    if (op == "open") {
        const std::string written = url.value_or(std::string());
        auto scheme = url ? URLText::scheme(*url) : std::nullopt;
        auto opened = scheme ? URLText::lenient(*url) : std::nullopt;
        if (!opened) return unexpected(scriptRefusal(L10n::f("error.js.urlOpenFailed", {written})));
        if (Text::asciiLowercased(*scheme) == "file" && !allowScript)
            return unexpected(scriptRefusal(L10n::t("error.js.fileURLNeedsScript")));
        return std::vector{AfterEffect::openURL(std::move(*opened), app, activate != false)};
    }
    if (op == "keys") {
        auto presses = keyPresses(*this);
        if (!presses) return unexpected(presses.error());
        return std::vector{std::move(*presses)};
    }
    if (op == "command") {
        if (command == "cut") return std::vector{AfterEffect::pressCut()};
        if (command == "copy") return std::vector{AfterEffect::pressCopy()};
        if (command == "paste")
            return std::vector{transform == "plain" ? AfterEffect::pastePlain() : AfterEffect::pressPaste()};
        return unexpected(
            scriptRefusal(L10n::f("error.js.unknownCommand", {command.value_or(std::string())})));
    }
    return unexpected(scriptRefusal(L10n::f("error.js.unknownOperation", {op})));
}

} // namespace velmo
