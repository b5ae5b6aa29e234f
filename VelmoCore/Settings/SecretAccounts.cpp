/*
 * Plans the renaming of vault accounts without touching the vault itself. Each (extension, option)
 * pair is filed under the older name it would have had, and a name becomes a move only if a single
 * pair stands behind it.
 */
#include "Settings/SecretAccounts.h"

#include "Base/Text.h"
#include "Settings/OptionResolver.h"

#include <algorithm>
#include <map>

namespace velmo {

namespace SecretAccounts {

// For example, a/b\c first becomes a/b\\c and then a\/b\\c.
std::string escape(std::string_view text) {
    // Backslashes first: the ones added before slashes must not be doubled again.
    return Text::replacingAll(Text::replacingAll(text, "\\", "\\\\"), "/", "\\/");
}

std::string legacyAccount(std::string_view extension, std::string_view option) {
    std::string account(extension);
    account += '.';
    account += option;
    return account;
}

std::vector<Move> migrationPlan(const std::vector<Entry>& entries, const std::set<std::string>& reserved) {
    struct Claims {
        // A set, so that a pair listed twice still counts as one claim. The zero character keeps
        // a.b with c apart from a with b.c, which a dot would join into the same text.
        std::set<std::string> pairs; // extension, U+0000, option
        std::string newAccount;      // of the last pair that claimed the name
    };
    std::map<std::string, Claims> byOldName;
    for (const auto& entry : entries) {
        for (const auto& option : entry.secretOptions) {
            auto& claims = byOldName[legacyAccount(entry.identifier, option)];
            std::string pair = entry.identifier;
            pair += '\0';
            pair += option;
            claims.pairs.insert(std::move(pair));
            // Later pairs overwrite this, which does no harm: the value is used only when the name
            // has one pair, and that pair always yields the same account.
            claims.newAccount = OptionResolver::keychainAccount(entry.identifier, option);
        }
    }

    // Pointers avoid copying the claims and stay valid because the map isn't changed after this
    // point. The map orders by bytes, so the names are sorted again by Text::compare; the stable
    // sort keeps byte order where that finds two names equal.
    std::vector<const std::pair<const std::string, Claims>*> ordered;
    ordered.reserve(byOldName.size());
    for (const auto& claimed : byOldName)
        ordered.push_back(&claimed);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return Text::compare(a->first, b->first) < 0; });

    std::vector<Move> moves;
    for (const auto* claimed : ordered) {
        if (reserved.count(claimed->first) || claimed->second.pairs.size() != 1) continue;
        moves.push_back(Move{claimed->first, claimed->second.newAccount});
    }
    return moves;
}

} // namespace SecretAccounts

} // namespace velmo
