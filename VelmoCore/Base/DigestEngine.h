#pragma once

// The digests and HMACs scripts ask for, over the digest module (Base/DigestModule.h) loaded with
// the dynamic loader on first use. A module that cannot be loaded is an error value, never the end
// of the program: every digest then fails, and the reason is logged once. The program's own
// SHA-256 (Base/Digest.h) never needs the module.
//
// Thread contract: a loaded engine is immutable and safe from any thread; `shared` loads once,
// whichever thread asks first.

#include "Base/DigestModule.h"
#include "Base/Expected.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

struct DigestEngineError {
    // The module's path and the loader's own words.
    std::string message;
};

class DigestEngine {
public:
    // Loads the module at `path` (kept loaded for the life of the process) and finds its entry.
    static Expected<DigestEngine, DigestEngineError> load(const std::filesystem::path& path);

    // The module beside the running program, loaded on the first call only; a failure is written to
    // the log once and stays the answer.
    static const Expected<DigestEngine, DigestEngineError>& shared();

    // The digest of `bytes` by `algorithm` (a name of Base/DigestModule.h), or with a key (also an
    // empty one) its HMAC. Nothing when the library cannot make it.
    std::optional<std::string> digest(std::string_view bytes, const char* algorithm,
                                      const std::optional<std::string>& key) const;

private:
    explicit DigestEngine(VelmoDigestFunction function) : function_(function) {}

    VelmoDigestFunction function_;
};

} // namespace velmo
