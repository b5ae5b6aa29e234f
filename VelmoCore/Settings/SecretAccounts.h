#pragma once

// Vault account names of extension secret options, and the plan that moves secrets from the older
// naming (extension identifier, ".", option identifier) to the current one. The older names are
// ambiguous: extension a.b with option c and extension a with option b.c both map to a.b.c, so the
// plan never moves a name that two pairs claim. Pure functions, safe from any thread.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace SecretAccounts {

inline constexpr std::string_view prefix = "ext/";

// One renaming of a vault account.
struct Move {
    std::string from;
    std::string to;
    friend bool operator==(const Move&, const Move&) = default;
};

// An extension and the identifiers of its secret options, in declared order.
struct Entry {
    std::string identifier;
    std::vector<std::string> secretOptions;
};

// Every backslash doubled, then every slash preceded by a backslash, so the one bare "/" after the
// extension part of an account always separates the two identifiers.
std::string escape(std::string_view text);

// The older, unescaped name: extension identifier, ".", option identifier.
std::string legacyAccount(std::string_view extension, std::string_view option);

// The moves from older names to current ones (OptionResolver::keychainAccount), ordered by old name
// in ascending text order. An old name is moved only when exactly one (extension, option) pair
// claims it (a pair listed twice counts once) and it is not reserved.
std::vector<Move> migrationPlan(const std::vector<Entry>& entries, const std::set<std::string>& reserved);

} // namespace SecretAccounts

} // namespace velmo
