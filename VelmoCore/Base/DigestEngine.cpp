/*
 * Calls the digest module through one function pointer: `load` looks the entry up by name,
 * `shared` keeps the first load's result, and `digest` turns the C call into a string or nothing.
 */
#include "Base/DigestEngine.h"

#include "Base/ProgramModule.h"

namespace velmo {

Expected<DigestEngine, DigestEngineError> DigestEngine::load(const std::filesystem::path& path) {
    auto entry = ProgramModule::entry(path, DigestModule::entryName);
    if (!entry) return unexpected(DigestEngineError{entry.error()});
    return DigestEngine(reinterpret_cast<VelmoDigestFunction>(*entry));
}

const Expected<DigestEngine, DigestEngineError>& DigestEngine::shared() {
    static const auto engine = ProgramModule::loadBesideProgram<DigestEngine, DigestEngineError>(
        DigestModule::fileName, &DigestEngine::load, "다이제스트 모듈을 열지 못함: ", "script");
    return engine;
}

std::optional<std::string> DigestEngine::digest(std::string_view bytes, const char* algorithm,
                                                const std::optional<std::string>& key) const {
    unsigned char out[DigestModule::maxDigestLength];
    // No key passes a null pointer and gives the plain digest. An empty key passes a non-null
    // pointer with length 0, which gives the HMAC.
    const std::size_t length = function_(algorithm, key ? key->data() : nullptr, key ? key->size() : 0,
                                         bytes.data(), bytes.size(), out);
    if (length == 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out), length);
}

} // namespace velmo
