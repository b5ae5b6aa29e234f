/*
 * Turns a package into what a user is shown before installing it: a preview with the permissions
 * that need consent, and a text of summary lines. Both start from the same flattened list of
 * runnable actions and test the same JavaScript entitlements, so a rule changed for one has to be
 * changed for the other, or the preview and the text disagree. The staged install's summary is the
 * package's text with what it replaces and which entitlements are new appended.
 */
#include "Library/InstallSummary.h"

#include "Base/RawNames.h"
#include "Base/Text.h"
#include "Library/ExtensionLibrary.h"
#include "Locale/L10n.h"

#include <algorithm>
#include <map>
#include <set>

namespace velmo {

namespace {

// Read in both directions, by rawValue and by permissionFromRaw. A new permission needs a row
// here, an entry in allPermissions and the size raised in both.
constexpr RawNameTable<SnippetPreview::Permission, 6> permissionNames = {{
    {SnippetPreview::Permission::shell, "shell"},
    {SnippetPreview::Permission::appleScript, "appleScript"},
    {SnippetPreview::Permission::keyPress, "keyPress"},
    {SnippetPreview::Permission::network, "network"},
    {SnippetPreview::Permission::script, "script"},
    {SnippetPreview::Permission::dynamic, "dynamic"},
}};

// Flattening comes first so that the filter also reaches actions inside submenus. The filter works
// on this function's own list; the package keeps its actions as they are.
std::vector<ExtensionAction> countedActions(const ExtensionPackage& package) {
    std::vector<ExtensionAction> actions = ExtensionPackage::flattenActions(package.actions);
    std::erase_if(actions, [](const ExtensionAction& action) { return !action.kind.isRunnable(); });
    return actions;
}

template <typename Kind> bool anyOf(const std::vector<ExtensionAction>& actions) {
    return std::any_of(actions.begin(), actions.end(),
                       [](const ExtensionAction& action) { return action.kind.is<Kind>(); });
}

// Lets "Network" and "network" count as the same entitlement. Callers must look names up in lower
// case. Spellings that differ only in case fall together in the set.
std::set<std::string> lowercasedEntitlements(const ExtensionPackage& package) {
    std::set<std::string> lowered;
    for (const std::string& entitlement : package.entitlements)
        lowered.insert(Text::lowercased(entitlement));
    return lowered;
}

// The label is also the key by which installSummary groups actions, so two kinds with the same
// label are counted together. Whatever matches none of the tests is labelled JavaScript, so a new
// kind needs its own test above the last line.
std::string kindLabel(const ExtensionActionKind& kind) {
    using K = ExtensionActionKind;
    if (kind.is<K::Url>()) return L10n::t("action.kind.url");
    if (kind.is<K::KeyStrokes>()) return L10n::t("action.kind.keyPress");
    if (kind.is<K::Service>()) return L10n::t("action.kind.service");
    if (kind.is<K::Shortcut>()) return L10n::t("action.kind.shortcut");
    if (kind.is<K::AppleScript>()) return "AppleScript";
    if (kind.is<K::ShellScript>()) return L10n::t("action.kind.shellScript");
    return "JavaScript";
}

} // namespace

// The tests run in the order of the enum and each adds its permission at most once. That order
// counts: the defaulted comparison of two previews compares the lists element by element.
SnippetPreview::SnippetPreview(const ExtensionPackage& package, bool replacesExisting)
    : identifier(package.identifier), name(package.name), icon(package.icon),
      description(package.description), replacesExisting(replacesExisting) {
    using K = ExtensionActionKind;
    const auto actions = countedActions(package);
    actionCount = static_cast<std::int64_t>(actions.size());
    if (anyOf<K::ShellScript>(actions)) permissions.push_back(Permission::shell);
    if (anyOf<K::AppleScript>(actions)) permissions.push_back(Permission::appleScript);
    if (anyOf<K::KeyStrokes>(actions)) permissions.push_back(Permission::keyPress);
    // Entitlements ask for consent only when the package uses JavaScript: one that lists "network"
    // but has only URL actions ends with no permissions, and isDangerous() is false.
    if (package.usesJavaScript) {
        const auto entitlements = lowercasedEntitlements(package);
        if (entitlements.contains("network")) permissions.push_back(Permission::network);
        if (entitlements.contains("script")) permissions.push_back(Permission::script);
        // A population asks for the same consent as a dynamic entitlement; with both present the
        // permission is still added once.
        if (hasDynamicEntitlement(package) || package.population) permissions.push_back(Permission::dynamic);
    }
}

std::string_view SnippetPreview::rawValue(Permission permission) {
    return RawNames::nameOf(permissionNames, permission);
}

std::optional<SnippetPreview::Permission> SnippetPreview::permissionFromRaw(std::string_view raw) {
    return RawNames::valueOf(permissionNames, raw);
}

const std::array<SnippetPreview::Permission, 6>& SnippetPreview::allPermissions() {
    static constexpr std::array<Permission, 6> all = {Permission::shell,    Permission::appleScript,
                                                      Permission::keyPress, Permission::network,
                                                      Permission::script,   Permission::dynamic};
    return all;
}

std::string installSummary(const ExtensionPackage& package) {
    using K = ExtensionActionKind;
    std::vector<std::string> lines;
    lines.push_back(L10n::f("install.summary.identifier", {package.identifier}));

    const auto actions = countedActions(package);
    // Pairs in order of first appearance: a URL, a shell script and another URL action give (URL,
    // 2) and (shell script, 1).
    std::vector<std::pair<std::string, std::int64_t>> counts;
    for (const ExtensionAction& action : actions) {
        std::string label = kindLabel(action.kind);
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [&](const auto& count) { return count.first == label; });
        if (found == counts.end()) {
            counts.emplace_back(std::move(label), 1);
        } else {
            ++found->second;
        }
    }
    if (!counts.empty()) {
        // Stable, so labels that compare as equal keep the order in which they first appeared.
        std::stable_sort(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return Text::compare(a.first, b.first) < 0; });
        std::vector<std::string> parts;
        for (const auto& [label, count] : counts)
            parts.push_back(L10n::f("install.summary.actionCount", {label, count}));
        lines.push_back(L10n::f("install.summary.actions", {Text::joined(parts, ", ")}));
    }
    if (anyOf<K::ShellScript>(actions)) lines.push_back(L10n::t("install.summary.shell"));
    if (anyOf<K::AppleScript>(actions)) lines.push_back(L10n::t("install.summary.appleScript"));
    // Lists the entitlements as the package spells them, whether or not it uses JavaScript; only
    // the explanations below depend on that.
    if (!package.entitlements.empty())
        lines.push_back(L10n::f("install.summary.entitlements", {Text::joined(package.entitlements, ", ")}));
    if (package.usesJavaScript) {
        const auto entitlements = lowercasedEntitlements(package);
        if (entitlements.contains("network")) lines.push_back(L10n::t("install.summary.network"));
        if (entitlements.contains("script")) lines.push_back(L10n::t("install.summary.script"));
        if (hasDynamicEntitlement(package) || package.population)
            lines.push_back(L10n::t("install.summary.dynamic"));
    }
    if (package.module) {
        lines.push_back(L10n::f("install.summary.jsModule", {*package.module}));
        // Looks at the package's own list, not the filtered one: a package whose actions all run
        // nothing does not get this line.
        if (package.actions.empty()) lines.push_back(L10n::t("install.summary.jsModulePending"));
    }
    return Text::joined(lines, "\n");
}

std::string StagedInstall::installSummary() const {
    // The qualifier is needed: inside this member the plain name finds the member itself, which
    // takes no package.
    std::string text = velmo::installSummary(package);
    for (const std::string& name : replaces)
        text += L10n::f("install.summary.replaces", {name});
    if (!addedEntitlements.empty())
        text += L10n::f("install.summary.newEntitlements", {Text::joined(addedEntitlements, ", ")});
    return text;
}

} // namespace velmo
