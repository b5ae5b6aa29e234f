#pragma once

// What a running JavaScript action of an extension hands to the application: effects to carry
// out, a service to call and a file to show. The script runtime never touches the interface, the
// pasteboard or the desktop itself; it calls these from its own queue and each hops onto the main
// queue before touching anything.
//
// Thread contract: any thread. The bridge holds references that outlive the run; the completions
// are called on the main queue.

#include "Actions/ExtensionRunner.h"
#include "Base/Queue.h"
#include "Extension/JSBridge.h"
#include "Platform/FileRevealer.h"
#include "Run/AfterPlan.h"

#include <functional>
#include <string>
#include <vector>

namespace velmo {

class AppJSBridge : public JSBridge {
public:
    // The controller's effect application for this run: applies the effects in order, sending
    // key presses with `shouldStop` as their stop test, and tells whether they were carried out.
    using Deliver = std::function<void(std::vector<AfterEffect> effects, std::function<bool()> shouldStop,
                                       std::function<void(bool)> done)>;

    struct Environment {
        TaskQueue& mainQueue;
        ExtensionRunner& runner;
        Platform::FileRevealer& revealer;
        Deliver deliver;
    };

    explicit AppJSBridge(Environment environment) : environment_(std::move(environment)) {}

    // `shouldStop` turns true once the run is cancelled or past its deadline.
    void deliver(std::vector<AfterEffect> effects, std::function<bool()> shouldStop,
                 std::function<void(bool)> done) override;
    void performService(std::string name, std::string text, std::function<void(bool)> done) override;
    // A leading "~" stands for the home folder; a path that does not exist is still handed over.
    void revealFile(std::string path, std::function<void()> done) override;

private:
    Environment environment_;
};

} // namespace velmo
