#pragma once

// Reveals files through the file manager's D-Bus interface (org.freedesktop.FileManager1,
// ShowItems), which the common Linux file managers offer and the bus starts on demand. When the
// session has no bus or no file manager answers, the folders holding the files are opened with
// their default handler instead, so the user still lands next to them.
//
// Thread contract: main thread only. The call does not wait for the file manager; its answer, and
// with it the fallback, arrives through the GLib main context of the calling thread, which the
// application's event loop runs.

#include "Platform/FileRevealer.h"

namespace velmo {

namespace Platform {

class LinuxFileRevealer : public FileRevealer {
public:
    void reveal(const std::vector<std::string>& paths) override;

    // The file URIs of the paths, relative ones taken from the current folder.
    static std::vector<std::string> fileURIs(const std::vector<std::string>& paths);
    // The URIs of the folders holding the paths, each once, in the order of the paths.
    static std::vector<std::string> folderURIs(const std::vector<std::string>& paths);
};

} // namespace Platform

} // namespace velmo
