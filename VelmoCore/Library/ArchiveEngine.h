#pragma once

// libarchive as the installer's unpacking reaches it: through the archive module
// (Library/ArchiveModule.h), loaded with the dynamic loader on first use. A module that cannot be
// loaded is an error value, never the end of the program: every unpacking then fails, and the
// reason is logged once.
//
// Thread contract: an engine is immutable and safe from any thread (the module's own thread rule
// holds for its readers and writers); `shared` loads once, whichever thread asks first.

#include "Base/Expected.h"
#include "Library/ArchiveModule.h"

#include <filesystem>
#include <string>

namespace velmo {

struct ArchiveEngineError {
    // The module's path and the loader's own words.
    std::string message;
};

class ArchiveEngine {
public:
    // Loads the module at `path` (kept loaded for the life of the process), finds its entry and
    // asks it for this program's interface.
    static Expected<ArchiveEngine, ArchiveEngineError> load(const std::filesystem::path& path);

    // The module beside the running program, loaded on the first call only; a failure is written to
    // the log once and stays the answer.
    static const Expected<ArchiveEngine, ArchiveEngineError>& shared();

    const VelmoArchiveFunctions& functions() const { return *functions_; }

private:
    explicit ArchiveEngine(const VelmoArchiveFunctions* functions) : functions_(functions) {}

    const VelmoArchiveFunctions* functions_;
};

} // namespace velmo
