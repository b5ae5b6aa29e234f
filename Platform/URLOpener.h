#pragma once

// Hands URLs to the system: to the default handler of their scheme, or to one application; and
// starts an application with nothing to open. The request is made and the call returns; an opening
// the desktop refuses at once (no handler for the scheme, an application that cannot start) comes
// back as a failure with the desktop's reason, so that nothing claims an opening that did not
// happen. What the opened application does later is not reported. `activates` asks for the opening
// application to come forward (false: leave the user where they are).

#include "Base/Expected.h"
#include "Platform/ApplicationFinder.h"

#include <string>

namespace velmo {

namespace Platform {

// Why an opening was refused, in the desktop's own words, for the user.
struct OpenFailure {
    std::string reason;
    friend bool operator==(const OpenFailure&, const OpenFailure&) = default;
};

using OpenResult = Expected<void, OpenFailure>;

// Implementations say their thread rule; the program opens from its main thread.
class URLOpener {
public:
    virtual ~URLOpener() = default;
    virtual OpenResult open(const std::string& url, bool activates) = 0;
    virtual OpenResult open(const std::string& url, const Application& application, bool activates) = 0;
    // Starts the application as its own launcher would, with no URL.
    virtual OpenResult launch(const Application& application) = 0;
};

} // namespace Platform

} // namespace velmo
