#pragma once

// Hands URLs to the system: to the default handler of their scheme, or to one application. The
// request is made and the call returns; whether the opening succeeds is not reported, as nothing
// the program does depends on it. `activates` asks for the opening application to come forward
// (false: leave the user where they are).

#include "Platform/ApplicationFinder.h"

#include <string>

namespace velmo {

namespace Platform {

// Implementations say their thread rule; the program opens from its main thread.
class URLOpener {
public:
    virtual ~URLOpener() = default;
    virtual void open(const std::string& url, bool activates) = 0;
    virtual void open(const std::string& url, const Application& application, bool activates) = 0;
};

} // namespace Platform

} // namespace velmo
