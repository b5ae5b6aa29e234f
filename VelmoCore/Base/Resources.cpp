#include "Base/Resources.h"

#include "Base/Environment.h"

#include <mutex>
#include <system_error>

namespace velmo {

namespace Resources {
namespace {

constexpr const char* bundleName = "Velmo_VelmoCore.bundle";

bool isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

std::optional<std::filesystem::path> findCoreBundle() {
    // The variable names the bundle folder itself; one that names nothing usable is passed over so a
    // stale setting cannot hide the bundle that ships with the program.
    if (auto named = Environment::value("VELMO_RESOURCES_DIR"); named && !named->empty()) {
        if (isFolder(*named)) return std::filesystem::path(*named);
    }
    const auto program = Environment::executablePath();
    if (!program) return std::nullopt;
    const std::filesystem::path folder = program->parent_path();
    if (auto beside = folder / bundleName; isFolder(beside)) return beside;
    if (auto installed = (folder / ".." / "share" / "velmo" / bundleName).lexically_normal();
        isFolder(installed))
        return installed;
    return std::nullopt;
}

std::optional<std::filesystem::path> coreBundle() {
    static std::once_flag once;
    static std::optional<std::filesystem::path> found;
    std::call_once(once, [] { found = findCoreBundle(); });
    return found;
}

std::optional<std::filesystem::path> coreFile(const std::filesystem::path& relative) {
    // Only names below the bundle: an absolute path or a step upwards would leave it.
    if (relative.empty() || relative.is_absolute()) return std::nullopt;
    for (const auto& part : relative)
        if (part == "..") return std::nullopt;
    auto bundle = coreBundle();
    if (!bundle) return std::nullopt;
    auto file = *bundle / relative;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    return file;
}

} // namespace Resources

} // namespace velmo
