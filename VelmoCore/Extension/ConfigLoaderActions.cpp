// One action of a configuration, with its submenu to any depth.

#include "Base/Mutex.h"
#include "Base/Regex.h"
#include "Base/Text.h"
#include "Base/VelmoLog.h"
#include "Extension/ConfigLoader.h"
#include "Extension/ConfigReadings.h"
#include "Locale/L10n.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace velmo {

namespace ConfigLoader {

using namespace ConfigReadings;

namespace {

// Wraps a load error in the variant, so that callers can tell it from a refused module expression,
// which costs only one action.
Unexpected<ActionError> failure(ExtensionLoadError error) {
    return unexpected(ActionError(std::move(error)));
}

// Compiled action patterns by their text. The packages of a library share many patterns, and the
// whole library is read again whenever it changes, so an action reuses the compiled form of a text
// seen before (a Regex is immutable and shared freely). Bounded in entries and in pattern length;
// when full it starts over. Safe from any thread; guarded by lock.
struct PatternCache {
    static constexpr std::size_t maxEntries = 512;
    static constexpr std::size_t maxPatternBytes = 1024;
    Mutex lock;
    std::unordered_map<std::string, Regex> compiled GUARDED_BY(lock);
};

// The lock is not held while compiling, so a slow pattern does not hold up other threads. Two
// threads may therefore compile the same text at once; emplace keeps the first and both results
// are usable. A pattern that fails to compile is not remembered and is tried again each time.
std::optional<Regex> compiledPattern(const std::string& pattern) {
    static PatternCache cache;
    if (pattern.size() <= PatternCache::maxPatternBytes) {
        MutexLock guard(cache.lock);
        if (auto found = cache.compiled.find(pattern); found != cache.compiled.end()) return found->second;
    }
    auto compiled = Regex::make(pattern);
    if (!compiled) return std::nullopt;
    if (pattern.size() <= PatternCache::maxPatternBytes) {
        MutexLock guard(cache.lock);
        // Emptying comes before inserting, so the map never exceeds its bound: with 512 entries
        // held, the next insertion leaves just one.
        if (cache.compiled.size() >= PatternCache::maxEntries) cache.compiled.clear();
        cache.compiled.emplace(pattern, *compiled);
    }
    return std::move(*compiled);
}

bool isSeparator(const ConfigValue::Dict& dict) {
    return flagOf(dict, "separator");
}

// The entries of a key that takes one value or a list of them.
std::vector<const ConfigValue*> elementsOf(const ConfigValue& value) {
    // The pointers borrow from `value`, which must outlive the result. An empty list gives no
    // elements, while a value that is not a list stands as its own single element.
    std::vector<const ConfigValue*> elements;
    if (const ConfigValue::Array* list = value.arrayValue()) {
        for (const ConfigValue& element : *list)
            elements.push_back(&element);
    } else {
        elements.push_back(&value);
    }
    return elements;
}

// Recurses through buildSubmenuAction and buildAction, which is how submenus inside submenus are
// read. Items are appended in the order of the configuration, and the first load error ends the
// whole submenu.
Expected<void, ActionError> readSubmenu(const ConfigValue& value, const BuildContext& context,
                                        ExtensionAction& action) {
    for (const ConfigValue* element : elementsOf(value)) {
        ConfigValue::Dict marker;
        const ConfigValue::Dict* dict = element->dictValue();
        // In a module a bare function may stand for an item; it is treated as a dictionary holding
        // only "code". `marker` is declared outside this block because `dict` points to it for the
        // rest of the iteration.
        if (!dict && context.isModule && ModuleExtension::functionIndex(element)) {
            marker["code"] = *element;
            dict = &marker;
        }
        if (!dict) return failure(invalid("error.config.submenuItemNotDict"));
        if (isSeparator(*dict)) continue;
        auto built = buildSubmenuAction(*dict, context);
        if (!built) return failure(built.error());
        // An empty optional means the item was skipped and logged; its siblings are still read.
        if (*built) action.submenu.push_back(std::move(**built));
    }
    return {};
}

} // namespace

// The kind is settled first, so its error wins over that of any other key. An unsupported
// expression is returned only for this action's own "regex": one further down in the submenu has
// already been turned into a skipped item.
Expected<ExtensionAction, ActionError> buildAction(const ConfigValue::Dict& dict,
                                                   const BuildContext& context) {
    std::string title = localizedOf(dict, "title", context.languages).value_or(context.extensionName);
    auto kind = resolveActionKind(dict, context);
    if (!kind) return failure(kind.error());

    ExtensionAction action(std::move(title), std::move(*kind));
    const ConfigValue* titleValue = entry(dict, "title");
    action.hasLocalizedTitle = titleValue && titleValue->hasLocalizedEntry(context.languages);
    // Provisional: a "submenu" key further down clears it again, since an action that opens a
    // submenu is more than a label.
    action.labelOnly = action.kind.is<ExtensionActionKind::NoOp>() && context.isModule;
    action.icon = textOf(dict, "icon");
    action.identifier = textOf(dict, "identifier");

    if (has(dict, "requirements")) {
        // The requirements the action was constructed with are replaced, not extended, once the
        // key is present.
        action.requirements.clear();
        for (const std::string& text : textListOf(dict, "requirements")) {
            auto requirement = Requirement::parse(text);
            if (!requirement) return failure(invalid("error.config.unknownRequirement", {text}));
            action.requirements.push_back(std::move(*requirement));
        }
    }

    bool regexSettled = false;
    if (context.isModule) {
        // There are three outcomes: an error refuses the action, a regex settles the matter, and
        // an empty result falls through to reading the key as pattern text below.
        auto compiled = ModuleExtension::regex(entry(dict, "regex"));
        if (!compiled) return unexpected(ActionError(compiled.error()));
        if (*compiled) {
            action.regex = std::move(**compiled);
            regexSettled = true;
        }
    }
    if (!regexSettled) {
        if (auto pattern = textOf(dict, "regex")) {
            auto compiled = compiledPattern(*pattern);
            if (!compiled) return failure(invalid("error.config.badRegex", {*pattern}));
            action.regex = std::move(*compiled);
        }
    }

    action.requiredApps = textListOf(dict, "requiredapps");
    action.excludedApps = textListOf(dict, "excludedapps");

    if (auto before = textOf(dict, "before")) {
        // Matching ignores case, but the error quotes the text as it was written.
        auto step = beforeStepFromRaw(Text::lowercased(*before));
        if (!step) return failure(invalid("error.config.unknownBefore", {*before}));
        action.before = step;
    }
    if (auto after = textOf(dict, "after")) {
        auto step = afterStepFromRaw(Text::lowercased(*after));
        if (!step) return failure(invalid("error.config.unknownAfter", {*after}));
        action.after = step;
    }

    action.stayVisible = flagOf(dict, "stayvisible");
    action.captureHtml = flagOf(dict, "capturehtml");
    action.restorePasteboard = flagOf(dict, "restorepasteboard");

    // "app" comes before the entries of "apps", and both may be given. Entries that yield no app
    // are dropped without an error.
    std::vector<const ConfigValue*> appEntries;
    if (const ConfigValue* app = entry(dict, "app")) appEntries.push_back(app);
    if (const ConfigValue* apps = entry(dict, "apps")) {
        for (const ConfigValue* element : elementsOf(*apps))
            appEntries.push_back(element);
    }
    for (const ConfigValue* appEntry : appEntries) {
        if (auto app = readAssociatedApp(*appEntry)) action.apps.push_back(std::move(*app));
    }

    if (const ConfigValue* submenu = entry(dict, "submenu")) {
        if (context.isModule) {
            if (auto index = ModuleExtension::functionIndex(submenu)) {
                auto allowed = requireDynamic(context, L10n::t("error.config.thing.submenuFunction"));
                if (!allowed) return failure(allowed.error());
                // Only the function's index is kept and the static submenu stays empty. The return
                // skips readSubmenu, which would refuse the function for not being a dictionary.
                action.submenuFunction = *index;
                action.labelOnly = false;
                return action;
            }
        }
        action.labelOnly = false;
        auto read = readSubmenu(*submenu, context, action);
        if (!read) return unexpected(read.error());
    }
    return action;
}

// Three results: an action, an empty optional when its expression was refused, or a load error
// that the caller must pass on.
Expected<std::optional<ExtensionAction>, ExtensionLoadError> buildSubmenuAction(const ConfigValue::Dict& dict,
                                                                                const BuildContext& context) {
    auto built = buildAction(dict, context);
    if (built) return std::optional<ExtensionAction>(std::move(*built));
    if (auto* regexError = std::get_if<ModuleExtension::UnsupportedRegex>(&built.error())) {
        logSkippedAction(dict, *regexError, context.extensionName);
        return std::optional<ExtensionAction>();
    }
    // The variant has just two alternatives and the other was handled above, so this get cannot
    // throw.
    return unexpected(std::get<ExtensionLoadError>(built.error()));
}

void logSkippedAction(const ConfigValue::Dict& action, const ModuleExtension::UnsupportedRegex& error,
                      const std::string& source) {
    std::string title = textOf(action, "title").value_or("?");
    VelmoLog::shared().write("액션 \"" + title + "\"을 건너뜁니다: " + error.message(), source);
}

ConfigValue::Dict applyActionDefaults(const ConfigValue::Dict& defaults, const ConfigValue::Dict& action) {
    bool namesOwnKind = false;
    for (const std::string& key : actionKindKeys()) {
        if (key != "applescriptcall" && has(action, key)) namesOwnKind = true;
    }
    ConfigValue::Dict merged = defaults;
    // The package's kind keys go before the action's entries are laid over, so the action's own
    // survive. Otherwise an action could end up with two kinds, one of them inherited.
    if (namesOwnKind) {
        for (const std::string& key : actionKindKeys())
            merged.erase(key);
    }
    // Values are replaced whole, never merged inside. Defaults {icon: a, regex: x} with an action
    // {icon: b} give {icon: b, regex: x}.
    for (const auto& [key, value] : action)
        merged.insert_or_assign(key, value);
    return merged;
}

Expected<void, ExtensionLoadError> requireDynamic(const BuildContext& context, const std::string& thing) {
    // An exact comparison, which relies on BuildContext holding its entitlements in lower case.
    if (context.entitlements.count("dynamic")) return {};
    return unexpected(invalid("error.config.needsDynamic", {thing}));
}

} // namespace ConfigLoader

} // namespace velmo
