#include "Selection/TerminalCheck.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using Role = Platform::AccessibleRole;
const std::optional<std::string> none;
const std::optional<Role> noRole;

// Names as X11 windows and toolkits really give them: WM_CLASS instance and class parts in their
// own case, and application ids.
TEST(TerminalCheckTest, TellsTerminalsByRoleOrWindowNames) {
    const struct {
        std::optional<Role> role;
        std::optional<std::string> identifier, name;
        bool expected;
    } cases[] = {
        {noRole, "xterm", "XTerm", true},
        {noRole, "uxterm", "UXTerm", true},
        {noRole, "urxvt", "URxvt", true},
        {noRole, "st-256color", "St", true},
        {noRole, "org.gnome.Terminal", "Gnome-terminal", true},
        {noRole, "konsole", "konsole", true},
        {noRole, "xfce4-terminal", "Xfce4-terminal", true},
        {noRole, "Alacritty", "Alacritty", true},
        {noRole, "kitty", "kitty", true},
        {noRole, "org.wezfurlong.wezterm", "org.wezfurlong.wezterm", true},
        {noRole, "cool-retro-term", "cool-retro-term", true},
        {noRole, "Eterm", "Eterm", true},
        // Either part alone is enough: a toolkit id the table lacks, a class it knows.
        {noRole, "com.example.MyTerm", "Tilix", true},
        {noRole, "lxterminal", none, true},
        // A terminal role published by a toolkit counts whatever the window is called.
        {Role::terminal, "com.example.Shell", "Shell", true},
        // Editors, browsers and names that merely contain a terminal's name are no terminals.
        {Role::text, "gedit", "Gedit", false},
        {noRole, "firefox", "firefox", false},
        {noRole, "stellarium", "Stellarium", false},
        {noRole, "xtermcontrol-gui", "Xtermcontrol", false},
        {noRole, "", "", false},
        {noRole, none, none, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalCheck::isTerminal(c.role, c.identifier, c.name), c.expected)
            << c.identifier.value_or("-") << " " << c.name.value_or("-");
    }
}

} // namespace
} // namespace velmo
