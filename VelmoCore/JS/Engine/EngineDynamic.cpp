// Dynamic action lists: a module function asked for the actions of the current selection (or of a
// submenu) under the populate limit, its items built like the module's own actions and stamped
// with the list that made them, and the release that makes every earlier list stale.

#include "Base/JSON.h"
#include "Base/Text.h"
#include "Extension/ConfigJSONReader.h"
#include "Extension/ConfigLoader.h"
#include "Extension/KeyNormalizer.h"
#include "Extension/ModuleExtension.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineValues.h"
#include "Locale/L10n.h"

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

namespace {

constexpr std::string_view failureHeading = "액션 목록 함수 실패: ";

// A Boolean true, a non-zero integer, or "true", "yes" or "1" in any letter case.
bool isSeparatorEntry(const ConfigValue::Dict& item) {
    auto found = item.find(KeyNormalizer::canonical("separator"));
    if (found == item.end()) return false;
    const ConfigValue& value = found->second;
    if (const bool* flag = value.boolPayload()) return *flag;
    if (const std::int64_t* number = value.intPayload()) return *number != 0;
    if (const std::string* text = value.stringPayload()) {
        const std::string lowered = Text::asciiLowercased(*text);
        return lowered == "true" || lowered == "yes" || lowered == "1";
    }
    return false;
}

void stampDynamic(std::vector<ExtensionAction>& actions, const DynamicToken& token) {
    for (auto& action : actions) {
        action.dynamic = token;
        stampDynamic(action.submenu, token);
    }
}

std::string actionErrorText(const ConfigLoader::ActionError& error) {
    if (const auto* load = std::get_if<ExtensionLoadError>(&error)) return load->description();
    return std::get<ModuleExtension::UnsupportedRegex>(error).message();
}

} // namespace

std::vector<ExtensionAction>
EngineHost::populate(std::int64_t function, std::int64_t level, const std::optional<DynamicToken>& parent,
                     const JSInvocation& invocation, const ConfigValue::Dict& defaults,
                     const std::string& extensionName, const std::vector<std::string>& languages) {
    auto failed = [this](const std::string& message) {
        settings_.print(std::string(failureHeading) + message);
        return std::vector<ExtensionAction>();
    };
    if (parent && !marks_.isCurrent(parent->level, parent->generation))
        return failed(L10n::t("error.js.stale"));

    struct Filled {
        std::string text;
        std::int64_t generation = 0;
    };
    const double limit = settings_.limits().populate;
    auto filled = syncCall<Filled>(
        limit,
        [this, limit, function, level, parent,
         json = JSON::write(invocation.toJSON())](JSContextRef context) -> Expected<Filled, JSHostError> {
            const EnginePhase saved = phase_;
            phase_ = EnginePhase::populate;
            const std::int64_t generation = marks_.nextGeneration();
            if (parent && !marks_.isCurrent(parent->level, parent->generation)) {
                phase_ = saved;
                return unexpected(JSHostError::exception(L10n::t("error.js.stale"), false));
            }
            marks_.record(level, generation);
            std::string text = "[]";
            auto called =
                evaluateWithWatchdog(context, limit, [&](JSContextRef current, JSValueRef* exception) {
                    JSValueRef registry = EngineValues::property(current, JSContextGetGlobalObject(current),
                                                                 "__zub", exception);
                    if (*exception) return Expected<JSValueRef, JSHostError>(nullptr);
                    auto number = [current](std::int64_t value) {
                        return JSValueMakeNumber(current, static_cast<double>(value));
                    };
                    JSValueRef result = EngineValues::callMethod(
                        current, registry, "populate",
                        {number(function), EngineValues::string(current, json), number(generation),
                         number(level), parent ? number(parent->level) : JSValueMakeNull(current),
                         parent ? number(parent->generation) : JSValueMakeNull(current)},
                        exception);
                    if (result && !JSValueIsUndefined(current, result) && !JSValueIsNull(current, result)) {
                        if (auto converted = EngineValues::toText(current, result, exception))
                            text = *converted;
                    }
                    return Expected<JSValueRef, JSHostError>(result);
                });
            phase_ = saved;
            if (!called) return unexpected(called.error());
            return Filled{std::move(text), generation};
        });
    if (!filled) return failed(filled.error().description());

    auto parsed = ConfigJSONReader::read(filled->text);
    if (!parsed) return failed(parsed.error());
    const ConfigValue items = ConfigValue::fromAny(*parsed);
    const ConfigValue::Array* list = items.arrayValue();
    if (!list) return {};

    const ConfigLoader::BuildContext build{directory_, extensionName, std::nullopt,
                                           languages,  true,          {"dynamic"}};
    std::vector<ExtensionAction> actions;
    for (const ConfigValue& item : *list) {
        ConfigValue::Dict entries;
        if (const ConfigValue::Dict* dict = item.dictValue()) {
            entries = *dict;
        } else if (ModuleExtension::functionIndex(&item)) {
            // A list item written as just a function.
            entries[KeyNormalizer::canonical("code")] = item;
        } else {
            continue;
        }
        if (isSeparatorEntry(entries)) continue;
        ConfigValue::Dict merged = ConfigLoader::applyActionDefaults(defaults, entries);
        // A dynamic action shows for whatever selection its list was made for: without the keys
        // it has no pattern, and the requirements the builder assumes when none are given go too.
        merged.erase(KeyNormalizer::canonical("requirements"));
        merged.erase(KeyNormalizer::canonical("regex"));
        auto action = ConfigLoader::buildAction(merged, build);
        if (!action) return failed(actionErrorText(action.error()));
        action->requirements.clear();
        actions.push_back(std::move(*action));
    }
    stampDynamic(actions, DynamicToken{level, filled->generation});
    return actions;
}

void EngineHost::releaseDynamic(std::optional<std::int64_t> ifMark) {
    // Nothing to report: a host that cannot be reached keeps its lists until the next release.
    (void)syncCall<bool>(settings_.limits().populate,
                         [this, ifMark](JSContextRef) -> Expected<bool, JSHostError> {
                             // A list asked for since the mark was read is the bar's current one: it stays.
                             if (ifMark && *ifMark != marks_.latestGeneration()) return false;
                             marks_.clear();
                             engine_.callRegistry("release");
                             return true;
                         });
}

} // namespace velmo
