#pragma once

// Reads extension configurations into packages: the kind of one action, one action with its
// submenu, a whole package from its parsed configuration, and a package folder in any of its
// three forms (static file, script with a header, one-file snippet). Stateless functions, safe on
// any thread; the only side effects are log lines for skipped actions and, when modules are
// evaluated, the package's JavaScript host.
//
// Nothing outside the package folder is ever read because a configuration names it: script and
// module paths are refused when they are absolute, climb out with "..", or resolve (links
// followed) to a place outside the folder, and the configuration files themselves are read only
// when they really lie inside the folder.

#include "Base/Expected.h"
#include "Extension/ConfigValue.h"
#include "Extension/ExtensionAction.h"
#include "Extension/ExtensionLoadError.h"
#include "Extension/ExtensionOption.h"
#include "Extension/ExtensionPackage.h"
#include "Extension/ModuleExtension.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmo {

class JSRuntime;

namespace ConfigLoader {

// The package-level facts the package reader hands to the action reader and the kind resolver.
struct BuildContext {
    std::filesystem::path directory;
    std::string extensionName; // default title of every action, source of skipped-action lines
    std::optional<std::int64_t> duradorVersion;
    std::vector<std::string> languages; // for localised texts, most preferred first
    bool isModule = false;              // the package names a module file that resolved
    std::set<std::string> entitlements; // lower case
};

// An action fails with a load error, or with a module expression the engine refuses; only the
// latter lets the rest of the package be read.
using ActionError = std::variant<ExtensionLoadError, ModuleExtension::UnsupportedRegex>;

// The keys that give an action its kind.
const std::set<std::string, std::less<>>& actionKindKeys();
// The package-level keys; every other top-level key is a default of the package's actions.
const std::set<std::string, std::less<>>& topLevelKeys();

// --- One action's kind ---------------------------------------------------------------------------
Expected<ExtensionActionKind, ExtensionLoadError> resolveActionKind(const ConfigValue::Dict& action,
                                                                    const BuildContext& context);
// Checks a script path a configuration names: inside the package, one of `suffixes` when given
// (tested on the path as written, lower-cased), present on disk. Gives the path trimmed of spaces
// and tabs.
Expected<std::string, ExtensionLoadError>
resolveScriptFile(std::string_view path, const BuildContext& context,
                  const std::vector<std::string>* suffixes = nullptr);
// True for a file the user may execute whose first two bytes are "#!". Never fails.
bool isExecutableScript(const std::filesystem::path& file);
// One entry of an action's application list; nothing for an entry without a name.
std::optional<AssociatedApp> readAssociatedApp(const ConfigValue& value);

// --- One action --------------------------------------------------------------------------------
Expected<ExtensionAction, ActionError> buildAction(const ConfigValue::Dict& action,
                                                   const BuildContext& context);
// buildAction, except that a refused module expression is logged and gives no action.
Expected<std::optional<ExtensionAction>, ExtensionLoadError>
buildSubmenuAction(const ConfigValue::Dict& action, const BuildContext& context);
// The action dictionary completed from the package-level defaults; an action with a kind key of
// its own (other than "applescriptcall") inherits none of the package's kind keys.
ConfigValue::Dict applyActionDefaults(const ConfigValue::Dict& defaults, const ConfigValue::Dict& action);
// Nothing when the package holds the "dynamic" entitlement; else "error.config.needsDynamic".
Expected<void, ExtensionLoadError> requireDynamic(const BuildContext& context, const std::string& thing);
// The log line of an action left out for its module expression.
void logSkippedAction(const ConfigValue::Dict& action, const ModuleExtension::UnsupportedRegex& error,
                      const std::string& source);

// --- One package from its configuration ----------------------------------------------------------
struct SystemVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;
};
// The feature level that configurations' "macosversion" requirements are checked against. Velmo
// provides what the newest of those systems offers extensions, so only requirements beyond it fail.
SystemVersion runningSystemVersion();
bool meetsMacOSVersion(std::string_view required, SystemVersion system);

ConfigValue::Dict actionDefaults(const ConfigValue::Dict& config);
Expected<ExtensionOption, ExtensionLoadError> buildOption(const ConfigValue& value,
                                                          const std::vector<std::string>& languages);
Expected<std::vector<ExtensionOption>, ExtensionLoadError>
buildOptions(const ConfigValue* value, const std::vector<std::string>& languages);

// `runtime` evaluates modules when `evaluateModules` is set and makes the hosts of packages that
// use JavaScript; without one a module to evaluate fails with "error.module.loadFailed" and no
// host is made.
Expected<ExtensionPackage, ExtensionLoadError>
build(const ConfigValue& config, const std::filesystem::path& directory,
      const std::string& fallbackIdentifier, const std::vector<std::string>& preferredLanguages,
      bool evaluateModules, const JSRuntime* runtime = nullptr);

// --- A package folder --------------------------------------------------------------------------
// Configuration files larger than this are not read: no real configuration or snippet comes near
// it, and a package from outside must not make the reader hold arbitrary amounts of memory.
inline constexpr std::uintmax_t maxConfigFileBytes = 8 * 1024 * 1024;

Expected<ExtensionPackage, ExtensionLoadError> load(const std::filesystem::path& directory,
                                                    const std::vector<std::string>& preferredLanguages,
                                                    bool evaluateModules, const JSRuntime* runtime = nullptr);
// "Config.js" or "Config.ts"; "error.config.bothJSAndTS" when both are there.
Expected<std::optional<std::filesystem::path>, ExtensionLoadError>
moduleConfigFile(const std::filesystem::path& directory);
// The first entry named "Config" or "Config.<anything>" in code-point order. Never fails.
std::optional<std::filesystem::path> findConfigFile(const std::filesystem::path& directory);
// False when the dictionary defines actions ("actions", "action", "submenu" or a kind key).
bool isHeaderOnlyConfig(const ConfigValue::Dict& config);
Expected<ExtensionPackage, ExtensionLoadError>
loadScriptConfig(const std::filesystem::path& script, const ConfigValue::Dict* header,
                 const std::filesystem::path& directory, const std::string& fallbackIdentifier,
                 const std::vector<std::string>& preferredLanguages, bool evaluateModules,
                 const JSRuntime* runtime = nullptr);

} // namespace ConfigLoader

} // namespace velmo
