#pragma once

// The program's login item on an XDG desktop: the desktop entry "velmo.desktop" in the autostart
// folder ($XDG_CONFIG_HOME/autostart). It counts as registered while the entry is there and not
// marked `Hidden` (how desktops switch an entry off without removing it). Registering writes the
// entry, naming this program by its absolute path; unregistering removes it.
//
// Thread contract: safe from any thread; each call reads or writes the file afresh.

#include "VelmoLogic/Settings/SettingsServices.h"

#include <filesystem>

namespace velmo {

class XdgAutostartItem final : public LoginItemService {
public:
    // `folder` is the autostart folder, `program` the executable the entry starts.
    XdgAutostartItem(std::filesystem::path folder, std::filesystem::path program);
    // The folder of the process environment and the running executable.
    static XdgAutostartItem forThisProgram();

    Status status() override;
    std::optional<std::string> registerItem() override;
    std::optional<std::string> unregisterItem() override;

    const std::filesystem::path& entry() const { return entry_; }
    // The entry's text for `program` (its path quoted by the desktop entry rules).
    static std::string entryText(const std::filesystem::path& program);

private:
    std::filesystem::path entry_;
    std::filesystem::path program_;
};

} // namespace velmo
