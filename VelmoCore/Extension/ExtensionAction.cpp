/*
 * Gives the parts of an extension action their configuration words, their display names and their
 * equality. One table per enumeration serves both directions, so a word written by rawValue reads
 * back to the same value. Comparing two kinds first checks that they hold the same alternative and
 * then picks the payloadEqual overload for it. Texts in these comparisons go through canonical
 * equivalence rather than byte equality, so the same visible text in two Unicode forms does not
 * make two actions differ.
 */
#include "Extension/ExtensionAction.h"

#include "Base/RawNames.h"
#include "Base/Text.h"
#include "Locale/L10n.h"

#include <algorithm>
#include <utility>

namespace velmo {

namespace {

// A new enumerator needs a row here and a larger count in the type; the compiler does not connect
// the table with the enumeration.
constexpr RawNameTable<BeforeStep, 4> beforeStepNames = {{
    {BeforeStep::cut, "cut"},
    {BeforeStep::copy, "copy"},
    {BeforeStep::paste, "paste"},
    {BeforeStep::pastePlain, "paste-plain"},
}};

// Kept apart from the table for BeforeStep although four words are the same, because each word
// must lead to the enumeration of its own setting.
constexpr RawNameTable<AfterStep, 11> afterStepNames = {{
    {AfterStep::cut, "cut"},
    {AfterStep::copy, "copy"},
    {AfterStep::paste, "paste"},
    {AfterStep::pastePlain, "paste-plain"},
    {AfterStep::duradorAppear, "durador-appear"},
    {AfterStep::copySelection, "copy-selection"},
    {AfterStep::showStatus, "show-status"},
    {AfterStep::copyResult, "copy-result"},
    {AfterStep::pasteResult, "paste-result"},
    {AfterStep::showResult, "show-result"},
    {AfterStep::previewResult, "preview-result"},
}};

constexpr RawNameTable<ShellMode, 3> shellModeNames = {{
    {ShellMode::login, "login"},
    {ShellMode::nonlogin, "nonlogin"},
    {ShellMode::none, "none"},
}};

constexpr RawNameTable<KeyComboTarget, 3> keyComboTargetNames = {{
    {KeyComboTarget::session, "session"},
    {KeyComboTarget::app, "app"},
    {KeyComboTarget::hid, "hid"},
}};

// An "é" stored as one code point equals an "e" followed by a combining accent, which == on the
// strings would tell apart.
bool textEqual(const std::string& a, const std::string& b) {
    return Text::canonicallyEqual(a, b);
}

using Kind = ExtensionActionKind;

// The payloadEqual overloads list their fields by hand, so a field added to a payload has to be
// added here too or two differing actions will compare equal.
bool payloadEqual(const Kind::Url& a, const Kind::Url& b) {
    return textEqual(a.urlTemplate, b.urlTemplate) && a.cleanQuery == b.cleanQuery &&
           a.spacesAsPlus == b.spacesAsPlus;
}
bool payloadEqual(const Kind::KeyStrokes& a, const Kind::KeyStrokes& b) {
    return a.steps == b.steps && a.target == b.target;
}
bool payloadEqual(const Kind::Service& a, const Kind::Service& b) {
    return textEqual(a.name, b.name);
}
// Same test as for Service, yet a service and a shortcut of one name never compare equal, because
// the alternatives are compared before any payload.
bool payloadEqual(const Kind::Shortcut& a, const Kind::Shortcut& b) {
    return textEqual(a.name, b.name);
}
bool payloadEqual(const Kind::AppleScript& a, const Kind::AppleScript& b) {
    // The script compares through ScriptSource's own operator, which also looks at whether it is
    // inline text or a file.
    return a.script == b.script && Text::canonicallyEqualOptional(a.handler, b.handler) &&
           Text::canonicallyEqualLists(a.parameters, b.parameters);
}
bool payloadEqual(const Kind::ShellScript& a, const Kind::ShellScript& b) {
    return a.script == b.script && Text::canonicallyEqualOptional(a.interpreter, b.interpreter) &&
           Text::canonicallyEqualOptional(a.stdin, b.stdin) && a.mode == b.mode;
}
bool payloadEqual(const Kind::JavaScript& a, const Kind::JavaScript& b) {
    return a.script == b.script;
}
bool payloadEqual(const Kind::ModuleAction& a, const Kind::ModuleAction& b) {
    return a.index == b.index;
}
// There is no payload to differ, but the overload must exist: the visit below is compiled for
// every alternative.
bool payloadEqual(const Kind::NoOp&, const Kind::NoOp&) {
    return true;
}

} // namespace

std::string_view rawValue(BeforeStep step) {
    return RawNames::nameOf(beforeStepNames, step);
}
std::string_view rawValue(AfterStep step) {
    return RawNames::nameOf(afterStepNames, step);
}
std::string_view rawValue(ShellMode mode) {
    return RawNames::nameOf(shellModeNames, mode);
}
std::string_view rawValue(KeyComboTarget target) {
    return RawNames::nameOf(keyComboTargetNames, target);
}
// Words that belong only to the other table give nothing: "copy-result" is an after step and no
// before step.
std::optional<BeforeStep> beforeStepFromRaw(std::string_view raw) {
    return RawNames::valueOf(beforeStepNames, raw);
}
std::optional<AfterStep> afterStepFromRaw(std::string_view raw) {
    return RawNames::valueOf(afterStepNames, raw);
}
std::optional<ShellMode> shellModeFromRaw(std::string_view raw) {
    return RawNames::valueOf(shellModeNames, raw);
}
std::optional<KeyComboTarget> keyComboTargetFromRaw(std::string_view raw) {
    return RawNames::valueOf(keyComboTargetNames, raw);
}

bool operator==(const ScriptSource& a, const ScriptSource& b) {
    // The kind counts as well: an inline script whose text is "run.js" differs from the file
    // "run.js".
    return a.kind == b.kind && textEqual(a.text, b.text);
}

bool ExtensionActionKind::isRunnable() const {
    return !is<NoOp>();
}

std::string ExtensionActionKind::displayName() const {
    // One overload per alternative, without a catch-all, so a new alternative does not compile
    // until it has a name. JavaScript and ModuleAction share theirs, so the name cannot serve to
    // identify a kind.
    struct Name {
        std::string operator()(const Url&) const { return L10n::t("action.kind.url"); }
        std::string operator()(const KeyStrokes&) const { return L10n::t("action.kind.keyPress"); }
        std::string operator()(const Service&) const { return L10n::t("action.kind.service"); }
        std::string operator()(const Shortcut&) const { return L10n::t("action.kind.shortcut"); }
        std::string operator()(const AppleScript&) const { return "AppleScript"; }
        std::string operator()(const ShellScript&) const { return L10n::t("action.kind.shellScript"); }
        std::string operator()(const JavaScript&) const { return "JavaScript"; }
        std::string operator()(const ModuleAction&) const { return "JavaScript"; }
        std::string operator()(const NoOp&) const { return L10n::t("action.kind.none"); }
    };
    return std::visit(Name{}, value);
}

bool operator==(const ExtensionActionKind& a, const ExtensionActionKind& b) {
    // This test must stay ahead of the visit: with equal indexes std::get_if finds the same type
    // in `b`, otherwise it would return null and be dereferenced.
    if (a.value.index() != b.value.index()) return false;
    return std::visit(
        [&](const auto& left) {
            using T = std::decay_t<decltype(left)>;
            return payloadEqual(left, *std::get_if<T>(&b.value));
        },
        a.value);
}

bool operator==(const AssociatedApp& a, const AssociatedApp& b) {
    return textEqual(a.name, b.name) && Text::canonicallyEqualOptional(a.link, b.link) &&
           a.checkInstalled == b.checkInstalled &&
           Text::canonicallyEqualLists(a.bundleIdentifiers, b.bundleIdentifiers);
}

} // namespace velmo
