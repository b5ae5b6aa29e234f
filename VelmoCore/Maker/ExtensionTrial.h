#pragma once

// Trying a made snippet on a sample text before it is installed: the snippet becomes a throw-away
// package in a private ".velmo-trial-<UUID>" folder of the temporary folder, is read like any
// extension, and its actions are gone through as if the sample were selected in TextEdit. Nothing
// is performed: each action gives lines that say what it would do (open a URL, press keys, paste,
// copy or show a text, give a result) or why it cannot be tried. JavaScript actions really run in
// the package's own host, with no entitlements, their effects handed to a bridge that only
// records them. The folder is removed after every run.
//
// Thread contract: `run` may be called from any thread and returns at once; the completion is
// called exactly once, on the environment's queue.

#include "Base/Queue.h"
#include "Extension/JSHost.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct TrialLine {
    enum class Kind { opens, keys, pastes, copies, shows, result, error };
    Kind kind = Kind::error;
    std::string text;
    friend bool operator==(const TrialLine&, const TrialLine&) = default;
};

std::string_view rawValue(TrialLine::Kind kind);

namespace ExtensionTrial {

inline constexpr std::string_view folderPrefix = ".velmo-trial-";
inline constexpr std::string_view packageName = "Trial.zozuvidozi";

struct Environment {
    // Makes the trial package's JavaScript host; without one JavaScript actions cannot be tried.
    std::shared_ptr<const JSRuntime> runtime;
    // Where the trial folder is made: the system's temporary folder in the program.
    std::filesystem::path temporaryFolder;
    // The extension languages of the interface.
    std::vector<std::string> languages;
    // Where a trial ends (its package released, its folder removed, the completion called): a
    // queue other than the hosts' own, the main queue in the program. Without one it ends on the
    // thread that finishes it.
    std::shared_ptr<TaskQueue> queue;
};

using Completion = std::function<void(std::vector<TrialLine>)>;

void run(std::string snippet, std::string sample, std::chrono::nanoseconds timeout, Environment environment,
         Completion completion);

// A key combination text as the trial shows it: the keys its press holds down on this desktop
// ("Ctrl+Shift+4"), else the text itself.
std::string keyText(std::string_view combination);

} // namespace ExtensionTrial

} // namespace velmo
