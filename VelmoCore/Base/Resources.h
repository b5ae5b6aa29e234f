#pragma once

// Finds the core library's resource bundle ("Velmo_VelmoCore.bundle": localisation tables, sense
// data, icon collections). Searched in order: the folder named by VELMO_RESOURCES_DIR, the
// folder of the running program (the build tree copies the bundle there), and the installed
// share folder beside it (<prefix>/share/velmo).

#include <filesystem>
#include <optional>

namespace velmo {

namespace Resources {

// The bundle folder, searched once per process; nothing when no candidate holds it.
std::optional<std::filesystem::path> coreBundle();
// A file inside the bundle, when it exists.
std::optional<std::filesystem::path> coreFile(const std::filesystem::path& relative);

// The search itself, without caching (the environment is read through Environment).
std::optional<std::filesystem::path> findCoreBundle();

} // namespace Resources

} // namespace velmo
