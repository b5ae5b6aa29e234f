#pragma once

// Modules of our own that the program loads on first use, beside its executable, so that the
// libraries behind them stay out of a resting program. A module, once loaded, stays loaded for the
// life of the process: a library that ran its initialisers is not safely unloaded.
//
// Thread contract: any thread; the dynamic loader serialises its own work.

#include "Base/Expected.h"
#include "Base/VelmoLog.h"

#include <filesystem>
#include <string>
#include <string_view>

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

// The module `fileName` beside the running program, made into an `Engine` by `load` (a path in, an
// engine or an `Error` holding the reason out). A failure is written to the program log as
// `failure` followed by the reason, under `source`. Meant for an engine's one shared instance, so
// that the log tells of a missing module once.
template <typename Engine, typename Error, typename Load>
Expected<Engine, Error> loadBesideProgram(const char* fileName, Load load, std::string_view failure,
                                          std::string_view source) {
    const auto path = besideProgram(fileName);
    Expected<Engine, Error> loaded =
        path ? load(*path) : Expected<Engine, Error>(unexpected(Error{path.error()}));
    if (!loaded) VelmoLog::shared().write(std::string(failure) + loaded.error().message, source);
    return loaded;
}

} // namespace ProgramModule

} // namespace velmo
