/*
 * Binds the program to the archive module by looking up its entry point, asking it for the
 * function table of one interface version and wrapping that table in an engine.
 */
#include "Library/ArchiveEngine.h"

#include "Base/ProgramModule.h"

namespace velmo {

Expected<ArchiveEngine, ArchiveEngineError> ArchiveEngine::load(const std::filesystem::path& path) {
    auto entry = ProgramModule::entry(path, ArchiveModule::entryName);
    if (!entry) return unexpected(ArchiveEngineError{entry.error()});
    const VelmoArchiveFunctions* functions =
        reinterpret_cast<VelmoArchiveEntryPoint>(*entry)(ArchiveModule::version);
    // The module answers null to a version other than its own, so a mismatch ends here, before any
    // function of the table is called.
    if (!functions) {
        return unexpected(ArchiveEngineError{path.string() + ": does not speak interface version " +
                                             std::to_string(ArchiveModule::version)});
    }
    return ArchiveEngine(functions);
}

const Expected<ArchiveEngine, ArchiveEngineError>& ArchiveEngine::shared() {
    static const auto engine = ProgramModule::loadBesideProgram<ArchiveEngine, ArchiveEngineError>(
        ArchiveModule::fileName, &ArchiveEngine::load, "압축 모듈을 열지 못함: ", "install");
    return engine;
}

} // namespace velmo
