#include "Selection/EditableCheck.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using Role = Platform::AccessibleRole;
using Roles = std::optional<EditableCheck::Roles>;
const std::optional<Role> noRole;

TEST(EditableCheckTest, IsEditable) {
    const struct {
        std::optional<Role> role;
        bool settable;
        bool editableAncestor;
        bool expected;
    } cases[] = {
        {Role::button, true, true, false},
        {Role::menuItem, true, false, false},
        {Role::unknown, true, false, true},
        {noRole, false, true, true},
        {Role::documentText, false, false, true},
        {Role::text, false, false, true},
        {noRole, false, false, false},
        {Role::label, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditableCheck::isEditable(c.role, c.settable, c.editableAncestor), c.expected)
            << (c.role ? static_cast<int>(*c.role) : -1) << " " << c.settable << c.editableAncestor;
    }
}

TEST(EditableCheckTest, IsTextInput) {
    const struct {
        std::optional<Role> role;
        bool editableAncestor;
        bool expected;
    } cases[] = {
        {Role::label, false, false},     {Role::label, true, true},  {Role::documentWeb, false, false},
        {Role::documentWeb, true, true}, {Role::entry, false, true}, {Role::link, true, false},
        {noRole, true, false},           {Role::image, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditableCheck::isTextInput(c.role, c.editableAncestor), c.expected)
            << (c.role ? static_cast<int>(*c.role) : -1) << " " << c.editableAncestor;
    }
}

TEST(EditableCheckTest, IsClickedTextInput) {
    const struct {
        const char* name;
        std::optional<Role> focus;
        Roles hit;
        bool hitEditableAncestor;
        bool expected;
    } cases[] = {
        {"label inside the field's row", Role::entry, Roles({Role::label, Role::entry}), false, true},
        {"heading in a section of a text view", Role::entry,
         Roles({Role::heading, Role::section, Role::text}), false, true},
        {"label under a button", Role::entry, Roles({Role::label, Role::button, Role::entry}), false, false},
        {"absent ancestors are skipped", Role::entry, Roles({Role::panel, noRole, Role::text}), false, true},
        {"group alone", Role::entry, Roles({Role::panel}), false, false},
        {"group in an editable ancestor", Role::entry, Roles({Role::panel}), true, true},
        {"nothing under the click", Role::entry, std::nullopt, false, true},
        {"empty hit chain", Role::text, Roles(EditableCheck::Roles{}), false, true},
        {"focused button", Role::button, Roles({Role::entry}), false, false},
        {"clicked element without a role", Role::entry, Roles({noRole, Role::entry}), false, false},
        {"web area without editable ancestor", Role::entry, Roles({Role::documentWeb, Role::entry}), false,
         false},
        {"group chain ending without text", Role::entry, Roles({Role::panel, Role::panel}), false, false},
        {"clicked text field", Role::passwordText, Roles({Role::entry}), false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditableCheck::isClickedTextInput(c.focus, false, c.hit, c.hitEditableAncestor), c.expected)
            << c.name;
    }
}

} // namespace
} // namespace velmo
