#pragma once

// The one-time copy of the development build's user defaults (its own domain) into the
// application's domain, so that choices made in that build are kept. Runs at start, before the
// migration of the earlier product's data. No state of its own: the flag in the application's
// domain makes every later run end at once.

#include "Base/Defaults.h"

#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace BundleIDMigrator {

inline constexpr const char* legacyDomain = "dev.local.velmo";
// Set in the application's domain once the copy ran (or found the domain already in use).
inline constexpr const char* flagKey = "didMigrateFromDevLocalVelmo";

// Copies every key of the domain `legacySuite` (read through `target`, which sees every domain of
// its folder) but the flag into `target`, when the domain `targetDomain` is still empty, then sets
// the flag. Nothing without a target domain, when it is the legacy one, or once the flag is there.
// Gives the copied keys in ascending order; a key the store refuses is not counted.
std::vector<std::string> run(const std::string& legacySuite, DefaultsStore& target,
                             const std::optional<std::string>& targetDomain);

} // namespace BundleIDMigrator

} // namespace velmo
