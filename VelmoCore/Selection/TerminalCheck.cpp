#include "Selection/TerminalCheck.h"

#include "Base/Text.h"

#include <algorithm>
#include <array>

namespace velmo {

namespace TerminalCheck {

namespace {

// Lower-cased WM_CLASS instance or class names and application ids of the terminals in use on
// Linux desktops.
constexpr std::array<std::string_view, 48> terminalNames = {
    "xterm",
    "uxterm",
    "urxvt",
    "rxvt",
    "rxvt-unicode",
    "st",
    "st-256color",
    "stterm",
    "gnome-terminal",
    "gnome-terminal-server",
    "org.gnome.terminal",
    "kgx",
    "org.gnome.console",
    "konsole",
    "org.kde.konsole",
    "yakuake",
    "xfce4-terminal",
    "mate-terminal",
    "lxterminal",
    "qterminal",
    "terminator",
    "tilix",
    "com.gexperts.tilix",
    "kitty",
    "alacritty",
    "org.wezfurlong.wezterm",
    "wezterm",
    "wezterm-gui",
    "foot",
    "footclient",
    "terminology",
    "sakura",
    "guake",
    "tilda",
    "cool-retro-term",
    "eterm",
    "aterm",
    "mrxvt",
    "roxterm",
    "termite",
    "terminal",
    "x-terminal-emulator",
    "deepin-terminal",
    "ptyxis",
    "org.gnome.ptyxis",
    "io.elementary.terminal",
    "org.kde.yakuake",
    "com.raggesilver.blackbox",
};

} // namespace

bool isTerminalName(std::string_view name) {
    const std::string lower = Text::asciiLowercased(name);
    return std::find(terminalNames.begin(), terminalNames.end(), lower) != terminalNames.end();
}

bool isTerminal(std::optional<Platform::AccessibleRole> focusedRole,
                const std::optional<std::string>& identifier, const std::optional<std::string>& name) {
    if (focusedRole == Platform::AccessibleRole::terminal) return true;
    return (identifier && isTerminalName(*identifier)) || (name && isTerminalName(*name));
}

} // namespace TerminalCheck

} // namespace velmo
