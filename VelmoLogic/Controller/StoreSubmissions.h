#pragma once

// The user's submissions of extensions to the store, with their review status, kept on this
// device in the user defaults under "velmo.store.submissions": one JSON object from extension
// identifier to record. A submission's token is a secret: it lives in the keychain vault, never in
// the defaults. Main thread only.

#include "Base/Defaults.h"
#include "Base/Time.h"
#include "Maker/StoreSubmission.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace velmo {

class KeychainVault;

namespace StoreSubmissions {

using Collection = std::map<std::string, StoreSubmissionRecord>;

inline constexpr const char* defaultsKey = "velmo.store.submissions";
// The vault account of one extension's submission token.
std::string tokenAccount(const std::string& extensionID);

// Empty when nothing usable is stored (missing, not JSON, another shape, an unknown status);
// nothing is logged and the stored value stays. Tokens come from the vault.
Collection load(const DefaultsStore& defaults, KeychainVault& vault);
// Replaces the stored collection; tokens go to the vault (then `requestFlush`), never into the
// defaults. Failures are not reported: the previous value stays.
void save(const Collection& submissions, DefaultsStore& defaults, KeychainVault& vault,
          const std::function<void()>& requestFlush);

} // namespace StoreSubmissions

} // namespace velmo
