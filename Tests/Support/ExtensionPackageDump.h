/*
 * Builds the text by appending line after line to one string. package() writes the package's own
 * fields and its options, then hands the string to action(), which calls itself for submenus and
 * takes the one-line parts from kind(), requirement(), script() and list(). Configuration values
 * go through value(), which descends into arrays and dictionaries. No function keeps state between
 * calls, and lines come out in the order of the statements here, so moving a statement changes the
 * text of packages that have that field.
 */
#pragma once

// A readable, complete text form of a package as the configuration reader made it, for tests that
// compare whole packages. Every field that differs from its default is written, one per line,
// nested by indentation; fields at their defaults are left out, so the text stays short and two
// packages that print alike are alike.

#include "Extension/ExtensionPackage.h"
#include "Extension/KeyCombo.h"

#include <cstdio>
#include <string>
#include <vector>

namespace velmo {

namespace ExtensionPackageDump {

// The kinds are tried in turn, and the first accessor that answers decides the form. The parameter
// hides the function's own name, so the recursive calls below have to be qualified; requirement()
// and action() do the same for the same reason.
inline std::string value(const ConfigValue& value) {
    if (const std::string* text = value.stringPayload()) {
        std::string shown;
        // A NUL character is spelled out as a backslash and a zero, so it stays visible in a
        // failure message and does not cut the text short where it is handled as a C string.
        for (char c : *text)
            shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        return "\"" + shown + "\"";
    }
    // A value that has a text form but no string payload is written bare. The quotes above thus
    // keep the two apart: the string 5 prints as "5", a non-string whose text is 5 prints as 5.
    if (auto text = value.stringValue()) return *text;
    if (const bool* flag = value.boolPayload()) return *flag ? "true" : "false";
    if (const ConfigValue::Array* elements = value.arrayValue()) {
        std::string out = "[";
        for (std::size_t i = 0; i < elements->size(); ++i)
            out += (i ? ", " : "") + ExtensionPackageDump::value((*elements)[i]);
        return out + "]";
    }
    if (const ConfigValue::Dict* entries = value.dictValue()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, element] : *entries) {
            out += (first ? "" : ", ") + key + ": " + ExtensionPackageDump::value(element);
            first = false;
        }
        return out + "}";
    }
    // Reached when no accessor answered. Empty arrays and dictionaries do not end here: they print
    // as [] and {}.
    return "null";
}

// Joins the texts as they are, without quotes: the two texts a and b give [a, b], and no texts
// give [].
inline std::string list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? ", " : "") + texts[i];
    return out + "]";
}

inline std::string requirement(const Requirement& requirement) {
    // Indexed by the numeric value of the requirement's kind, so the order must follow
    // Requirement::Kind: a kind added there needs its name at the same position here, or later
    // names shift. The entries "option" and "not" are not read, since the switch handles those
    // kinds, but they hold the places of the names after them.
    static const char* const names[] = {"option", "not",        "text",       "copy",  "cut",     "paste",
                                        "url",    "isurl",      "urls",       "email", "emails",  "path",
                                        "html",   "formatting", "misspelled", "word",  "fileRefs"};
    switch (requirement.kind()) {
    case Requirement::Kind::option:
        return "option(" + requirement.optionId() + "=" + requirement.optionValue() + ")";
    case Requirement::Kind::not_:
        // A negation wraps another requirement, which is printed by recursion: the negation of an
        // option a with value b gives !option(a=b).
        return "!" + ExtensionPackageDump::requirement(*requirement.inner());
    default:
        return names[static_cast<int>(requirement.kind())];
    }
}

inline std::string script(const ScriptSource& source) {
    return (source.kind == ScriptSource::Kind::file ? "file " : "inline ") + source.text;
}

// get() gives a null pointer unless the action holds the kind asked for, so one branch at most
// applies. Optional parts add their word only when they are set.
inline std::string kind(const ExtensionActionKind& kind) {
    if (auto* url = kind.get<ExtensionActionKind::Url>()) {
        return "url " + url->urlTemplate + (url->cleanQuery ? " cleanQuery" : "") +
               (url->spacesAsPlus ? " spacesAsPlus" : "");
    }
    if (auto* keys = kind.get<ExtensionActionKind::KeyStrokes>()) {
        std::string out = "keyPress " + std::string(rawValue(keys->target)) + " [";
        for (std::size_t i = 0; i < keys->steps.size(); ++i) {
            // Large enough for either form: a press needs at most 10 digits, 3 characters and 16
            // hex digits, a wait 5 characters and 20 more.
            char step[64];
            // A step is either a key press or a wait, so a null press means that the wait can be
            // read without a test. Key code 8 with flags 0x100000 prints as 8/0x100000, a pause of
            // 50 as wait 50.
            if (auto* press = keys->steps[i].pressValue()) {
                std::snprintf(step, sizeof step, "%u/0x%llx", unsigned(press->keyCode),
                              static_cast<unsigned long long>(press->flags));
            } else {
                std::snprintf(step, sizeof step, "wait %lld",
                              static_cast<long long>(keys->steps[i].waitValue()->milliseconds));
            }
            out += (i ? ", " : "") + std::string(step);
        }
        return out + "]";
    }
    if (auto* service = kind.get<ExtensionActionKind::Service>()) return "service " + service->name;
    if (auto* shortcut = kind.get<ExtensionActionKind::Shortcut>()) return "shortcut " + shortcut->name;
    if (auto* apple = kind.get<ExtensionActionKind::AppleScript>()) {
        return "appleScript " + script(apple->script) +
               (apple->handler ? " handler " + *apple->handler : "") +
               (apple->parameters.empty() ? "" : " parameters " + list(apple->parameters));
    }
    // The mode is written for every shell script, unlike the interpreter and the input, which
    // appear only when set.
    if (auto* shell = kind.get<ExtensionActionKind::ShellScript>()) {
        return "shellScript " + script(shell->script) +
               (shell->interpreter ? " interpreter " + *shell->interpreter : "") +
               (shell->stdin ? " stdin " + *shell->stdin : "") + " mode " +
               std::string(rawValue(shell->mode));
    }
    if (auto* js = kind.get<ExtensionActionKind::JavaScript>()) return "javaScript " + script(js->script);
    if (auto* module = kind.get<ExtensionActionKind::ModuleAction>())
        return "moduleAction " + std::to_string(module->index);
    return "none";
}

// Appends the action to out. The title line starts at the indent and the fields stand two columns
// deeper, under the title; submenu items go two deeper again. For a top-level action that is
// columns 0, 2 and 4.
inline void action(const ExtensionAction& action, const std::string& indent, std::string& out) {
    out += indent + "- " + action.title + (action.hasLocalizedTitle ? " (localized)" : "") + ": " +
           ExtensionPackageDump::kind(action.kind) + "\n";
    std::string in = indent + "  ";
    if (action.icon) out += in + "icon: " + *action.icon + "\n";
    if (action.identifier) out += in + "identifier: " + *action.identifier + "\n";
    // The default is a list holding just the text requirement, not an empty list. An action with
    // no requirements at all therefore prints requirements: [].
    if (action.requirements != std::vector<Requirement>{Requirement::text()}) {
        std::vector<std::string> texts;
        for (const Requirement& each : action.requirements)
            texts.push_back(requirement(each));
        out += in + "requirements: " + list(texts) + "\n";
    }
    if (action.regex) out += in + "regex: " + action.regex->pattern() + "\n";
    if (!action.requiredApps.empty()) out += in + "requiredApps: " + list(action.requiredApps) + "\n";
    if (!action.excludedApps.empty()) out += in + "excludedApps: " + list(action.excludedApps) + "\n";
    if (action.before) out += in + "before: " + std::string(rawValue(*action.before)) + "\n";
    if (action.after) out += in + "after: " + std::string(rawValue(*action.after)) + "\n";
    if (action.stayVisible) out += in + "stayVisible\n";
    if (action.captureHtml) out += in + "captureHtml\n";
    if (action.restorePasteboard) out += in + "restorePasteboard\n";
    for (const AssociatedApp& app : action.apps) {
        out += in + "app: " + app.name + (app.link ? " link " + *app.link : "") +
               (app.checkInstalled ? " checkInstalled" : "") + " " + list(app.bundleIdentifiers) + "\n";
    }
    // Tests whether a number is present, not its value, so function 0 is written too.
    if (action.submenuFunction)
        out += in + "submenuFunction: " + std::to_string(*action.submenuFunction) + "\n";
    if (action.labelOnly) out += in + "labelOnly\n";
    if (!action.submenu.empty()) {
        out += in + "submenu:\n";
        for (const ExtensionAction& each : action.submenu)
            ExtensionPackageDump::action(each, in + "  ", out);
    }
}

// Identifier and name are written for every package, so even one with nothing else set gives two
// lines.
inline std::string package(const ExtensionPackage& package) {
    std::string out = "identifier: " + package.identifier + "\nname: " + package.name +
                      (package.hasLocalizedName ? " (localized)" : "") + "\n";
    if (package.icon) out += "icon: " + *package.icon + "\n";
    if (package.description) out += "description: " + *package.description + "\n";
    if (!package.entitlements.empty()) out += "entitlements: " + list(package.entitlements) + "\n";
    if (package.duradorVersion) out += "duradorVersion: " + std::to_string(*package.duradorVersion) + "\n";
    // A flag is written as its bare name, since it appears only when true.
    if (package.usesJavaScript) out += "usesJavaScript\n";
    if (package.module) out += "module: " + *package.module + "\n";
    if (package.jsHost) out += "jsHost\n";
    if (package.population) out += "population: " + std::to_string(*package.population) + "\n";
    for (const auto& [key, each] : package.actionDefaults)
        out += "actionDefault " + key + ": " + value(each) + "\n";
    if (!package.senseIntents.empty()) out += "senseIntents: " + list(package.senseIntents) + "\n";
    if (package.senseCategory) out += "senseCategory: " + *package.senseCategory + "\n";
    for (const ExtensionOption& option : package.options) {
        out += "option " + option.identifier + " (" + std::string(rawValue(option.kind)) +
               "): " + option.label + "\n";
        if (option.description) out += "  description: " + *option.description + "\n";
        if (option.defaultValue) {
            // A string default is put in quotes and a flag is not, so the string "true" and the
            // flag true print differently.
            const std::string* text = option.defaultValue->stringPayload();
            const bool* flag = option.defaultValue->boolPayload();
            out +=
                "  default: " + (text ? "\"" + *text + "\"" : std::string(flag && *flag ? "true" : "false")) +
                "\n";
        }
        if (!option.values.empty()) out += "  values: " + list(option.values) + "\n";
        if (!option.valueLabels.empty()) out += "  valueLabels: " + list(option.valueLabels) + "\n";
        if (option.multiline) out += "  multiline\n";
        if (option.allowNone) out += "  allowNone\n";
    }
    if (!package.actions.empty()) out += "actions:\n";
    // The empty indent puts the dash of each top-level action in the first column, right below the
    // heading.
    for (const ExtensionAction& each : package.actions)
        action(each, "", out);
    return out;
}

} // namespace ExtensionPackageDump

} // namespace velmo
