/*
 * Turns a file name into a path in the executable's folder, and a path into an entry's address,
 * returning failures as text.
 */
#include "Base/ProgramModule.h"

#include "Base/Environment.h"

#include <dlfcn.h>

namespace velmo {

Expected<std::filesystem::path, std::string> ProgramModule::besideProgram(const std::string& fileName) {
    const auto program = Environment::executablePath();
    if (!program) return unexpected(std::string("/proc/self/exe: the program's folder is unknown"));
    return program->parent_path() / fileName;
}

Expected<void*, std::string> ProgramModule::entry(const std::filesystem::path& path, const char* entryName) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        // dlerror can return null, which must not reach the concatenation.
        return unexpected(path.string() + ": " + (reason ? reason : "not loadable"));
    }
    void* found = ::dlsym(handle, entryName);
    if (!found) {
        ::dlclose(handle);
        return unexpected(path.string() + ": " + entryName + " is missing");
    }
    // The handle stays open, because closing it could unmap what this address points to.
    return found;
}

} // namespace velmo
