#pragma once

// The address and title of a browser's front page asked of the browser through the system's script
// runner, for the browsers whose scripting dictionary is known. Linux has no script runner at the
// program's path, so there a run fails like a script error and the page is read from the
// browser's accessibility tree instead; the script is still built exactly, for a runner that has
// one.
//
// Thread contract: pure apart from `run`, which blocks the calling thread for the child; safe from
// any thread.

#include "Run/ProcessRunner.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace velmo {

namespace BrowserPageScript {

inline constexpr std::chrono::seconds timeout{3};

// The page fields; both absent when nothing could be read.
struct Page {
    std::optional<std::string> url;
    std::optional<std::string> title;
    friend bool operator==(const Page&, const Page&) = default;
};

// The script for a known browser; nothing for any other identifier.
std::optional<std::string> script(const std::string& bundleID);
// The child that runs the script.
ProcessSpec spec(const std::string& script);
// The page from a finished run: nothing on a non-zero exit; otherwise the output without one
// trailing line feed, split at its first line feed into address and title (the title empty when
// there is no line feed).
Page page(const ProcessResult& result);
// The whole round: nothing without an identifier or for an unknown browser (no child started).
Page run(const std::optional<std::string>& bundleID);

} // namespace BrowserPageScript

} // namespace velmo
