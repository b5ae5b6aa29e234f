// The parts of the AT-SPI client that need no bus: the shortcut texts toolkits write and the role
// numbers. Reads against a real tree run in the selection reader's desktop tests.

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

TEST(LinuxAccessibilityTest, TakesRoleNumbersAsTheBusGivesThem) {
    using Platform::AccessibleRole;
    const struct {
        std::uint32_t number;
        std::optional<AccessibleRole> expected;
    } cases[] = {
        {0, std::nullopt},
        {1, AccessibleRole::acceleratorLabel},
        {79, AccessibleRole::entry},
        {95, AccessibleRole::documentWeb},
        {130, AccessibleRole::switchButton},
        {131, std::nullopt},
        {100000, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::AccessibleRoles::fromNumber(c.number), c.expected) << c.number;
    }
}

} // namespace
} // namespace velmo
