#pragma once

// Extension actions as bar items: the actions of loaded packages, the answers of their population
// and submenu functions, and the two title forms the program shows for them (the display title of
// a label on the bar and the plain title on the settings pages).
//
// Identifiers stay the same as long as a package's action list is unchanged, because they count
// every action of a list, also the ones skipped here: "ext." + package identifier + "." + index
// for the package's actions, "ext." + identifier + ".dyn." + index for its dynamic list, and the
// parent item's identifier + "." + index for a submenu entry.
//
// Thread contract: stateless; safe from any thread. `dynamicItems` and `submenuItems` with an
// invocation block while the package's script host runs the function (at most the host's
// population limit); calls for one package are serialised by its host.

#include "Actions/ActionItem.h"
#include "Extension/ExtensionAction.h"
#include "Extension/ExtensionPackage.h"
#include "Extension/JSInvocation.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace ExtensionActions {

// Every list here leaves out the actions that run nothing, open no submenu and show no label: of
// kind NoOp without a submenu or submenu function, not label-only, and with no "{durador "
// placeholder in the title.

// Shown as a disabled tile whose title is `displayTitle` of the matched text: a NoOp action without
// a submenu or submenu function that is label-only or has a placeholder in its title.
bool isDisplayOnly(const ExtensionAction& action);

// The items of every shown action, package by package in the given order, each package's in the
// order of its actions; submenus stay inside their actions. No package may be null.
std::vector<ActionItem> items(const std::vector<std::shared_ptr<const ExtensionPackage>>& packages);

// The package's dynamic list from its population function, without the values of secret options;
// empty when it has no population function or no script host, or when the host answers nothing.
std::vector<ActionItem> dynamicItems(const std::shared_ptr<const ExtensionPackage>& package,
                                     const JSInvocation& invocation);

// The entries of an extension item's submenu: from its submenu function when it has one, the
// package has a script host and an invocation is given (without the values of secret options),
// else its static submenu. Empty for any other item.
std::vector<ActionItem> submenuItems(const ActionItem& item, const std::optional<JSInvocation>& invocation);

// The title with its "charcount" and "wordcount" placeholders filled from `text` (characters are
// grapheme clusters; words are what word segmentation finds, blanks and punctuation not counted).
// Other placeholders stay as written; nothing is escaped.
std::string displayTitle(std::string_view title, std::string_view text);

// The title as the settings pages list it: without its placeholders, or the package name when
// fewer than two words remain. A title without placeholders comes back unchanged.
std::string settingsTitle(const std::string& title, const std::string& packageName);

} // namespace ExtensionActions

} // namespace velmo
