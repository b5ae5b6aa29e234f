#pragma once

// What a package will be allowed to do, told before it is installed: the install preview (its
// identity, action count and the permissions that need consent) and the install summary text.
// Pure computations over values; safe from any thread (texts come from the shared localiser).

#include "Extension/ExtensionPackage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct SnippetPreview {
    enum class Permission { shell, appleScript, keyPress, network, script, dynamic };

    SnippetPreview(const ExtensionPackage& package, bool replacesExisting);

    std::string identifier;
    std::string name;
    std::optional<std::string> icon;
    std::optional<std::string> description;
    // Actions with submenus flattened, those that run nothing not counted.
    std::int64_t actionCount = 0;
    // Each at most once, in the order of Permission.
    std::vector<Permission> permissions;
    bool replacesExisting = false;

    bool isDangerous() const { return !permissions.empty(); }

    static std::string_view rawValue(Permission permission);
    static std::optional<Permission> permissionFromRaw(std::string_view raw);
    static const std::array<Permission, 6>& allPermissions();

    friend bool operator==(const SnippetPreview&, const SnippetPreview&) = default;
};

// The package's summary lines joined with "\n": identifier, action counts by kind, what runs
// scripts, the entitlements and what they allow, and the JavaScript module.
std::string installSummary(const ExtensionPackage& package);

} // namespace velmo
