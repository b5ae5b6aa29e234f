/*
 * Converts option kinds to and from their raw names through one shared table, so both directions
 * agree, and defines when two options are equal.
 */
#include "Extension/ExtensionOption.h"

#include "Base/RawNames.h"
#include "Base/Text.h"

namespace velmo {

namespace {

// The 6 is the number of rows: a new kind needs a row here, a larger count and its own place in
// `allKinds`.
constexpr RawNameTable<ExtensionOption::Kind, 6> kindNames = {{
    {ExtensionOption::Kind::string, "string"},
    {ExtensionOption::Kind::boolean, "boolean"},
    {ExtensionOption::Kind::multiple, "multiple"},
    {ExtensionOption::Kind::secret, "secret"},
    {ExtensionOption::Kind::password, "password"},
    {ExtensionOption::Kind::heading, "heading"},
}};

} // namespace

std::optional<ExtensionOption::Kind> ExtensionOption::kindFromRaw(std::string_view raw) {
    return RawNames::valueOf(kindNames, raw);
}

std::string_view rawValue(ExtensionOption::Kind kind) {
    return RawNames::nameOf(kindNames, kind);
}

// The default value goes by its own type's equality. A new field takes no part in the comparison
// until it is added here.
bool operator==(const ExtensionOption& a, const ExtensionOption& b) {
    return Text::canonicallyEqual(a.identifier, b.identifier) && a.kind == b.kind &&
           Text::canonicallyEqual(a.label, b.label) &&
           Text::canonicallyEqualOptional(a.description, b.description) && a.defaultValue == b.defaultValue &&
           Text::canonicallyEqualLists(a.values, b.values) &&
           Text::canonicallyEqualLists(a.valueLabels, b.valueLabels) && a.multiline == b.multiline &&
           a.allowNone == b.allowNone;
}

} // namespace velmo
