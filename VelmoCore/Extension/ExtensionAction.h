#pragma once

// One action of an extension: what it shows, what it needs of the selection and what it does.

#include "Base/Regex.h"
#include "Extension/KeyCombo.h"
#include "Selection/Requirement.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmo {

// A step done before the action runs.
enum class BeforeStep { cut, copy, paste, pastePlain };
inline constexpr std::array<BeforeStep, 4> allBeforeSteps = {BeforeStep::cut, BeforeStep::copy,
                                                             BeforeStep::paste, BeforeStep::pastePlain};

// What is done with the outcome after the run.
enum class AfterStep {
    cut,
    copy,
    paste,
    pastePlain,
    duradorAppear,
    copySelection,
    showStatus,
    copyResult,
    pasteResult,
    showResult,
    previewResult,
};
inline constexpr std::array<AfterStep, 11> allAfterSteps = {
    AfterStep::cut,           AfterStep::copy,          AfterStep::paste,         AfterStep::pastePlain,
    AfterStep::duradorAppear, AfterStep::copySelection, AfterStep::showStatus,    AfterStep::copyResult,
    AfterStep::pasteResult,   AfterStep::showResult,    AfterStep::previewResult,
};

// How a shell script's interpreter is started.
enum class ShellMode { login, nonlogin, none };

// Where the key presses of an action are posted.
enum class KeyComboTarget { session, app, hid };

// Configuration words. From text: exact, case-sensitive (callers lower-case first where the
// configuration is case-insensitive); nothing for any other text.
std::string_view rawValue(BeforeStep step);
std::string_view rawValue(AfterStep step);
std::string_view rawValue(ShellMode mode);
std::string_view rawValue(KeyComboTarget target);
std::optional<BeforeStep> beforeStepFromRaw(std::string_view raw);
std::optional<AfterStep> afterStepFromRaw(std::string_view raw);
std::optional<ShellMode> shellModeFromRaw(std::string_view raw);
std::optional<KeyComboTarget> keyComboTargetFromRaw(std::string_view raw);

// Where a script's text is: the text itself, or a package-relative file path.
struct ScriptSource {
    enum class Kind { inlineScript, file };
    Kind kind = Kind::inlineScript;
    std::string text;

    static ScriptSource inlineScript(std::string script) { return {Kind::inlineScript, std::move(script)}; }
    static ScriptSource file(std::string path) { return {Kind::file, std::move(path)}; }

    // Same case and canonically equal text.
    friend bool operator==(const ScriptSource& a, const ScriptSource& b);
};

// What an action does.
struct ExtensionActionKind {
    struct Url {
        std::string urlTemplate;
        bool cleanQuery = false;
        bool spacesAsPlus = false;
    };
    struct KeyStrokes {
        std::vector<KeyStep> steps;
        KeyComboTarget target = KeyComboTarget::session;
    };
    struct Service {
        std::string name;
    };
    struct Shortcut {
        std::string name;
    };
    struct AppleScript {
        ScriptSource script;
        std::optional<std::string> handler;
        std::vector<std::string> parameters;
    };
    struct ShellScript {
        ScriptSource script;
        std::optional<std::string> interpreter;
        std::optional<std::string> stdin; // the name of the script variable fed to standard input
        ShellMode mode = ShellMode::login;
    };
    struct JavaScript {
        ScriptSource script;
    };
    // The index of the action's function in the package's JavaScript host.
    struct ModuleAction {
        std::int64_t index = 0;
    };
    // No kind of its own: a submenu holder or a label.
    struct NoOp {};

    using Value = std::variant<Url, KeyStrokes, Service, Shortcut, AppleScript, ShellScript, JavaScript,
                               ModuleAction, NoOp>;
    Value value;

    template <typename T>
    requires std::is_constructible_v<Value, T&&> ExtensionActionKind(T&& kind)
        : value(std::forward<T>(kind)) {}

    // The payload when the kind is that case, nothing otherwise.
    template <typename T> const T* get() const { return std::get_if<T>(&value); }
    template <typename T> bool is() const { return std::holds_alternative<T>(value); }

    // Every kind but NoOp does something.
    bool isRunnable() const;
    // The kind's name on the settings pages, in the interface language.
    std::string displayName() const;

    // Same case and equal payload; texts compare by canonical equivalence.
    friend bool operator==(const ExtensionActionKind& a, const ExtensionActionKind& b);
};

// An application an action works with.
struct AssociatedApp {
    std::string name;
    std::optional<std::string> link; // where to get the application
    // Before the run, one of `bundleIdentifiers` must belong to an installed application.
    bool checkInstalled = false;
    std::vector<std::string> bundleIdentifiers;

    friend bool operator==(const AssociatedApp& a, const AssociatedApp& b);
};

// The mark of an action that a dynamic list produced; the JavaScript host gets it back when the
// action runs.
struct DynamicToken {
    std::int64_t level = 0;      // 0 for the package's own list, parent's level + 1 in submenus
    std::int64_t generation = 0; // the host's generation of that list when the action was made

    friend bool operator==(const DynamicToken&, const DynamicToken&) = default;
};

struct ExtensionAction {
    ExtensionAction(std::string title, ExtensionActionKind kind)
        : title(std::move(title)), kind(std::move(kind)) {}

    std::string title;
    // The title came from a per-language entry; the store's titles are not applied to it.
    bool hasLocalizedTitle = false;
    std::optional<std::string> icon;
    std::optional<std::string> identifier;
    ExtensionActionKind kind;
    std::vector<Requirement> requirements = {Requirement::text()};
    std::optional<Regex> regex;            // a pattern the selected text must match
    std::vector<std::string> requiredApps; // bundle identifiers the action is limited to
    std::vector<std::string> excludedApps; // bundle identifiers where it is not offered
    std::optional<BeforeStep> before;
    std::optional<AfterStep> after;
    bool stayVisible = false;       // the bar stays on screen when the action is clicked
    bool captureHtml = false;       // the action wants the HTML of the selection
    bool restorePasteboard = false; // the clipboard is put back after a paste made for it
    std::vector<AssociatedApp> apps;
    std::vector<ExtensionAction> submenu; // in order, any depth
    // The module function that lists the submenu's actions at run time.
    std::optional<std::int64_t> submenuFunction;
    std::optional<DynamicToken> dynamic;
    bool labelOnly = false; // the action only shows its title
};

} // namespace velmo
