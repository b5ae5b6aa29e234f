// One package from its parsed configuration: package facts, options and the list of actions.

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "Extension/ConfigLoader.h"
#include "Extension/ConfigReadings.h"
#include "Extension/JSHost.h"
#include "Locale/L10n.h"
#include "Sense/Session/SenseCategories.h"

namespace velmo {

namespace ConfigLoader {

using namespace ConfigReadings;

namespace {

// What a module's exports may not replace: the facts the package was installed and trusted with.
const std::set<std::string, std::less<>>& keysExportsCannotReplace() {
    static const std::set<std::string, std::less<>> keys = {
        "name",         "icon",   "identifier", "duradorversion",          "macosversion",
        "entitlements", "module", "showas",     "offersmultipleinstances",
    };
    return keys;
}

const std::vector<std::string>& moduleSuffixes() {
    static const std::vector<std::string> suffixes = {".js", ".ts", ".js.lzfse", ".ts.lzfse"};
    return suffixes;
}

// The failure of a module that no JavaScript engine can evaluate in this program.
ExtensionLoadError noRuntime(const std::string& path) {
    return invalid("error.module.loadFailed", {path, std::string("no JavaScript runtime is available")});
}

Expected<void, ExtensionLoadError> evaluateModule(ConfigValue::Dict& config, ExtensionPackage& package,
                                                  const std::string& modulePath, const JSRuntime* runtime) {
    if (!runtime) return unexpected(noRuntime(modulePath));
    package.jsHost = runtime->makeHost(package.directory, package.identifier, package.entitlements);
    auto exports = package.jsHost->loadModule(modulePath);
    if (!exports) return unexpected(exports.error());
    for (const std::string& key : actionKindKeys())
        config.erase(key);
    for (const char* key : {"actions", "action", "submenu"})
        config.erase(key);
    for (auto& [key, value] : *exports) {
        if (!keysExportsCannotReplace().count(key)) config.insert_or_assign(key, std::move(value));
    }
    return {};
}

struct ActionList {
    std::vector<ConfigValue::Dict> dicts;
};

// The action dictionaries of a package without a dynamic list. Takes the defaults over: a
// package whose only action is its top level gets them as that action without a copy.
Expected<ActionList, ExtensionLoadError> actionDicts(const ConfigValue::Dict& config,
                                                     ConfigValue::Dict defaults, const std::string& name,
                                                     bool hasModule) {
    ActionList list;
    const ConfigValue* actions = entry(config, "actions");
    if (!actions) actions = entry(config, "action");
    const ConfigValue* submenu = entry(config, "submenu");
    if (actions) {
        if (submenu) return unexpected(invalid("error.config.submenuWithActions"));
        std::vector<const ConfigValue*> items;
        if (const ConfigValue::Array* elements = actions->arrayValue()) {
            for (const ConfigValue& element : *elements)
                items.push_back(&element);
        } else {
            items.push_back(actions);
        }
        list.dicts.reserve(items.size());
        for (const ConfigValue* item : items) {
            if (const ConfigValue::Dict* dict = item->dictValue()) {
                if (flagOf(*dict, "separator")) continue;
                list.dicts.push_back(applyActionDefaults(defaults, *dict));
            } else if (hasModule && ModuleExtension::functionIndex(item)) {
                list.dicts.push_back(applyActionDefaults(defaults, {{"code", *item}}));
            } else {
                return unexpected(invalid("error.config.actionsItemNotDict"));
            }
        }
        return list;
    }
    if (submenu) {
        ConfigValue::Dict holder = std::move(defaults);
        holder.try_emplace("title", ConfigValue::string(name));
        holder.insert_or_assign("submenu", *submenu);
        list.dicts.push_back(std::move(holder));
        return list;
    }
    for (const std::string& key : actionKindKeys()) {
        if (has(defaults, key)) {
            list.dicts.push_back(std::move(defaults));
            break;
        }
    }
    return list;
}

// Walks the whole tree in place: flattening it would copy every action of a large package.
bool anyRunsJavaScript(const std::vector<ExtensionAction>& actions) {
    for (const ExtensionAction& action : actions) {
        if (action.kind.is<ExtensionActionKind::JavaScript>() || anyRunsJavaScript(action.submenu))
            return true;
    }
    return false;
}

} // namespace

const std::set<std::string, std::less<>>& topLevelKeys() {
    static const std::set<std::string, std::less<>> keys = {
        "name",
        "identifier",
        "description",
        "keywords",
        "macosversion",
        "duradorversion",
        "options",
        "entitlements",
        "actions",
        "action",
        "submenu",
        "module",
        "language",
        "showas",
        "authservicelabel",
        "authkeychain",
        "offersmultipleinstances",
        "shellscriptrationale",
        "credits",
        "note",
        "version",
        "optionstitle",
        "code",
        "auth",
        "test",
        "intents",
        "sensecategory",
    };
    return keys;
}

SystemVersion runningSystemVersion() {
    return {26, 0, 0};
}

bool meetsMacOSVersion(std::string_view required, SystemVersion system) {
    std::vector<std::int64_t> parts;
    std::string_view rest = required;
    while (true) {
        std::size_t dot = rest.find('.');
        std::string_view piece = rest.substr(0, dot);
        if (!piece.empty()) {
            if (auto number = Numbers::parseDecimalInt64(piece)) parts.push_back(*number);
        }
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    const std::int64_t have[3] = {system.major, system.minor, system.patch};
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i) {
        if (parts[i] != have[i]) return parts[i] < have[i];
    }
    return true;
}

ConfigValue::Dict actionDefaults(const ConfigValue::Dict& config) {
    ConfigValue::Dict defaults;
    for (const auto& [key, value] : config) {
        if (!topLevelKeys().count(key)) defaults.emplace(key, value);
    }
    return defaults;
}

Expected<ExtensionOption, ExtensionLoadError> buildOption(const ConfigValue& value,
                                                          const std::vector<std::string>& languages) {
    const ConfigValue::Dict* dict = value.dictValue();
    if (!dict) return unexpected(invalid("error.config.optionsItemNotDict"));
    std::string type = textOf(*dict, "type").value_or("");
    auto kind = ExtensionOption::kindFromRaw(Text::lowercased(type));
    if (!kind) return unexpected(invalid("error.config.unknownOptionType", {type}));
    std::string identifier = textOf(*dict, "identifier").value_or("");
    if (identifier.empty() && *kind != ExtensionOption::Kind::heading) {
        return unexpected(invalid("error.config.optionNoIdentifier"));
    }
    std::string label = localizedOf(*dict, "label", languages).value_or(identifier);
    ExtensionOption option(identifier, *kind, std::move(label));
    option.description = localizedOf(*dict, "description", languages);
    if (const ConfigValue* defaultValue = entry(*dict, "defaultvalue")) {
        if (*kind == ExtensionOption::Kind::boolean) {
            if (auto flag = defaultValue->boolValue()) option.defaultValue = OptionValue::boolean(*flag);
        } else if (auto text = defaultValue->stringValue()) {
            option.defaultValue = OptionValue::string(*text);
        }
    }
    option.values = textListOf(*dict, "values");
    if (const ConfigValue* labels = entry(*dict, "valuelabels")) {
        if (const ConfigValue::Array* elements = labels->arrayValue()) {
            for (const ConfigValue& element : *elements) {
                if (auto text = element.localized(languages)) option.valueLabels.push_back(std::move(*text));
            }
        }
    }
    option.multiline = flagOf(*dict, "multiline");
    option.allowNone = flagOf(*dict, "allownone");
    if (*kind == ExtensionOption::Kind::multiple && option.values.empty()) {
        return unexpected(invalid("error.config.multipleNoValues", {identifier}));
    }
    return option;
}

Expected<std::vector<ExtensionOption>, ExtensionLoadError>
buildOptions(const ConfigValue* value, const std::vector<std::string>& languages) {
    std::vector<ExtensionOption> options;
    if (!value) return options;
    auto add = [&](const ConfigValue& element) -> Expected<void, ExtensionLoadError> {
        auto option = buildOption(element, languages);
        if (!option) return unexpected(option.error());
        options.push_back(std::move(*option));
        return {};
    };
    if (const ConfigValue::Array* elements = value->arrayValue()) {
        for (const ConfigValue& element : *elements) {
            auto added = add(element);
            if (!added) return unexpected(added.error());
        }
    } else {
        auto added = add(*value);
        if (!added) return unexpected(added.error());
    }
    return options;
}

Expected<ExtensionPackage, ExtensionLoadError> build(const ConfigValue& configValue,
                                                     const std::filesystem::path& directory,
                                                     const std::string& fallbackIdentifier,
                                                     const std::vector<std::string>& preferredLanguages,
                                                     bool evaluateModules, const JSRuntime* runtime) {
    const ConfigValue::Dict* top = configValue.dictValue();
    if (!top) return unexpected(invalid("error.config.topNotDict"));
    // Read in place; only a module's exports make a merged copy to read from.
    std::optional<ConfigValue::Dict> merged;
    const ConfigValue::Dict* reading = top;

    std::string name = localizedOf(*reading, "name", preferredLanguages).value_or(fallbackIdentifier);
    std::string identifier = textOf(*reading, "identifier").value_or(fallbackIdentifier);
    ExtensionPackage package(identifier, name, directory);
    const ConfigValue* nameValue = entry(*reading, "name");
    package.hasLocalizedName = nameValue && nameValue->hasLocalizedEntry(preferredLanguages);

    if (auto required = textOf(*reading, "macosversion")) {
        if (!meetsMacOSVersion(*required, runningSystemVersion())) {
            return unexpected(invalid("error.config.macOSRequired", {*required}));
        }
    }
    package.icon = textOf(*reading, "icon");
    package.entitlements = textListOf(*reading, "entitlements");
    std::set<std::string> entitlements;
    for (const std::string& entitlement : package.entitlements)
        entitlements.insert(Text::lowercased(entitlement));
    if (entitlements.count("dynamic") && (entitlements.count("network") || entitlements.count("script"))) {
        return unexpected(invalid("error.config.dynamicWithNetworkScript"));
    }
    if (const ConfigValue* version = entry(*reading, "duradorversion"))
        package.duradorVersion = version->intValue();
    package.languages = preferredLanguages;

    const ConfigValue* moduleValue = entry(*reading, "module");
    // Any "module" but false or null means the package is written in JavaScript.
    package.usesJavaScript = moduleValue && !moduleValue->isNullish();
    if (const std::string* modulePath = moduleValue ? moduleValue->stringPayload() : nullptr) {
        BuildContext moduleContext{directory, name, std::nullopt, preferredLanguages, false, {}};
        auto path = resolveScriptFile(*modulePath, moduleContext, &moduleSuffixes());
        if (!path) return unexpected(path.error());
        package.module = *path;
        if (evaluateModules) {
            merged = *top;
            auto evaluated = evaluateModule(*merged, package, *path, runtime);
            if (!evaluated) return unexpected(evaluated.error());
            reading = &*merged;
        }
    }

    package.description = localizedOf(*reading, "description", preferredLanguages);
    package.senseIntents = ExtensionPackage::filterSenseIntents(textListOf(*reading, "intents"));
    if (auto category = textOf(*reading, "sensecategory")) {
        if (SenseCategories::keys().count(*category)) package.senseCategory = *category;
    }
    auto options = buildOptions(entry(*reading, "options"), preferredLanguages);
    if (!options) return unexpected(options.error());
    package.options = std::move(*options);

    BuildContext context{directory,
                         name,
                         package.duradorVersion,
                         preferredLanguages,
                         package.module.has_value(),
                         std::move(entitlements)};
    ConfigValue::Dict defaults = actionDefaults(*reading);

    std::optional<std::int64_t> population;
    if (package.module) population = ModuleExtension::functionIndex(entry(*reading, "actions"));
    if (population) {
        auto allowed = requireDynamic(context, L10n::t("error.config.thing.actionsFunction"));
        if (!allowed) return unexpected(allowed.error());
        package.population = population;
        defaults.insert_or_assign("title", ConfigValue::string(name));
        package.actionDefaults = std::move(defaults);
    } else {
        auto dicts = actionDicts(*reading, std::move(defaults), name, package.module.has_value());
        if (!dicts) return unexpected(dicts.error());
        package.actions.reserve(dicts->dicts.size());
        for (const ConfigValue::Dict& dict : dicts->dicts) {
            auto action = buildAction(dict, context);
            if (action) {
                package.actions.push_back(std::move(*action));
            } else if (auto* regexError = std::get_if<ModuleExtension::UnsupportedRegex>(&action.error())) {
                logSkippedAction(dict, *regexError, name);
            } else {
                return unexpected(std::get<ExtensionLoadError>(action.error()));
            }
        }
    }

    if (!package.usesJavaScript) package.usesJavaScript = anyRunsJavaScript(package.actions);
    if (package.usesJavaScript && !package.jsHost && runtime) {
        package.jsHost = runtime->makeHost(directory, identifier, package.entitlements);
    }
    return package;
}

} // namespace ConfigLoader

} // namespace velmo
