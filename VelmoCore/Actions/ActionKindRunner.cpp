/*
 * Runs one extension action by its kind and turns the result into a single ActionOutcome.
 * runAction writes the start line, builds one finish callback and hands it to the branch for the
 * kind; finish writes the end line and then calls the caller's callback. Links and services finish
 * before runAction returns, while processes, shortcuts and scripts in the JavaScript host answer
 * later. Callbacks that wait hold the log, queue or runner by reference, so the environment's
 * objects must outlive each pending run.
 */
#include "Actions/ActionKindRunner.h"

#include "Base/Text.h"
#include "Extension/JSHost.h"
#include "Locale/L10n.h"
#include "Run/OsaInvocation.h"
#include "Run/ScriptVariables.h"
#include "Run/ShellInvocation.h"

#include <thread>

namespace velmo {

namespace {

// Calls `done` once, on the main queue, whichever thread the answer came from.
std::function<void(ActionOutcome)> onMain(TaskQueue& main, std::function<void(ActionOutcome)> done) {
    // The queue is held by reference and must outlive the returned function. The callback is
    // copied into the queued task, so the task stays valid after this function object is gone.
    return [&main, done = std::move(done)](ActionOutcome outcome) {
        main.async([done, outcome = std::move(outcome)] { done(outcome); });
    };
}

} // namespace

// The visitor needs an overload for every alternative of the variant, so a new kind does not
// compile until it is named here. The names go into the start line of the log.
std::string ActionKindRunner::kindName(const ExtensionActionKind& kind) {
    struct Names {
        std::string operator()(const ExtensionActionKind::Url&) const { return "url"; }
        std::string operator()(const ExtensionActionKind::KeyStrokes&) const { return "keyPress"; }
        std::string operator()(const ExtensionActionKind::Service&) const { return "service"; }
        std::string operator()(const ExtensionActionKind::Shortcut&) const { return "shortcut"; }
        std::string operator()(const ExtensionActionKind::AppleScript&) const { return "appleScript"; }
        std::string operator()(const ExtensionActionKind::ShellScript&) const { return "shellScript"; }
        std::string operator()(const ExtensionActionKind::JavaScript&) const { return "javaScript"; }
        std::string operator()(const ExtensionActionKind::ModuleAction&) const { return "moduleAction"; }
        std::string operator()(const ExtensionActionKind::NoOp&) const { return "none"; }
    };
    return std::visit(Names{}, kind.value);
}

std::string ActionKindRunner::endLine(const std::string& title, const ActionOutcome& outcome) {
    if (outcome.get<ActionOutcome::Succeeded>()) return "실행 결과: " + title + " success";
    if (outcome.get<ActionOutcome::NeedsSettings>()) return "실행 결과: " + title + " needsSettings";
    // Success and needsSettings have returned by now, so the failure payload is read without a
    // check. A further kind of outcome would need its own branch above.
    std::string message = outcome.get<ActionOutcome::Failed>()->message;
    // Taking one grapheme more than the limit shows whether the message is too long without
    // counting all of it. If the limit were 5, "abcdefg" would give the head "abcdef", which
    // counts 6, and the line would end in "abcde…".
    std::string head = Text::graphemePrefix(message, logMessageLimit + 1);
    if (Text::graphemeCount(head) > logMessageLimit)
        message = Text::graphemePrefix(head, logMessageLimit) + "\u2026";
    return title + ": " + message;
}

ActionOutcome ActionKindRunner::shellOutcome(const ProcessResult& result) {
    // The time-out is tested first, so the exit code of a process that ran out of time is never
    // interpreted.
    if (result.timedOut) return ActionOutcome::failure(L10n::t("run.timeout"));
    if (result.exitCode == 0) {
        // A result cut at the cap is not the script's answer.
        if (result.truncated) return ActionOutcome::failure(L10n::t("run.outputTruncated"));
        return ActionOutcome::success(result.stdout);
    }
    // Exit code 2 is the script's way to ask for its settings. Any other code but 0 is a failure
    // that shows the code and the trimmed error output: code 1 with "no key\n" reports 1 and "no
    // key".
    if (result.exitCode == 2) return ActionOutcome::needsSettings();
    return ActionOutcome::failure(
        L10n::f("run.exitCode", {std::int64_t{result.exitCode},
                                 Text::trimmed(result.stderr, Text::Whitespace::whiteSpaceAndNewlines)}));
}

// Gives every process the same time limit and passes the main queue along with the callback. That
// is why the process branches hand over finish without wrapping it in onMain.
void ActionKindRunner::runProcess(ProcessSpec spec, std::function<void(ProcessResult)> finished) {
    ProcessRunner::run(std::move(spec), environment_.timeout, nullptr, environment_.mainQueue,
                       std::move(finished));
}

// Each branch must lead to exactly one call of finish and then return; a path without it would
// leave the caller waiting and the log without an end line.
void ActionKindRunner::runAction(const ExtensionAction& action,
                                 const std::shared_ptr<const ExtensionPackage>& package, ScriptInput input,
                                 const SelectionContext& context, std::map<std::string, OptionValue> options,
                                 AppJSBridge::Deliver deliver, std::function<void(ActionOutcome)> done) {
    auto& runner = environment_.runner;
    // Done before the branches, so every kind that reads the input sees the added browser context.
    input = runner.addingBrowserContext(std::move(input), runner.needsBrowserContext(action.kind, *package));
    const std::string source = package->identifier;
    environment_.log.write("실행 시작: " + action.title + " kind=" + kindName(action.kind), source);

    // Title, source and callback are stored by value because the action and package references may
    // be gone when a late answer arrives. The lambda is copied into the branches' callbacks, and
    // the end line is written before the caller hears the outcome.
    auto finish = [&log = environment_.log, title = action.title, source,
                   done = std::move(done)](ActionOutcome outcome) {
        log.write(endLine(title, outcome), source);
        done(std::move(outcome));
    };
    const auto& kind = action.kind;

    if (const auto* url = kind.get<ExtensionActionKind::Url>()) {
        // Completes at once, so the caller's callback may run before runAction returns.
        finish(runner.openURLAction(url->urlTemplate, input, url->cleanQuery, url->spacesAsPlus));
        return;
    }
    if (const auto* keys = kind.get<ExtensionActionKind::KeyStrokes>()) {
        // The answer comes through a callback; a false result is reported as a missing key target.
        environment_.keySender.sendKeySteps(keys->steps, keys->target, std::nullopt, [finish](bool sent) {
            finish(sent ? ActionOutcome::success() : ActionOutcome::failure(L10n::t("run.keyTargetMissing")));
        });
        return;
    }
    if (const auto* service = kind.get<ExtensionActionKind::Service>()) {
        const bool performed = runner.performService(service->name, input.match.text(), input.html);
        finish(performed ? ActionOutcome::success()
                         : ActionOutcome::failure(L10n::f("run.serviceFailed", {service->name})));
        return;
    }
    if (const auto* shortcut = kind.get<ExtensionActionKind::Shortcut>()) {
        // The Shortcuts program blocks while it runs; its answer comes back to the main queue.
        auto back = onMain(environment_.mainQueue, finish);
        // Name and input are copied because the thread outlives this call. It is detached and
        // never joined, so the runner it refers to must still exist when the shortcut ends. The
        // environment's timeout is not applied on this path.
        std::thread([&runner, name = shortcut->name, input, back] {
            back(runner.runShortcut(name, input));
        }).detach();
        return;
    }
    if (const auto* script = kind.get<ExtensionActionKind::AppleScript>()) {
        // Preparation can fail before any process starts; that failure ends the action with its
        // description. An empty osaRunner selects the default program.
        auto prepared =
            OsaInvocation::make(script->script, script->handler, script->parameters, package->directory,
                                &input, environment_.temporaryDirectory,
                                environment_.osaRunner.empty() ? OsaInvocation::program
                                                               : std::string_view(environment_.osaRunner));
        if (!prepared) {
            finish(ActionOutcome::failure(
                L10n::f("run.appleScriptPrepareFailed", {prepared.error().description})));
            return;
        }
        // The callback keeps its own copy of the optional path, since the prepared value ends with
        // this function while the process may still be running.
        auto file = prepared->temporaryFile;
        runProcess(std::move(prepared->spec), [finish, file](ProcessResult result) {
            // Starts as the time-out failure and is replaced only when the process ended in time.
            ActionOutcome outcome = ActionOutcome::failure(L10n::t("run.timeout"));
            if (!result.timedOut) {
                if (result.exitCode == 0) {
                    outcome = ActionOutcome::success(OsaInvocation::output(result.stdout));
                } else if (OsaInvocation::errorNumber(result.stderr) == 502) {
                    // Error number 502 in the script's error output asks for settings, as exit
                    // code 2 does for shell scripts. It counts only when the exit code is not 0.
                    outcome = ActionOutcome::needsSettings();
                } else {
                    outcome = ActionOutcome::failure(OsaInvocation::errorMessage(result.stderr));
                }
            }
            // The temporary script file can go only now that the process is over, and it goes
            // after a time-out too. The error code overload keeps a failed removal from throwing,
            // so the outcome still reaches finish.
            if (file) {
                std::error_code ignored;
                std::filesystem::remove(*file, ignored);
            }
            finish(std::move(outcome));
        });
        return;
    }
    if (const auto* shell = kind.get<ExtensionActionKind::ShellScript>()) {
        auto spec = ShellInvocation::make(shell->script, shell->interpreter, shell->stdin, shell->mode,
                                          package->directory, environment_.userShell,
                                          environment_.baseEnvironment, input);
        runProcess(std::move(spec), [finish](ProcessResult result) { finish(shellOutcome(result)); });
        return;
    }
    if (kind.is<ExtensionActionKind::JavaScript>() || kind.is<ExtensionActionKind::ModuleAction>()) {
        // Both JavaScript kinds need the package's host. Without one the action fails here, before
        // the bridge is built.
        auto host = package->jsHost;
        if (!host) {
            finish(ActionOutcome::failure(L10n::t("run.noJSEnvironment")));
            return;
        }
        // The bridge is shared with the host, so it can live on after this function returns. This
        // is the only branch that uses deliver.
        auto bridge = std::make_shared<AppJSBridge>(AppJSBridge::Environment{
            environment_.mainQueue, runner, environment_.revealer, std::move(deliver)});
        // The options are moved into the invocation, and onMain brings the answer to the main
        // queue whichever thread the host replies from.
        host->run(kind, action.dynamic, ScriptVariables::invocation(input, context, std::move(options)),
                  bridge, environment_.timeout, onMain(environment_.mainQueue, finish));
        return;
    }
    // A NoOp action ends here: it is logged with kind "none" and reported as a failure, not as a
    // silent success.
    finish(ActionOutcome::failure(L10n::t("run.noAction")));
}

} // namespace velmo
