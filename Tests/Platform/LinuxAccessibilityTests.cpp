// The parts of the AT-SPI client that need no bus: the shortcut texts toolkits write and the role
// table. Reads against a real tree run in the selection reader's desktop tests.

#include "Platform/Linux/LinuxAccessibility.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using Platform::LinuxAccessibility;
using Platform::MenuShortcut;

TEST(LinuxAccessibilityTest, ReadsToolkitKeyBindings) {
    const struct {
        const char* binding;
        std::optional<MenuShortcut> expected;
    } cases[] = {
        {"Ctrl+C", MenuShortcut{"C", 0}},
        {"Ctrl+Shift+Z", MenuShortcut{"Z", 1}},
        {"Ctrl++", MenuShortcut{"+", 0}},
        {"<Control>c", MenuShortcut{"C", 0}},
        {"<Primary><Shift>v", MenuShortcut{"V", 1}},
        {"c;<Alt>e:c;<Control>c", MenuShortcut{"C", 0}},
        {"<Control>c;;", MenuShortcut{"C", 0}},
        {"Alt+F4", MenuShortcut{"F4", 10}},
        {"Delete", MenuShortcut{"Delete", 8}},
        {"Hyper+C", std::nullopt},
        {"<Control", std::nullopt},
        {"", std::nullopt},
        {";;", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinuxAccessibility::parseKeyBinding(c.binding), c.expected) << c.binding;
    }
}

TEST(LinuxAccessibilityTest, MapsRoles) {
    const struct {
        std::uint32_t role;
        bool multiLine;
        std::optional<std::string> expected;
    } cases[] = {
        {79, false, "AXTextField"},    {79, true, "AXTextArea"},  {61, true, "AXTextArea"},
        {40, false, "AXTextField"},    {95, false, "AXWebArea"},  {39, false, "AXGroup"},
        {60, false, "AXTerminal"},     {43, false, "AXButton"},   {35, false, "AXMenuItem"},
        {29, false, "AXStaticText"},   {11, false, "AXComboBox"}, {67, false, std::nullopt},
        {100000, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinuxAccessibility::mappedRole(c.role, c.multiLine), c.expected) << c.role;
    }
}

} // namespace
} // namespace velmo
