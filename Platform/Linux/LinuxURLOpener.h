#pragma once

// Opens URLs through GIO: the default handler of the scheme (the desktop's MIME defaults, or the
// portal inside a sandbox), or one application by its desktop entry, which is also what a launch
// starts. Linux desktops decide themselves whether a newly opened window comes forward, so
// `activates` asks for nothing here. A refused opening or launch (no handler for the scheme, an
// entry that cannot be read, a program that cannot start) is written to the log and returned with
// GIO's message.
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
    // No fallback: there is nothing for another application to open.
    OpenResult launch(const Application& application) override;

    // The default handler's opening, for the file revealer's fallback too.
    static OpenResult openWithDefaultHandler(const std::string& url);
};

} // namespace Platform

} // namespace velmo
