#pragma once

// Modules of our own that the program loads on first use, beside its executable, so that the
// libraries behind them stay out of a resting program. A module, once loaded, stays loaded for the
// life of the process: a library that ran its initialisers is not safely unloaded.
//
// Thread contract: any thread; the dynamic loader serialises its own work.

#include "Base/Expected.h"

#include <filesystem>
#include <string>

namespace velmo {

namespace ProgramModule {

// `fileName` in the running program's folder, where the build puts its modules; never a file of that
// name elsewhere on the loader's search path. The reason when the program's folder is unknown.
Expected<std::filesystem::path, std::string> besideProgram(const std::string& fileName);

// Loads the module at `path` and finds its entry `entryName`; the reason, naming the file, when it
// cannot be loaded or lacks the entry. Its symbols are bound at once, so that a module missing one
// of its libraries' symbols fails here and not at its first call, and kept local, so that nothing
// of it answers for another library's names.
Expected<void*, std::string> entry(const std::filesystem::path& path, const char* entryName);

} // namespace ProgramModule

} // namespace velmo
