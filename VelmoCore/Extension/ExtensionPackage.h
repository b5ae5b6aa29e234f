#pragma once

// One installed extension as the configuration reader made it from its package folder. Packages
// are plain values: the next load of the library replaces them as a whole, and holders change one
// only by making a changed copy. Every copy shares the one JavaScript host.

#include "Extension/ConfigValue.h"
#include "Extension/ExtensionAction.h"
#include "Extension/ExtensionOption.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class JSHost;

struct ExtensionPackage {
    // `languages` starts as the interface's current extension languages.
    ExtensionPackage(std::string identifier, std::string name, std::filesystem::path directory);

    std::string identifier;
    std::string name;
    // The name came from a per-language entry; the store's names never replace it.
    bool hasLocalizedName = false;
    std::optional<std::string> icon;
    std::optional<std::string> description;
    std::filesystem::path directory; // the package folder
    std::vector<ExtensionOption> options;
    std::vector<ExtensionAction> actions;  // top level; submenus nest inside them
    std::vector<std::string> entitlements; // as written ("network", "dynamic"...)
    // A module, or some action in the tree that runs JavaScript.
    bool usesJavaScript = false;
    std::optional<std::string> module; // package-relative path of the JavaScript or TypeScript module
    // The module function that lists the package's actions at run time.
    std::optional<std::int64_t> population;
    // For a dynamic action list: the values the listed actions start from, the name under "title".
    std::map<std::string, ConfigValue> actionDefaults;
    std::shared_ptr<JSHost> jsHost;
    std::optional<std::int64_t> duradorVersion;
    std::vector<std::string> languages; // for the extension's own localised texts, most preferred first
    std::vector<std::string> senseIntents;
    std::optional<std::string> senseCategory;

    // Every action of the package in pre-order: each action (its submenu left inside it) followed
    // by the flattening of its submenu.
    std::vector<ExtensionAction> allActions() const { return flattenActions(actions); }
    static std::vector<ExtensionAction> flattenActions(const std::vector<ExtensionAction>& list);

    bool isJavaScriptModule() const { return module.has_value(); }

    static constexpr std::size_t maxSenseIntents = 3;
    // The configuration's intent identifiers that the extension may serve: known to the intent
    // catalogue, not "protect", never hidden, each once, in input order, at most maxSenseIntents.
    static std::vector<std::string> filterSenseIntents(const std::vector<std::string>& list);
};

} // namespace velmo
