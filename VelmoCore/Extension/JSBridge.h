#pragma once

// Where a running JavaScript action's effects leave the runtime: the effects made from one
// request, a service to run on a text, a file to show. The runtime never touches the pasteboard,
// the bar or the desktop itself; the application's bridge does, and a test's bridge records.
//
// Thread contract: the host's effect chain calls these one request at a time, from its effect
// queue; an implementation may answer on any thread, but answers exactly once.

#include "Extension/ActionOutcome.h"

#include <functional>
#include <string>
#include <vector>

namespace velmo {

class JSBridge {
public:
    virtual ~JSBridge() = default;

    // Carries the effects out in list order, consulting `shouldStop` (true once the run is
    // cancelled or past its deadline) while it works; `done` tells whether they were carried out.
    virtual void deliver(std::vector<AfterEffect> effects, std::function<bool()> shouldStop,
                         std::function<void(bool)> done) = 0;
    // Runs the named service on the text; `done` tells whether it ran.
    virtual void performService(std::string name, std::string text, std::function<void(bool)> done) = 0;
    // Shows the file (a leading "~" is the home folder); `done` once it was handed over.
    virtual void revealFile(std::string path, std::function<void()> done) = 0;
};

} // namespace velmo
