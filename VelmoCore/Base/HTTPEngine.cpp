/*
 * Gets the HTTP module's function table and wraps its URL reader in C++ types. `load` looks the
 * entry up by name and asks it for the table of this program's interface version; `shared` keeps
 * the outcome, engine or error, in a static that is initialised once.
 */
#include "Base/HTTPEngine.h"

#include "Base/ProgramModule.h"

namespace velmo {

Expected<HTTPEngine, HTTPEngineError> HTTPEngine::load(const std::filesystem::path& path) {
    auto entry = ProgramModule::entry(path, HTTPModule::entryName);
    if (!entry) return unexpected(HTTPEngineError{entry.error()});
    const VelmoHTTPFunctions* functions = reinterpret_cast<VelmoHTTPEntry>(*entry)(HTTPModule::version);
    if (!functions) {
        return unexpected(HTTPEngineError{path.string() + ": does not speak interface version " +
                                          std::to_string(HTTPModule::version)});
    }
    return HTTPEngine(functions);
}

const Expected<HTTPEngine, HTTPEngineError>& HTTPEngine::shared() {
    static const auto engine = ProgramModule::loadBesideProgram<HTTPEngine, HTTPEngineError>(
        HTTPModule::fileName, &HTTPEngine::load, "HTTP 모듈을 열지 못함: ", "network");
    return engine;
}

namespace {

// The module frees the strings once this returns, so each is copied; a NULL part becomes an empty
// string, as std::string cannot be built from NULL.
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
    // A string_view need not end in a NUL, which the C interface relies on, hence the copies.
    const std::string baseText(base);
    const std::string referenceText(reference);
    std::optional<URLParts> parts;
    // `collect` runs inside this call, so it can write straight to the local `parts`.
    if (functions_->readURL(base.empty() ? nullptr : baseText.c_str(), referenceText.c_str(),
                            anyScheme ? 1 : 0, collect, &parts) != 0)
        return std::nullopt;
    return parts;
}

} // namespace velmo
