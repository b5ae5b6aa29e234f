#pragma once

// An index over store catalogue entries that puts the store's translations onto installed
// packages: the extension's name and its action titles in the interface language. It finds a
// package's entry by the package's identifier, else by the shortcode it was installed from; both
// ignore letter case. Built once from the cached catalogue and never changed afterwards: a plain
// value, read on the main thread. Nothing here fails; whatever is missing leaves the package's own
// texts.

#include "Extension/ExtensionPackage.h"
#include "Store/StoreEntry.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class ExtensionNames {
public:
    // Entries without any name or title translation are not indexed; for a repeated identifier or
    // shortcode the first entry wins.
    explicit ExtensionNames(const std::vector<StoreEntry>& entries);
    static const ExtensionNames& empty();

    // By identifier first; the shortcode is consulted only when the identifier finds nothing.
    std::optional<StoreEntry> entry(std::string_view identifier,
                                    const std::optional<std::string>& shortcode) const;

    // The name to show: the package's own when it is already localised or the store has none.
    std::string displayName(std::string_view identifier, const std::optional<std::string>& shortcode,
                            const std::string& packageName, bool hasLocalizedName,
                            std::string_view language) const;

    // A copy of `package` with its name and action titles translated; with nothing to translate,
    // the package itself.
    ExtensionPackage localized(const ExtensionPackage& package, const std::optional<std::string>& shortcode,
                               std::string_view language) const;

private:
    // Keyed by the lower-cased, canonically composed identifier or shortcode.
    std::map<std::string, StoreEntry> byIdentifier_;
    std::map<std::string, StoreEntry> byShortcode_;
};

} // namespace velmo
