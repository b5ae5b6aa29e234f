#include "Library/ArchiveEngine.h"

#include "Base/ProgramModule.h"
#include "Base/VelmoLog.h"

namespace velmo {

Expected<ArchiveEngine, ArchiveEngineError> ArchiveEngine::load(const std::filesystem::path& path) {
    auto entry = ProgramModule::entry(path, ArchiveModule::entryName);
    if (!entry) return unexpected(ArchiveEngineError{entry.error()});
    const VelmoArchiveFunctions* functions =
        reinterpret_cast<VelmoArchiveEntryPoint>(*entry)(ArchiveModule::version);
    if (!functions) {
        return unexpected(ArchiveEngineError{path.string() + ": does not speak interface version " +
                                             std::to_string(ArchiveModule::version)});
    }
    return ArchiveEngine(functions);
}

const Expected<ArchiveEngine, ArchiveEngineError>& ArchiveEngine::shared() {
    static const Expected<ArchiveEngine, ArchiveEngineError> engine = [] {
        const auto path = ProgramModule::besideProgram(ArchiveModule::fileName);
        auto loaded =
            path ? load(*path)
                 : Expected<ArchiveEngine, ArchiveEngineError>(unexpected(ArchiveEngineError{path.error()}));
        if (!loaded) VelmoLog::shared().write("압축 모듈을 열지 못함: " + loaded.error().message, "install");
        return loaded;
    }();
    return engine;
}

} // namespace velmo
