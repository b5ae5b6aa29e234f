#include "Selection/EditableCheck.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using Roles = std::optional<std::vector<std::optional<std::string>>>;
const std::optional<std::string> noRole;

TEST(EditableCheckTest, IsEditable) {
    const struct {
        std::optional<std::string> role;
        bool settable;
        bool editableAncestor;
        bool expected;
    } cases[] = {
        {"AXButton", true, true, false},       {"AXMenuItem", true, false, false},
        {"AXUnknownThing", true, false, true}, {noRole, false, true, true},
        {"AXSearchField", false, false, true}, {"AXTextArea", false, false, true},
        {noRole, false, false, false},         {"AXStaticText", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditableCheck::isEditable(c.role, c.settable, c.editableAncestor), c.expected)
            << c.role.value_or("(none)") << " " << c.settable << c.editableAncestor;
    }
}

TEST(EditableCheckTest, IsTextInput) {
    const struct {
        std::optional<std::string> role;
        bool editableAncestor;
        bool expected;
    } cases[] = {
        {"AXStaticText", false, false}, {"AXStaticText", true, true}, {"AXWebArea", false, false},
        {"AXWebArea", true, true},      {"AXTextField", false, true}, {"AXLink", true, false},
        {noRole, true, false},          {"AXImage", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditableCheck::isTextInput(c.role, c.editableAncestor), c.expected)
            << c.role.value_or("(none)") << " " << c.editableAncestor;
    }
}

TEST(EditableCheckTest, IsClickedTextInput) {
    const struct {
        const char* name;
        std::optional<std::string> focus;
        Roles hit;
        bool hitEditableAncestor;
        bool expected;
    } cases[] = {
        {"label inside the field's row", "AXTextField", Roles({"AXStaticText", "AXTextField"}), false, true},
        {"label under a button", "AXTextField", Roles({"AXStaticText", "AXButton", "AXTextField"}), false,
         false},
        {"absent ancestors are skipped", "AXTextField", Roles({"AXGroup", noRole, "AXTextArea"}), false,
         true},
        {"group alone", "AXTextField", Roles({"AXGroup"}), false, false},
        {"group in an editable ancestor", "AXTextField", Roles({"AXGroup"}), true, true},
        {"nothing under the click", "AXTextField", std::nullopt, false, true},
        {"empty hit chain", "AXTextArea", Roles(std::vector<std::optional<std::string>>{}), false, true},
        {"focused button", "AXButton", Roles({"AXTextField"}), false, false},
        {"clicked element without a role", "AXTextField", Roles({noRole, "AXTextField"}), false, false},
        {"web area without editable ancestor", "AXTextField", Roles({"AXWebArea", "AXTextField"}), false,
         false},
        {"group chain ending without text", "AXTextField", Roles({"AXGroup", "AXGroup"}), false, false},
        {"clicked text field", "AXSearchField", Roles({"AXTextField"}), false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditableCheck::isClickedTextInput(c.focus, false, c.hit, c.hitEditableAncestor), c.expected)
            << c.name;
    }
}

} // namespace
} // namespace velmo
