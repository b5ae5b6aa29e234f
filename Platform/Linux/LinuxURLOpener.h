#pragma once

// Opens URLs through GIO: the default handler of the scheme (the desktop's MIME defaults, or the
// portal inside a sandbox), or one application by its desktop entry. Linux desktops decide
// themselves whether a newly opened window comes forward, so `activates` asks for nothing here.
// A failure to open is written to the log and otherwise ignored.
//
// Thread contract: main thread only. Launched programs are reaped by GIO, never left as zombies.

#include "Platform/URLOpener.h"

namespace velmo {

namespace Platform {

class LinuxURLOpener : public URLOpener {
public:
    void open(const std::string& url, bool activates) override;
    // Falls back to the default handler when the application cannot be started.
    void open(const std::string& url, const Application& application, bool activates) override;

    // The default handler's opening, for the file revealer's fallback too.
    static void openWithDefaultHandler(const std::string& url);
};

} // namespace Platform

} // namespace velmo
