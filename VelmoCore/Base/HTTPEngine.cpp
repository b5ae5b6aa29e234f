#include "Base/HTTPEngine.h"

#include "Base/Environment.h"
#include "Base/VelmoLog.h"

#include <dlfcn.h>

namespace velmo {

Expected<HTTPEngine, HTTPEngineError> HTTPEngine::load(const std::filesystem::path& path) {
    // Bound now, so that a module missing one of its libraries' symbols fails here and not at its
    // first call; local, so that nothing of it answers for another library's names.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        return unexpected(HTTPEngineError{path.string() + ": " + (reason ? reason : "not loadable")});
    }
    void* entry = ::dlsym(handle, HTTPModule::entryName);
    if (!entry) {
        ::dlclose(handle);
        return unexpected(HTTPEngineError{path.string() + ": " + HTTPModule::entryName + " is missing"});
    }
    const VelmoHTTPFunctions* functions = reinterpret_cast<VelmoHTTPEntry>(entry)(HTTPModule::version);
    if (!functions) {
        // Left loaded: a library that ran its initialisers is not safely unloaded.
        return unexpected(HTTPEngineError{path.string() + ": does not speak interface version " +
                                          std::to_string(HTTPModule::version)});
    }
    return HTTPEngine(functions);
}

const Expected<HTTPEngine, HTTPEngineError>& HTTPEngine::shared() {
    static const Expected<HTTPEngine, HTTPEngineError> engine = [] {
        // Beside the program, where the build puts it; never a file of that name elsewhere on the
        // loader's search path.
        const auto program = Environment::executablePath();
        auto loaded = program ? load(program->parent_path() / HTTPModule::fileName)
                              : Expected<HTTPEngine, HTTPEngineError>(unexpected(
                                    HTTPEngineError{"/proc/self/exe: the program's folder is unknown"}));
        if (!loaded) VelmoLog::shared().write("HTTP 모듈을 열지 못함: " + loaded.error().message, "network");
        return loaded;
    }();
    return engine;
}

namespace {

void collect(void* context, const VelmoHTTPURL* url) {
    auto text = [](const char* part) { return part ? std::string(part) : std::string(); };
    *static_cast<std::optional<HTTPEngine::URLParts>*>(context) =
        HTTPEngine::URLParts{text(url->url), text(url->scheme), text(url->host), text(url->port)};
}

} // namespace

std::optional<HTTPEngine::URLParts> HTTPEngine::readURL(std::string_view base, std::string_view reference,
                                                        bool anyScheme) const {
    // libcurl reads the text up to a NUL; a URL never holds one.
    if (reference.find('\0') != std::string_view::npos || base.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string baseText(base);
    const std::string referenceText(reference);
    std::optional<URLParts> parts;
    if (functions_->readURL(base.empty() ? nullptr : baseText.c_str(), referenceText.c_str(),
                            anyScheme ? 1 : 0, collect, &parts) != 0)
        return std::nullopt;
    return parts;
}

} // namespace velmo
