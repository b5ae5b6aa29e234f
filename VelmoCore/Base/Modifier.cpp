#include "Base/Modifier.h"

#include "Base/RawNames.h"

namespace velmo {

namespace {

// In the order the desktop's shortcut texts list them.
constexpr RawNameTable<Modifier, 4> displayNames = {{
    {Modifier::Control, "Ctrl"},
    {Modifier::Alt, "Alt"},
    {Modifier::Shift, "Shift"},
    {Modifier::Super, "Super"},
}};

} // namespace

namespace ModifierNames {

std::string_view displayName(Modifier modifier) {
    return RawNames::nameOf(displayNames, modifier);
}

std::string combination(Modifiers modifiers, std::string_view key) {
    std::string text;
    for (const auto& [modifier, name] : displayNames) {
        if (!modifiers.contains(modifier)) continue;
        text += name;
        text += '+';
    }
    text += key;
    return text;
}

} // namespace ModifierNames

} // namespace velmo
