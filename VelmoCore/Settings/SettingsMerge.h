#pragma once

// Pure merge rules of settings records, so that a save or a move of the data root never throws
// away a change made elsewhere without need. No state; safe from any thread.

#include "Settings/VelmoSettings.h"

#include <set>
#include <string>

namespace velmo {

namespace SettingsMerge {

// Lays one edit (the difference from `from` to `to`) onto the newest record `onto`: only what the
// edit changed is taken from `to`, everything else keeps the value of `onto`. Editing a field
// forgets the raw value kept for it, so the edited value is what gets written. Lists and the sense
// settings are replaced whole; sets and extension options are merged entry by entry.
VelmoSettings applyEdit(const VelmoSettings& from, const VelmoSettings& to, const VelmoSettings& onto);

struct Split {
    VelmoSettings upload;    // what goes into the shared data root
    VelmoSettings localOnly; // what stays on this device
};

// Options of extensions outside `knownIdentifiers`, and every unreadable whole options entry,
// stay on this device; everything else is uploaded.
Split splitLocalOnly(const VelmoSettings& settings, const std::set<std::string>& knownIdentifiers);

// Two-way merge: `cloud` wins every conflict, `local` only adds what `cloud` lacks.
VelmoSettings merge(const VelmoSettings& cloud, const VelmoSettings& local);

} // namespace SettingsMerge

} // namespace velmo
