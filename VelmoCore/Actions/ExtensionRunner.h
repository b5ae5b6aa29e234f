#pragma once

// Runs the extension action kinds that need no interpreter of the program's own (URL templates,
// services, Shortcuts, key presses) and gives the controller the steps it takes around every
// extension run: whether the action needs the front browser's page, filling that page in, reading
// a script's text from its package and removing temporary files.
//
// Temporary items that hold selected text (Shortcut folders, AppleScript files) live in the user's
// private temporary folder, never under a fixed name in the shared one; an item there that is a
// link or not the user's own is refused.
//
// Thread contract: main thread only, as the desktop services and the key sender it uses, except
// `runShortcut`, which blocks while its child runs and so belongs on a worker thread; it touches
// only its own folder and the process runner.

#include "Actions/KeySender.h"
#include "Extension/ExtensionAction.h"
#include "Extension/ExtensionPackage.h"
#include "Platform/ApplicationFinder.h"
#include "Platform/Pasteboard.h"
#include "Platform/URLOpener.h"
#include "Run/AfterPlan.h"
#include "Run/OsaInvocation.h"
#include "Run/ScriptVariables.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

class ExtensionRunner {
public:
    // The front page of a browser, both texts possibly empty.
    struct BrowserPage {
        std::string url;
        std::string title;
    };
    using BrowserPageReader =
        std::function<std::optional<BrowserPage>(const std::optional<std::string>& appBundleID)>;
    // Hands one pasteboard item to the named service; false when the service was not performed.
    using ServicePerformer =
        std::function<bool(const std::string& name, const Platform::PasteboardItemData& item)>;

    struct Environment {
        Platform::URLOpener& opener;
        Platform::ApplicationFinder& applications;
        KeySender& keySender;
        // Nothing for an application that is not a known browser or a page that cannot be read.
        BrowserPageReader browserPage;
        // Empty where the desktop has no services: every service run then fails.
        ServicePerformer performService;
        // The user's private temporary folder.
        std::filesystem::path temporaryDirectory;
        // The Shortcuts command-line program.
        std::string shortcutsProgram = std::string(defaultShortcutsProgram);
        std::chrono::nanoseconds shortcutTimeout = defaultShortcutTimeout;
    };

    static constexpr std::string_view defaultShortcutsProgram = "/usr/bin/shortcuts";
    static constexpr std::chrono::seconds defaultShortcutTimeout{30};
    // Modifier bits of the run's flags: Shift opens without bringing the application forward;
    // Option inserts the query verbatim.
    static constexpr std::uint64_t shiftFlag = 0x20000;
    static constexpr std::uint64_t optionFlag = 0x80000;
    // Browsers whose front page can be read, and in which a web link chosen there opens again.
    static constexpr std::array<std::string_view, 9> knownBrowsers = {
        "com.apple.Safari",           "com.apple.SafariTechnologyPreview",
        "com.google.Chrome",          "com.google.Chrome.canary",
        "com.brave.Browser",          "com.microsoft.edgemac",
        "company.thebrowser.Browser", "com.vivaldi.Vivaldi",
        "org.chromium.Chromium"};

    explicit ExtensionRunner(Environment environment) : environment_(std::move(environment)) {}

    bool needsBrowserContext(const ExtensionActionKind& kind, const ExtensionPackage& package) const;
    // The input with the front browser page filled in when `needed` and the page could be read.
    ScriptInput addingBrowserContext(ScriptInput input, bool needed) const;
    // The script's text; nothing for an unreadable file or one still in the cloud (its download is
    // then asked for).
    std::optional<std::string> readScriptText(const ScriptSource& source,
                                              const ExtensionPackage& package) const;

    ActionOutcome openURLAction(std::string_view urlTemplate, const ScriptInput& input, bool cleanQuery,
                                bool spacesAsPlus);
    bool performService(const std::string& name, const std::string& text,
                        const std::optional<std::string>& html);
    ActionOutcome runShortcut(const std::string& name, const ScriptInput& input) const;
    // Sends an action's keys only while the run still holds the application it began in; `done`
    // gets the outcome on the main queue.
    void pressKeys(const ExtensionActionKind::KeyStrokes& keys, KeySender::Guard guard,
                   std::function<void(ActionOutcome)> done);

private:
    Environment environment_;
};

} // namespace velmo
