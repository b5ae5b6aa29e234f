// What one action does: the first kind key of its dictionary decides, in a fixed order.

#include "Base/Text.h"
#include "Extension/ConfigLoader.h"
#include "Extension/ConfigReadings.h"
#include "Extension/KeyCombo.h"
#include "Extension/PackagePath.h"

#include <fcntl.h>
#include <unistd.h>

namespace velmo {

namespace ConfigLoader {

using namespace ConfigReadings;

namespace {

// A readable rendering of a value for messages, in a YAML-like flow form.
std::string printed(const ConfigValue& value) {
    if (auto text = value.stringValue()) return *text;
    if (const bool* flag = value.boolPayload()) return *flag ? "true" : "false";
    if (const ConfigValue::Array* elements = value.arrayValue()) {
        std::string out = "[";
        for (std::size_t i = 0; i < elements->size(); ++i)
            out += (i ? ", " : "") + printed((*elements)[i]);
        return out + "]";
    }
    if (const ConfigValue::Dict* entries = value.dictValue()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, element] : *entries) {
            out += (first ? "" : ", ") + key + ": " + printed(element);
            first = false;
        }
        return out + "}";
    }
    return "null";
}

Expected<ExtensionActionKind, ExtensionLoadError> keyPressKind(const ConfigValue& combos,
                                                               const ConfigValue::Dict& action) {
    std::vector<const ConfigValue*> elements;
    if (const ConfigValue::Array* list = combos.arrayValue()) {
        for (const ConfigValue& element : *list)
            elements.push_back(&element);
    } else {
        elements.push_back(&combos);
    }
    ExtensionActionKind::KeyStrokes strokes;
    for (const ConfigValue* element : elements) {
        if (const std::string* text = element->stringPayload()) {
            auto steps = KeyComboParser::parseSequence(*text);
            if (!steps) return unexpected(invalid("error.config.badKeyCombo", {*text}));
            strokes.steps.insert(strokes.steps.end(), steps->begin(), steps->end());
        } else {
            auto step = KeyComboParser::parse(*element);
            if (!step) return unexpected(invalid("error.config.badKeyCombo", {printed(*element)}));
            strokes.steps.push_back(*step);
        }
    }
    std::string target = textOf(action, "keycombotarget").value_or("session");
    auto parsedTarget = keyComboTargetFromRaw(Text::lowercased(target));
    if (!parsedTarget) return unexpected(invalid("error.config.unknownKeyComboTarget", {target}));
    strokes.target = *parsedTarget;
    return ExtensionActionKind(std::move(strokes));
}

Expected<ExtensionActionKind, ExtensionLoadError> appleScriptKind(const ConfigValue::Dict& action,
                                                                  const BuildContext& context) {
    const ConfigValue* callValue = entry(action, "applescriptcall");
    const ConfigValue::Dict* call = callValue ? callValue->dictValue() : nullptr;

    std::optional<ScriptSource> source;
    std::optional<std::string> callFile = call ? textOf(*call, "file") : std::nullopt;
    std::optional<std::string> scriptFile = textOf(action, "applescriptfile");
    if (callFile || scriptFile) {
        auto path = resolveScriptFile(callFile ? *callFile : *scriptFile, context);
        if (!path) return unexpected(path.error());
        source = ScriptSource::file(std::move(*path));
    } else if (auto script = textOf(action, "applescript")) {
        source = ScriptSource::inlineScript(std::move(*script));
    } else {
        return unexpected(invalid("error.config.noAppleScriptSource"));
    }

    ExtensionActionKind::AppleScript kind{std::move(*source), std::nullopt, {}};
    if (call) {
        kind.handler = textOf(*call, "handler");
        if (!kind.handler) return unexpected(invalid("error.config.noHandler"));
        kind.parameters = textListOf(*call, "parameters");
    }
    return ExtensionActionKind(std::move(kind));
}

Expected<ExtensionActionKind, ExtensionLoadError> shellScriptKind(const ConfigValue::Dict& action,
                                                                  const BuildContext& context) {
    ExtensionActionKind::ShellScript kind{ScriptSource::inlineScript({}), textOf(action, "interpreter"),
                                          textOf(action, "stdin"), ShellMode::login};
    std::string mode = textOf(action, "shellmode").value_or("login");
    auto parsedMode = shellModeFromRaw(Text::lowercased(mode));
    if (!parsedMode) return unexpected(invalid("error.config.unknownShellMode", {mode}));
    kind.mode = *parsedMode;

    if (auto file = textOf(action, "shellscriptfile")) {
        auto path = resolveScriptFile(*file, context);
        if (!path) return unexpected(path.error());
        // Without an interpreter the file is run by itself, so it must say how: a ".sh" file goes to
        // the shell, older packages were allowed anything, newer ones need an executable "#!" file.
        bool runnable = kind.interpreter || Text::lowercased(*path).ends_with(".sh") ||
                        (context.duradorVersion && *context.duradorVersion < 4035) ||
                        isExecutableScript(context.directory / *path);
        if (!runnable) return unexpected(invalid("error.config.interpreterNeededFor", {*path}));
        kind.script = ScriptSource::file(std::move(*path));
    } else if (auto script = textOf(action, "shellscript")) {
        if (!kind.interpreter) return unexpected(invalid("error.config.shellNeedsInterpreter"));
        kind.script = ScriptSource::inlineScript(std::move(*script));
    } else {
        return unexpected(invalid("error.config.shellNeedsInterpreter"));
    }
    return ExtensionActionKind(std::move(kind));
}

const std::vector<std::string>& javaScriptSuffixes() {
    static const std::vector<std::string> suffixes = {".js", ".ts", ".js.lzfse", ".ts.lzfse"};
    return suffixes;
}

} // namespace

const std::set<std::string, std::less<>>& actionKindKeys() {
    static const std::set<std::string, std::less<>> keys = {
        "url",          "keycombo",        "keycombos",       "servicename",
        "shortcutname", "applescript",     "applescriptfile", "applescriptcall",
        "shellscript",  "shellscriptfile", "javascript",      "javascriptfile",
    };
    return keys;
}

Expected<ExtensionActionKind, ExtensionLoadError> resolveActionKind(const ConfigValue::Dict& action,
                                                                    const BuildContext& context) {
    if (context.isModule) {
        // A module's actions are its functions; every other key was settled when it ran.
        auto index = ModuleExtension::functionIndex(entry(action, "code"));
        if (index) return ExtensionActionKind(ExtensionActionKind::ModuleAction{*index});
        return ExtensionActionKind(ExtensionActionKind::NoOp{});
    }
    if (auto url = textOf(action, "url")) {
        return ExtensionActionKind(
            ExtensionActionKind::Url{*url, flagOf(action, "cleanquery"), flagOf(action, "spacesasplus")});
    }
    if (const ConfigValue* combos = entry(action, "keycombos")) return keyPressKind(*combos, action);
    if (const ConfigValue* combo = entry(action, "keycombo")) return keyPressKind(*combo, action);
    if (auto name = textOf(action, "servicename"))
        return ExtensionActionKind(ExtensionActionKind::Service{*name});
    if (auto name = textOf(action, "shortcutname"))
        return ExtensionActionKind(ExtensionActionKind::Shortcut{*name});
    if (entry(action, "applescript") || entry(action, "applescriptfile") ||
        entry(action, "applescriptcall")) {
        return appleScriptKind(action, context);
    }
    if (entry(action, "shellscript") || entry(action, "shellscriptfile"))
        return shellScriptKind(action, context);
    if (auto file = textOf(action, "javascriptfile")) {
        auto path = resolveScriptFile(*file, context, &javaScriptSuffixes());
        if (!path) return unexpected(path.error());
        return ExtensionActionKind(ExtensionActionKind::JavaScript{ScriptSource::file(std::move(*path))});
    }
    if (auto script = textOf(action, "javascript")) {
        return ExtensionActionKind(
            ExtensionActionKind::JavaScript{ScriptSource::inlineScript(std::move(*script))});
    }
    return ExtensionActionKind(ExtensionActionKind::NoOp{});
}

Expected<std::string, ExtensionLoadError> resolveScriptFile(std::string_view path,
                                                            const BuildContext& context,
                                                            const std::vector<std::string>* suffixes) {
    auto location = PackagePath::resolve(path, context.directory);
    if (!location) return unexpected(invalid("error.config.pathOutsidePackage", {std::string(path)}));
    if (suffixes) {
        std::string lowered = Text::lowercased(path);
        bool allowed = false;
        for (const std::string& suffix : *suffixes)
            allowed = allowed || lowered.ends_with(suffix);
        if (!allowed) return unexpected(invalid("error.config.notScriptFile", {std::string(path)}));
    }
    // A link inside the package may point anywhere; what it reaches must still be the package's.
    if (!PackagePath::staysInside(*location, context.directory)) {
        std::error_code ignored;
        if (!std::filesystem::exists(*location, ignored)) {
            return unexpected(invalid("error.config.fileMissing", {std::string(path)}));
        }
        return unexpected(invalid("error.config.pathOutsidePackage", {std::string(path)}));
    }
    return Text::trimmed(path, Text::Whitespace::spacesAndTabs);
}

bool isExecutableScript(const std::filesystem::path& file) {
    if (::access(file.c_str(), X_OK) != 0) return false;
    // Not blocking on open: a pipe must not hold the reader up. A folder fails the read.
    int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return false;
    char bytes[2] = {0, 0};
    ssize_t count = ::read(descriptor, bytes, sizeof bytes);
    ::close(descriptor);
    return count == 2 && bytes[0] == '#' && bytes[1] == '!';
}

std::optional<AssociatedApp> readAssociatedApp(const ConfigValue& value) {
    const ConfigValue::Dict* dict = value.dictValue();
    if (!dict || dict->empty()) return std::nullopt;
    auto name = textOf(*dict, "name");
    if (!name) return std::nullopt;
    AssociatedApp app;
    app.name = std::move(*name);
    app.link = textOf(*dict, "link");
    app.checkInstalled = flagOf(*dict, "checkinstalled");
    app.bundleIdentifiers = textListOf(*dict, "bundleidentifiers");
    for (std::string& single : textListOf(*dict, "bundleidentifier"))
        app.bundleIdentifiers.push_back(std::move(single));
    return app;
}

} // namespace ConfigLoader

} // namespace velmo
