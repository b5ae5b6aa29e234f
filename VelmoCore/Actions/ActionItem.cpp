/*
 * Builds the built-in items and answers, for any item, how it looks in the settings and whether it
 * fits a selection. Most functions branch on the item's kind: an extension item draws on its
 * shared package, while built-ins and fillers use their own fields. Matching passes extension
 * actions on to ActionFilter with their resolved options, and tests built-ins here by requirements
 * alone. The raw words of the built-in kinds tie together identifiers, title keys and the
 * highlighted button.
 */
#include "Actions/ActionItem.h"

#include "Actions/ActionFilter.h"
#include "Actions/ExtensionActions.h"
#include "Base/RawNames.h"
#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Selection/SelectionContext.h"

namespace velmo {

namespace {

// Serves both directions, kind to word and word to kind, so each word must stay unique. The words
// are part of saved identifiers; changing one cuts the link to stored orders and disabled actions.
constexpr RawNameTable<BuiltinKind, 9> builtinKindNames = {{
    {BuiltinKind::cut, "cut"},
    {BuiltinKind::copy, "copy"},
    {BuiltinKind::paste, "paste"},
    {BuiltinKind::search, "search"},
    {BuiltinKind::openLink, "openLink"},
    {BuiltinKind::revealInFinder, "revealInFinder"},
    {BuiltinKind::findFile, "findFile"},
    {BuiltinKind::dictionary, "dictionary"},
    {BuiltinKind::spelling, "spelling"},
}};

// Derives everything from the raw word: cut gives the identifier "builtin.cut" and the title key
// "action.builtin.cut". A new kind therefore needs a title under its key.
ActionItem builtinItem(BuiltinKind kind, std::string_view symbol, Requirement requirement) {
    std::string raw(rawValue(kind));
    std::optional<IconSpec> icon;
    // Spelling shows a localised text as its icon, so the symbol argument is not used for it.
    if (kind == BuiltinKind::spelling)
        icon = IconSpec(IconSpec::Base::text(L10n::t("action.builtin.spelling.icon")));
    else
        icon = IconSpec::symbol(std::string(symbol));
    return ActionItem("builtin." + raw, L10n::t("action.builtin." + raw), std::move(icon),
                      {std::move(requirement)}, ActionKind::builtin(kind));
}

} // namespace

std::string_view rawValue(BuiltinKind kind) {
    return RawNames::nameOf(builtinKindNames, kind);
}

std::optional<BuiltinKind> builtinKindFromRaw(std::string_view raw) {
    return RawNames::valueOf(builtinKindNames, raw);
}

std::string ActionItem::tileID() const {
    // Built-ins and fillers fall through to their own identifier.
    if (const auto* extension = kind.get<ActionKind::Extension>()) return extension->package->identifier;
    return id;
}

std::optional<std::filesystem::path> ActionItem::iconDirectory() const {
    if (const auto* extension = kind.get<ActionKind::Extension>()) return extension->package->directory;
    return std::nullopt;
}

std::string ActionItem::settingsTitle() const {
    if (const auto* extension = kind.get<ActionKind::Extension>())
        return ExtensionActions::settingsTitle(title, extension->package->name);
    return title;
}

std::optional<IconSpec> ActionItem::imageIcon() const {
    // An icon set on the item wins; the package's icon is only parsed when the item has none.
    if (icon) return icon;
    if (const auto* extension = kind.get<ActionKind::Extension>()) {
        if (extension->package->icon) return IconSpec::parse(*extension->package->icon);
    }
    return std::nullopt;
}

IconSpec ActionItem::settingsIcon() const {
    if (std::optional<IconSpec> image = imageIcon()) return *image;
    std::string settings = settingsTitle();
    // Takes a whole grapheme, so a letter with combining marks or a joined emoji is not cut apart.
    // An empty title gives an empty prefix and ends in "?".
    std::string first = Text::graphemePrefix(settings, 1);
    return IconSpec(IconSpec::Base::text(first.empty() ? "?" : first));
}

namespace BuiltinActions {

// The list is written out by hand in the order of BuiltinKind. The array of kinds only sets the
// reserved size, so a new kind must be added here as well to appear.
std::vector<ActionItem> all() {
    std::vector<ActionItem> items;
    items.reserve(allBuiltinKinds.size());
    items.push_back(builtinItem(BuiltinKind::cut, "scissors", Requirement::cut()));
    items.push_back(builtinItem(BuiltinKind::copy, "doc.on.doc", Requirement::copy()));
    items.push_back(builtinItem(BuiltinKind::paste, "doc.on.clipboard", Requirement::paste()));
    items.push_back(builtinItem(BuiltinKind::search, "magnifyingglass", Requirement::text()));
    items.push_back(builtinItem(BuiltinKind::openLink, "link", Requirement::urls()));
    items.push_back(builtinItem(BuiltinKind::revealInFinder, "folder", Requirement::path()));
    items.push_back(builtinItem(BuiltinKind::findFile, "doc.text.magnifyingglass", Requirement::fileRefs()));
    items.push_back(builtinItem(BuiltinKind::dictionary, "character.book.closed", Requirement::word()));
    items.push_back(builtinItem(BuiltinKind::spelling, {}, Requirement::misspelled()));
    return items;
}

} // namespace BuiltinActions

namespace BarEmphasis {

bool isEmphasized(std::string_view actionID) {
    // Must equal the identifier that builtinItem forms from the word "copy".
    return actionID == "builtin.copy";
}

} // namespace BarEmphasis

std::optional<ActionMatch> ActionItem::match(const SelectionContext& context,
                                             const StoredOptions& storedOptions) const {
    return match(ActionFilter::SharedSelection(context), storedOptions);
}

std::optional<ActionMatch> ActionItem::match(const ActionFilter::SharedSelection& selection,
                                             const StoredOptions& storedOptions) const {
    const SelectionContext& context = selection.context();
    // Fillers are settled before any test, so they fit even an empty selection.
    if (isFiller()) return ActionMatch(selection.text(), selection.text());
    if (const auto* extension = kind.get<ActionKind::Extension>()) {
        // Secrets are not read while the bar is built: a secret option counts as empty here.
        const ExtensionPackage& package = *extension->package;
        // An extension with nothing stored is resolved from an empty set of values, so its options
        // come from the package's declarations alone.
        auto stored = storedOptions.find(package.identifier);
        const auto options = OptionResolver::resolve(
            package.options, stored == storedOptions.end() ? OptionResolver::StoredValues() : stored->second,
            {});
        // The tests come from the action inside the kind; the item's own requirements field is not
        // consulted for extensions.
        const ExtensionAction& action = extension->action;
        return ActionFilter::match(action.requirements, action.regex, action.requiredApps,
                                   action.excludedApps, selection, options);
    }
    // Built-ins: their requirements alone, with no option values.
    for (const Requirement& requirement : requirements) {
        // One unmet requirement is enough to refuse the item.
        if (!requirement.isSatisfied(context, {})) return std::nullopt;
    }
    // Built-ins are not narrowed: openLink, for example, needs its link requirement met but still
    // receives the whole selected text.
    return ActionMatch(selection.text(), selection.text());
}

bool ActionItem::isAvailable(const SelectionContext& context, const StoredOptions& storedOptions) const {
    // Runs the complete match and discards it, so for an extension with a regular expression it
    // costs as much as matching.
    return match(context, storedOptions).has_value();
}

} // namespace velmo
