#pragma once

// Opens URLs through GIO: the default handler of the scheme (the desktop's MIME defaults, or the
// portal inside a sandbox), or one application by its desktop entry. Linux desktops decide
// themselves whether a newly opened window comes forward, so `activates` asks for nothing here.
// A refused opening (no handler for the scheme, a program that cannot start) is written to the log
// and returned with GIO's message.
//
// Thread contract: main thread only. Launched programs are reaped by GIO, never left as zombies.

#include "Platform/URLOpener.h"

namespace velmo {

namespace Platform {

class LinuxURLOpener : public URLOpener {
public:
    OpenResult open(const std::string& url, bool activates) override;
    // Falls back to the default handler when the application cannot be started.
    OpenResult open(const std::string& url, const Application& application, bool activates) override;

    // The default handler's opening, for the file revealer's fallback too.
    static OpenResult openWithDefaultHandler(const std::string& url);
};

} // namespace Platform

} // namespace velmo
