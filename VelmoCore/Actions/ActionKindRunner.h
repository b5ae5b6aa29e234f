#pragma once

// Runs one extension action by its kind and turns whatever its runner reports into one
// `ActionOutcome`: URL templates, key presses, services and Shortcuts through the extension runner
// and the key sender, AppleScript and shell scripts as child processes, JavaScript in the
// package's engine host with the caller's effect delivery as its bridge. One log line marks the
// start of a run and one its end, both under the extension's identifier. Every failure ends as an
// outcome; nothing throws.
//
// A shell script whose output was cut at the process runner's cap ends as a failure saying so:
// part of a result must never be pasted as if it were the whole.
//
// Thread contract: main thread only. Child processes, Shortcuts and JavaScript runs go on other
// threads; `done` is always called on the main queue, exactly once.

#include "Actions/AppJSBridge.h"
#include "Actions/ExtensionRunner.h"
#include "Actions/KeySender.h"
#include "Base/Queue.h"
#include "Base/VelmoLog.h"
#include "Extension/ExtensionPackage.h"
#include "Platform/FileRevealer.h"
#include "Run/ProcessRunner.h"
#include "Selection/SelectionContext.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace velmo {

class ActionKindRunner {
public:
    struct Environment {
        ExtensionRunner& runner;
        KeySender& keySender;
        TaskQueue& mainQueue;
        VelmoLog& log;
        Platform::FileRevealer& revealer;
        // The base environment of shell scripts (the program's own) and the user's login shell.
        std::map<std::string, std::string> baseEnvironment;
        std::string userShell;
        // The user's private temporary folder, for AppleScript files.
        std::filesystem::path temporaryDirectory;
        std::chrono::nanoseconds timeout = std::chrono::seconds(30);
        // The AppleScript runner's path; empty means the system's.
        std::string osaRunner;
    };

    // Characters of a failure message that the end line of a run keeps.
    static constexpr std::size_t logMessageLimit = 200;

    explicit ActionKindRunner(Environment environment) : environment_(std::move(environment)) {}
    ActionKindRunner(const ActionKindRunner&) = delete;
    ActionKindRunner& operator=(const ActionKindRunner&) = delete;

    // `deliver` carries out effects a JavaScript action asks for while it runs.
    void runAction(const ExtensionAction& action, const std::shared_ptr<const ExtensionPackage>& package,
                   ScriptInput input, const SelectionContext& context,
                   std::map<std::string, OptionValue> options, AppJSBridge::Deliver deliver,
                   std::function<void(ActionOutcome)> done);

    // The outcome of a finished shell script.
    static ActionOutcome shellOutcome(const ProcessResult& result);
    // The name of the kind's case in the start line ("url", "shellScript", ...).
    static std::string kindName(const ExtensionActionKind& kind);
    // The end line of a run for `title`.
    static std::string endLine(const std::string& title, const ActionOutcome& outcome);

private:
    void runProcess(ProcessSpec spec, std::function<void(ProcessResult)> finished);

    Environment environment_;
};

} // namespace velmo
