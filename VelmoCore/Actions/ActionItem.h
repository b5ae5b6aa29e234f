#pragma once

// Every entry that can stand on the bar, in the bar layout designer and in the settings lists: a
// built-in action, one action of an installed extension, or a layout filler (spacer, separator).
// Items carry what views derive from them (tile colour key, icon folder, settings title and icon).
//
// Thread contract: plain immutable values; every function is pure apart from reading the interface
// language through the shared localiser, so all of it is safe from any thread.

#include "Base/IconSpec.h"
#include "Extension/ExtensionAction.h"
#include "Extension/ExtensionPackage.h"
#include "Run/ActionMatch.h"
#include "Selection/Requirement.h"
#include "Settings/OptionResolver.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmo {

class SelectionContext;

namespace ActionFilter {
class SharedSelection;
}

enum class BuiltinKind { cut, copy, paste, search, openLink, revealInFinder, findFile, dictionary, spelling };
inline constexpr std::array<BuiltinKind, 9> allBuiltinKinds = {
    BuiltinKind::cut,      BuiltinKind::copy,       BuiltinKind::paste,
    BuiltinKind::search,   BuiltinKind::openLink,   BuiltinKind::revealInFinder,
    BuiltinKind::findFile, BuiltinKind::dictionary, BuiltinKind::spelling};

// The word stored in identifiers ("builtin." + word) and settings. From text: exact, case-sensitive.
std::string_view rawValue(BuiltinKind kind);
std::optional<BuiltinKind> builtinKindFromRaw(std::string_view raw);

// What an item does.
struct ActionKind {
    struct Builtin {
        BuiltinKind kind;
    };
    // The package travels with its action so that matching, icons and running need nothing else.
    // Packages are immutable once loaded; all items of one package share it.
    struct Extension {
        std::shared_ptr<const ExtensionPackage> package; // never null
        ExtensionAction action;
    };
    struct Spacer {};
    struct Separator {};

    using Value = std::variant<Builtin, Extension, Spacer, Separator>;
    Value value;

    static ActionKind builtin(BuiltinKind kind) { return {Builtin{kind}}; }
    static ActionKind extensionAction(std::shared_ptr<const ExtensionPackage> package,
                                      ExtensionAction action) {
        return {Extension{std::move(package), std::move(action)}};
    }
    static ActionKind spacer() { return {Spacer{}}; }
    static ActionKind separator() { return {Separator{}}; }

    // The payload when the kind is that case, nothing otherwise.
    template <typename T> const T* get() const { return std::get_if<T>(&value); }
    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
};

struct ActionItem {
    // Stored option values by extension identifier, as the settings keep them.
    using StoredOptions = std::map<std::string, OptionResolver::StoredValues>;

    ActionItem(std::string id, std::string title, std::optional<IconSpec> icon,
               std::vector<Requirement> requirements, ActionKind kind)
        : id(std::move(id)), title(std::move(title)), icon(std::move(icon)),
          requirements(std::move(requirements)), kind(std::move(kind)) {}

    // Unique key in the action list, the saved bar order and the disabled actions.
    std::string id;
    // The bar label; an extension action's title may hold "{durador ...}" placeholders.
    std::string title;
    std::optional<IconSpec> icon;
    // Tested for built-ins; an extension action is tested by the requirements of its own action.
    std::vector<Requirement> requirements;
    ActionKind kind;

    bool isFiller() const { return isSpacer() || isSeparator(); }
    bool isSpacer() const { return kind.is<ActionKind::Spacer>(); }
    bool isSeparator() const { return kind.is<ActionKind::Separator>(); }
    // Built-ins can only be hidden; extension actions and fillers can leave the layout.
    bool isDeletable() const { return !kind.is<ActionKind::Builtin>(); }
    // All actions of one extension share one tile colour, keyed by the package identifier.
    std::string tileID() const;
    // Where icon files named by the extension are resolved.
    std::optional<std::filesystem::path> iconDirectory() const;
    // The title on the layout designer and the settings pages: placeholders of an extension
    // action's title taken out, or its package name when fewer than two words remain.
    std::string settingsTitle() const;
    // The item's icon, else the extension's own icon; may be none.
    std::optional<IconSpec> imageIcon() const;
    // Never absent: falls back to the first character of the settings title, or "?".
    IconSpec settingsIcon() const;

    // What the item acts on for this selection, or nothing when it does not fit: fillers always
    // fit, built-ins by their requirements, extension actions by their action's tests with the
    // extension's stored option values (secrets count as empty).
    // `storedOptions` holds the option values the settings keep, by extension identifier.
    std::optional<ActionMatch> match(const SelectionContext& context,
                                     const StoredOptions& storedOptions) const;
    bool isAvailable(const SelectionContext& context, const StoredOptions& storedOptions) const;
    // The same over a bar's shared selection, so that a bar's matches share one copy of its text.
    std::optional<ActionMatch> match(const ActionFilter::SharedSelection& selection,
                                     const StoredOptions& storedOptions) const;
};

namespace BuiltinActions {

// The nine built-in items in the order of BuiltinKind, titled in the current interface language
// (built anew on every call, so a language change shows on the next one).
std::vector<ActionItem> all();

} // namespace BuiltinActions

namespace BarEmphasis {

// The one button the bar draws highlighted: exactly "builtin.copy".
bool isEmphasized(std::string_view actionID);

} // namespace BarEmphasis

} // namespace velmo
