/*
 * Lays store translations over packages in two stages. The constructor files copies of the entries
 * under folded keys, and `entry` folds its arguments with the same `lookupKey`, so the two sides
 * must not drift apart. `localized` then settles the new name through `displayName` before it
 * touches any action, because titles that repeat the old name have to follow the new one. The
 * remaining titles go through an index built for that one call.
 */
#include "Extension/ExtensionNames.h"

#include "Base/Text.h"

namespace velmo {

namespace {

// Composition comes last, so the key ends up in NFC whatever lower-casing yields.
std::string lookupKey(std::string_view text) {
    return Text::nfc(Text::lowercased(text));
}

// The store's title translations keyed by the canonical form of the title, so that a title the
// package writes decomposed still finds its entry; letter case still counts.
using TitleIndex = std::map<std::string, const StoreEntry::LanguageTexts*>;

// Holds references and a pointer only, so it must not outlive the names and the index it is given;
// `localized` uses it as a temporary within one statement.
struct TitleTranslation {
    const std::string& newName;
    const std::string& oldName;
    bool renamed;
    const TitleIndex* titles; // nothing when the store has no titles for the package
    std::string_view language;

    // Every action at any depth, with an explicit list of pending submenus rather than recursion.
    void apply(std::vector<ExtensionAction>& actions) const {
        // The pointers into the tree stay valid because only titles are assigned and no list is
        // resized. The visiting order doesn't matter, as each title depends on its own action
        // alone.
        std::vector<std::vector<ExtensionAction>*> pending{&actions};
        while (!pending.empty()) {
            auto* list = pending.back();
            pending.pop_back();
            for (auto& action : *list) {
                action.title = title(action);
                pending.push_back(&action.submenu);
            }
        }
    }

    // With "Notes" renamed to "Notizen", an action "Notes" becomes "Notizen" even if its title is
    // already localised, while "Notes list" goes on to the store's titles.
    std::string title(const ExtensionAction& action) const {
        // An action named after the package follows the package's new name, localised or not.
        if (renamed && Text::canonicallyEqual(action.title, oldName)) return newName;
        if (action.hasLocalizedTitle || !titles) return action.title;
        const auto found = titles->find(Text::nfc(action.title));
        if (found == titles->end()) return action.title;
        return StoreEntry::localizedValue(*found->second, language).value_or(action.title);
    }
};

} // namespace

ExtensionNames::ExtensionNames(const std::vector<StoreEntry>& entries) {
    for (const auto& entry : entries) {
        const bool hasNames = entry.names && !entry.names->empty();
        const bool hasTitles = entry.titles && !entry.titles->empty();
        if (!hasNames && !hasTitles) continue;
        // The two maps settle duplicates separately: an entry that loses its identifier to an
        // earlier one can still be found by its shortcode. One without an identifier is reachable
        // by shortcode alone.
        if (entry.identifier) byIdentifier_.try_emplace(lookupKey(*entry.identifier), entry);
        byShortcode_.try_emplace(lookupKey(entry.shortcode), entry);
    }
}

const ExtensionNames& ExtensionNames::empty() {
    static const ExtensionNames index{std::vector<StoreEntry>{}};
    return index;
}

// An identifier match ends the search even if that entry has only titles; names under the
// shortcode's entry are then not consulted.
std::optional<StoreEntry> ExtensionNames::entry(std::string_view identifier,
                                                const std::optional<std::string>& shortcode) const {
    if (const auto found = byIdentifier_.find(lookupKey(identifier)); found != byIdentifier_.end())
        return found->second;
    if (shortcode) {
        if (const auto found = byShortcode_.find(lookupKey(*shortcode)); found != byShortcode_.end())
            return found->second;
    }
    return std::nullopt;
}

std::string ExtensionNames::displayName(std::string_view identifier,
                                        const std::optional<std::string>& shortcode,
                                        const std::string& packageName, bool hasLocalizedName,
                                        std::string_view language) const {
    if (hasLocalizedName) return packageName;
    const auto found = entry(identifier, shortcode);
    if (!found) return packageName;
    return StoreEntry::localizedValue(found->names, language).value_or(packageName);
}

ExtensionPackage ExtensionNames::localized(const ExtensionPackage& package,
                                           const std::optional<std::string>& shortcode,
                                           std::string_view language) const {
    const auto newName =
        displayName(package.identifier, shortcode, package.name, package.hasLocalizedName, language);
    // A name that differs only in composition doesn't count as a rename.
    const bool renamed = !Text::canonicallyEqual(newName, package.name);

    const auto found = entry(package.identifier, shortcode);
    const bool hasTitleSource = found && found->titles && !found->titles->empty();
    if (!renamed && !hasTitleSource) return package;

    TitleIndex titles;
    if (hasTitleSource) {
        // The index points into what `found` holds, so `found` must stay alive until the titles
        // are applied. Titles that compose to the same key keep the first one met.
        for (const auto& [title, texts] : *found->titles)
            titles.try_emplace(Text::nfc(title), &texts);
    }
    ExtensionPackage result = package;
    result.name = newName;
    // The old name is read from `package`, since `result.name` has already been overwritten.
    TitleTranslation{newName, package.name, renamed, hasTitleSource ? &titles : nullptr, language}.apply(
        result.actions);

    // Actions listed at run time aren't in the tree, so their default title is renamed here; the
    // store's titles are not applied to it.
    if (renamed) {
        const auto title = result.actionDefaults.find("title");
        if (title != result.actionDefaults.end()) {
            const auto* text = title->second.stringPayload();
            if (text && Text::canonicallyEqual(*text, package.name))
                title->second = ConfigValue::string(newName);
        }
    }
    return result;
}

} // namespace velmo
