/*
 * Turns a snippet and a sample text into a list of TrialLines by building a package on disk and
 * walking through its actions. run parses the snippet, writes it to a fresh folder, loads it and
 * fills a shared Trial; proceed then takes the actions in order, and finish tears the Trial down
 * and hands over the lines. A JavaScript action interrupts the walk: its completion adds the
 * recorded effects and calls proceed again, so the position is kept in the Trial, not on the
 * stack. Once the Trial exists, failures go through finish too, which removes the folder.
 */
#include "Maker/ExtensionTrial.h"

#include "Actions/URLTemplate.h"
#include "Base/Files.h"
#include "Base/Mutex.h"
#include "Base/UUID.h"
#include "Extension/ConfigLoader.h"
#include "Extension/JSBridge.h"
#include "Extension/ShortcutCombo.h"
#include "Extension/SnippetParser.h"
#include "Locale/L10n.h"
#include "Run/ScriptVariables.h"
#include "Selection/SelectionContext.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace velmo {

std::string_view rawValue(TrialLine::Kind kind) {
    switch (kind) {
    case TrialLine::Kind::opens:
        return "opens";
    case TrialLine::Kind::keys:
        return "keys";
    case TrialLine::Kind::pastes:
        return "pastes";
    case TrialLine::Kind::copies:
        return "copies";
    case TrialLine::Kind::shows:
        return "shows";
    case TrialLine::Kind::result:
        return "result";
    case TrialLine::Kind::error:
        return "error";
    }
    // Reached only for a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new Kind lacks its case.
    return "error";
}

namespace ExtensionTrial {

namespace {

namespace fs = std::filesystem;

// The hosts of trial packages get no entitlements, whatever the snippet asks for.
class UnentitledRuntime : public JSRuntime {
public:
    explicit UnentitledRuntime(std::shared_ptr<const JSRuntime> inner) : inner_(std::move(inner)) {}
    // The requested entitlements arrive in the unnamed third parameter and are dropped: the inner
    // runtime gets an empty list in their place, with directory and identifier unchanged.
    std::shared_ptr<JSHost> makeHost(const fs::path& directory, const std::string& identifier,
                                     const std::vector<std::string>&) const override {
        return inner_->makeHost(directory, identifier, {});
    }
    Expected<std::string, ExtensionLoadError> stripTypeScript(std::string_view text) const override {
        return inner_->stripTypeScript(text);
    }
    Expected<bool, ExtensionLoadError> isModule(std::string_view text) const override {
        return inner_->isModule(text);
    }

private:
    std::shared_ptr<const JSRuntime> inner_;
};

// Records the effects of a run; performs nothing.
class CollectingBridge : public JSBridge {
public:
    // Several deliveries of one run add up in the order they arrive. done is called after the
    // lock's scope has closed, so a callback that comes back to deliver or effects does not meet a
    // lock this call still holds.
    void deliver(std::vector<AfterEffect> effects, std::function<bool()>,
                 std::function<void(bool)> done) override {
        {
            MutexLock lock(lock_);
            effects_.insert(effects_.end(), effects.begin(), effects.end());
        }
        done(true);
    }
    // The script is told that the service failed, since none was run. Both this and revealFile
    // still call done, or a run waiting for the answer would not go on.
    void performService(std::string, std::string, std::function<void(bool)> done) override { done(false); }
    void revealFile(std::string, std::function<void()> done) override { done(); }

    // Gives a copy made under the lock, so the caller can walk through it without holding the
    // lock.
    std::vector<AfterEffect> effects() const {
        MutexLock lock(lock_);
        return effects_;
    }

private:
    mutable Mutex lock_;
    std::vector<AfterEffect> effects_ GUARDED_BY(lock_);
};

// Adds one line for each step that is a key press; other steps leave no trace. Three steps of
// which two are presses give two lines.
void appendKeyLines(const std::vector<KeyStep>& steps, std::vector<TrialLine>& lines) {
    for (const auto& step : steps) {
        if (const auto* press = step.pressValue())
            lines.push_back(
                {TrialLine::Kind::keys, keyText(ShortcutCombo::string(press->keyCode, press->flags))});
    }
}

// Keeps the order of the effects. PressKeys may add several lines or none, and an effect type
// without a branch here adds nothing.
void appendEffectLines(const std::vector<AfterEffect>& effects, std::vector<TrialLine>& lines) {
    for (const auto& effect : effects) {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, AfterEffect::CopyText>) {
                    lines.push_back({TrialLine::Kind::copies, value.text});
                } else if constexpr (std::is_same_v<T, AfterEffect::PasteText>) {
                    lines.push_back({TrialLine::Kind::pastes, value.text});
                } else if constexpr (std::is_same_v<T, AfterEffect::ShowText>) {
                    lines.push_back({TrialLine::Kind::shows, value.text});
                } else if constexpr (std::is_same_v<T, AfterEffect::PreviewText>) {
                    lines.push_back({TrialLine::Kind::shows, value.full});
                } else if constexpr (std::is_same_v<T, AfterEffect::OpenURL>) {
                    lines.push_back({TrialLine::Kind::opens, value.url});
                } else if constexpr (std::is_same_v<T, AfterEffect::PressKeys>) {
                    appendKeyLines(value.steps, lines);
                }
            },
            effect.value);
    }
}

// One trial in progress: the package, the pretended selection, the lines so far and the next
// action to go through. Held by the JavaScript runs' completions until the last one.
struct Trial : std::enable_shared_from_this<Trial> {
    fs::path folder;
    // Optional so that finish can let the package go before it removes the folder the package was
    // loaded from.
    std::optional<ExtensionPackage> package;
    std::vector<ExtensionAction> actions;
    // Index of the first action not yet taken. It moves on before the action is handled, so a
    // resumed walk does not repeat the action that interrupted it.
    std::size_t next = 0;
    std::chrono::nanoseconds timeout{};
    // The context and the input are filled by run before its call of proceed; proceed and
    // runJavaScript dereference them without a test.
    std::optional<SelectionContext> context;
    std::optional<ScriptInput> input;
    std::vector<TrialLine> lines;
    Completion completion;
    std::shared_ptr<TaskQueue> queue;

    // Ends the trial on the environment's queue: a host must not lose its last owner inside its
    // own callbacks, which is where the last JavaScript run ends.
    void finish() {
        // Keeps the Trial alive until the queued block has run, even when the completion that
        // called finish is already gone.
        auto self = shared_from_this();
        auto end = [self] {
            // The package is unset when run failed before or during loading, and its host may be
            // null, hence both tests. The host is retired before its owner here is dropped.
            if (self->package && self->package->jsHost) self->package->jsHost->retire();
            self->package.reset();
            // A folder that cannot be removed must not keep the caller from getting the lines, so
            // the error is ignored.
            std::error_code ignored;
            fs::remove_all(self->folder, ignored);
            // Moved to a local so that whatever the completion captured is released when this
            // block ends, not when the last owner of the Trial goes.
            auto done = std::move(self->completion);
            done(std::move(self->lines));
        };
        if (queue) {
            queue->async(std::move(end));
        } else {
            end();
        }
    }

    // Goes through the actions from `next` until one has to wait for its JavaScript run.
    void proceed() {
        // With the actions url, javascript, key strokes, the first pass handles index 0, starts
        // the run at index 1 and returns with next at 2. The run's completion calls proceed again,
        // which handles index 2 and then reaches finish.
        while (next < actions.size()) {
            const ExtensionAction& action = actions[next++];
            const auto& kind = action.kind;
            if (const auto* url = kind.get<ExtensionActionKind::Url>()) {
                auto expanded =
                    URLTemplate::expand(url->urlTemplate, *input, url->cleanQuery, url->spacesAsPlus, false);
                // A template that cannot be expanded is shown as it was written, so the user sees
                // which one failed.
                lines.push_back(expanded ? TrialLine{TrialLine::Kind::opens, *expanded}
                                         : TrialLine{TrialLine::Kind::error, url->urlTemplate});
            } else if (const auto* keys = kind.get<ExtensionActionKind::KeyStrokes>()) {
                appendKeyLines(keys->steps, lines);
            } else if (kind.is<ExtensionActionKind::JavaScript>()) {
                // A false answer means no run was started: its error line is already added and the
                // loop goes on itself.
                if (runJavaScript(kind)) return;
            } else if (kind.is<ExtensionActionKind::Service>()) {
                lines.push_back({TrialLine::Kind::error, L10n::t("action.kind.service")});
            } else if (kind.is<ExtensionActionKind::Shortcut>()) {
                lines.push_back({TrialLine::Kind::error, L10n::t("action.kind.shortcut")});
            } else if (kind.is<ExtensionActionKind::ShellScript>()) {
                lines.push_back({TrialLine::Kind::error, L10n::t("action.kind.shellScript")});
            } else if (kind.is<ExtensionActionKind::AppleScript>()) {
                lines.push_back({TrialLine::Kind::error, "AppleScript"});
            } else if (kind.is<ExtensionActionKind::ModuleAction>()) {
                lines.push_back({TrialLine::Kind::error, "JavaScript"});
            }
        }
        // Also reached at once when the package has no actions; the completion then gets an empty
        // list.
        finish();
    }

    // True when the run was started: its completion goes on with the next action.
    bool runJavaScript(const ExtensionActionKind& kind) {
        // Held for the whole call: a run answered at once may let the package go.
        auto host = package->jsHost;
        if (!host) {
            lines.push_back({TrialLine::Kind::error, "JavaScript"});
            return false;
        }
        // A new bridge for each run, so the effects recorded for one action are not listed again
        // under the next.
        auto bridge = std::make_shared<CollectingBridge>();
        const auto invocation = ScriptVariables::invocation(*input, *context, {});
        host->run(kind, std::nullopt, invocation, bridge, timeout,
                  [self = shared_from_this(), bridge](ActionOutcome outcome) {
                      // Effects come before the result or the error, so what a script did before
                      // it failed is still shown.
                      appendEffectLines(bridge->effects(), self->lines);
                      if (const auto* success = outcome.get<ActionOutcome::Succeeded>()) {
                          // A script that succeeds with no result or an empty one adds no result
                          // line.
                          if (success->result && !success->result->empty())
                              self->lines.push_back({TrialLine::Kind::result, *success->result});
                      } else if (const auto* failure = outcome.get<ActionOutcome::Failed>()) {
                          self->lines.push_back({TrialLine::Kind::error, failure->message});
                      }
                      self->proceed();
                  });
        // Also true when the completion already ran inside host->run. The inner proceed has then
        // taken the remaining actions, so the caller must return and not continue its own loop.
        return true;
    }
};

std::vector<TrialLine> errorLine(std::string message) {
    return {TrialLine{TrialLine::Kind::error, std::move(message)}};
}

} // namespace

std::string keyText(std::string_view combination) {
    auto shown = ShortcutCombo::displayText(combination, ShortcutCombo::ComboReading::posted);
    return shown ? *shown : std::string(combination);
}

void run(std::string snippet, std::string sample, std::chrono::nanoseconds timeout, Environment environment,
         Completion completion) {
    // Parsed before anything is created, so an unreadable snippet leaves no folder behind.
    auto parsed = SnippetParser::parse(snippet, true);
    if (!parsed) return completion(errorLine(parsed.error().description()));

    auto trial = std::make_shared<Trial>();
    trial->timeout = timeout;
    trial->completion = std::move(completion);
    trial->queue = environment.queue;
    // The fresh UUID gives each trial its own folder, so trials running side by side do not remove
    // each other's files.
    trial->folder = environment.temporaryFolder / (std::string(folderPrefix) + LibraryUUID::make());
    // Replaces the lines with the one error and ends the trial. It captures by reference and is
    // therefore for use within this call only.
    const auto fail = [&](std::string message) {
        trial->lines = errorLine(std::move(message));
        trial->finish();
    };
    // The folder holds the user's sample and the made script: private to this user.
    if (::mkdir(trial->folder.c_str(), 0700) != 0) return fail(std::strerror(errno));
    // Made inside the folder that mkdir has just closed to other users; creating the whole path in
    // one go would skip that mode.
    const fs::path packageFolder = trial->folder / packageName;
    std::error_code error;
    fs::create_directories(packageFolder, error);
    if (error) return fail(error.message());
    // A shell-script configuration is read only when it may be run (it never is here).
    const bool isShell = parsed->kind.which() == Snippet::Kind::Case::shellScript;
    if (auto written = Files::writeAtomically(packageFolder / parsed->fileName(), parsed->text,
                                              isShell ? std::optional<mode_t>(0700) : std::nullopt);
        !written)
        return fail(written.error().description);

    // Stays null when the environment has no runtime, and the loader is then given a null pointer.
    std::shared_ptr<const JSRuntime> runtime;
    if (environment.runtime) runtime = std::make_shared<UnentitledRuntime>(environment.runtime);
    auto package = ConfigLoader::load(packageFolder, environment.languages, true, runtime.get());
    if (!package) return fail(package.error().description());
    trial->package = std::move(*package);
    trial->actions = trial->package->allActions();

    // The sample plays the selected text in both the context and the input below, so scripts and
    // URL templates work on the same text.
    trial->context.emplace(sample, std::nullopt, "com.apple.TextEdit", "TextEdit", true, false,
                           std::vector<std::string>{});
    ScriptInput input(ActionMatch(sample, sample));
    input.appBundleID = "com.apple.TextEdit";
    input.appName = "TextEdit";
    input.extensionIdentifier = trial->package->identifier;
    trial->input.emplace(std::move(input));
    // Must come last: it may run through all the actions and finish the trial before it returns.
    trial->proceed();
}

} // namespace ExtensionTrial

} // namespace velmo
