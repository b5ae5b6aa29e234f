#include "Selection/TerminalCheck.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

const std::optional<std::string> none;

// Names as X11 windows and toolkits really give them: WM_CLASS instance and class parts in their
// own case, and application ids.
TEST(TerminalCheckTest, TellsTerminalsByRoleOrWindowNames) {
    const struct {
        std::optional<std::string> role, identifier, name;
        bool expected;
    } cases[] = {
        {none, "xterm", "XTerm", true},
        {none, "uxterm", "UXTerm", true},
        {none, "urxvt", "URxvt", true},
        {none, "st-256color", "St", true},
        {none, "org.gnome.Terminal", "Gnome-terminal", true},
        {none, "konsole", "konsole", true},
        {none, "xfce4-terminal", "Xfce4-terminal", true},
        {none, "Alacritty", "Alacritty", true},
        {none, "kitty", "kitty", true},
        {none, "org.wezfurlong.wezterm", "org.wezfurlong.wezterm", true},
        {none, "cool-retro-term", "cool-retro-term", true},
        {none, "Eterm", "Eterm", true},
        // Either part alone is enough: a toolkit id the table lacks, a class it knows.
        {none, "com.example.MyTerm", "Tilix", true},
        {none, "lxterminal", none, true},
        // A terminal role published by a toolkit counts whatever the window is called.
        {"AXTerminal", "com.example.Shell", "Shell", true},
        // Editors, browsers and names that merely contain a terminal's name are no terminals.
        {"AXTextArea", "gedit", "Gedit", false},
        {none, "firefox", "firefox", false},
        {none, "stellarium", "Stellarium", false},
        {none, "xtermcontrol-gui", "Xtermcontrol", false},
        {none, "", "", false},
        {none, none, none, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalCheck::isTerminal(c.role, c.identifier, c.name), c.expected)
            << c.role.value_or("-") << " " << c.identifier.value_or("-") << " " << c.name.value_or("-");
    }
}

} // namespace
} // namespace velmo
