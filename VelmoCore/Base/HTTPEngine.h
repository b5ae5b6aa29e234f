#pragma once

// libcurl as the HTTP layer reaches it: through the HTTP module (Base/HTTPModule.h), loaded with
// the dynamic loader on first use. A module that cannot be loaded is an error value, never the
// end of the program: every transfer then fails with its reason, the reason is logged once, and
// the rest of the program goes on.
//
// Thread contract: an engine is immutable and safe from any thread (the module's own thread rule
// holds for its multis); `shared` loads once, whichever thread asks first.

#include "Base/Expected.h"
#include "Base/HTTPModule.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

struct HTTPEngineError {
    // The module's path and the loader's own words.
    std::string message;
};

class HTTPEngine {
public:
    // The parts of a URL read; a part it lacks is empty.
    struct URLParts {
        std::string url; // as libcurl normalises it
        std::string scheme;
        std::string host; // an IPv6 literal keeps its brackets
        std::string port; // the scheme's default when the URL names none
    };

    // Loads the module at `path` (kept loaded for the life of the process), finds its entry and
    // asks it for this program's interface.
    static Expected<HTTPEngine, HTTPEngineError> load(const std::filesystem::path& path);

    // The module beside the running program, loaded on the first call only; a failure is written to
    // the log once and stays the answer.
    static const Expected<HTTPEngine, HTTPEngineError>& shared();

    const VelmoHTTPFunctions& functions() const { return *functions_; }

    // `reference` read against `base` (none when empty); `anyScheme` accepts schemes libcurl does
    // not speak. Nothing when it is no URL, or holds a NUL.
    std::optional<URLParts> readURL(std::string_view base, std::string_view reference, bool anyScheme) const;

private:
    explicit HTTPEngine(const VelmoHTTPFunctions* functions) : functions_(functions) {}

    const VelmoHTTPFunctions* functions_;
};

} // namespace velmo
