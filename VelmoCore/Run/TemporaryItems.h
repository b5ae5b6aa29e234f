#pragma once

// Files and folders that a run leaves in the user's private temporary folder while it works
// (Shortcut folders holding the selected text, compiled AppleScript files), shared by the action
// runner and script calls, and their removal. Leftovers of runs that a crash cut short are swept
// at launch by their names.
//
// Thread contract: pure file operations; safe from any thread.

#include "Run/OsaInvocation.h"

#include <filesystem>
#include <string_view>

namespace velmo {

namespace TemporaryItems {

// Every Shortcut folder's name starts with this, so that the launch sweep finds them.
inline constexpr std::string_view shortcutFolderPrefix = ".zub-shortcut-";

// Removes a file or a whole folder; a missing one or a failure is ignored.
void remove(const std::filesystem::path& item);
// The script's temporary file, when it has one.
void removeScriptFile(const OsaInvocation::Prepared& prepared);
// Called once at launch: items of runs that a crash left behind in `folder`.
void removeLeftovers(const std::filesystem::path& folder);

} // namespace TemporaryItems

} // namespace velmo
