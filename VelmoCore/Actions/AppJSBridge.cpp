/*
 * Passes a script run's requests on to the application: effects go straight to the `Deliver`
 * function, while services and reveals are queued on the main queue and call `done` after the
 * work.
 */
#include "Actions/AppJSBridge.h"

#include "Base/Environment.h"

namespace velmo {

void AppJSBridge::deliver(std::vector<AfterEffect> effects, std::function<bool()> shouldStop,
                          std::function<void(bool)> done) {
    environment_.deliver(std::move(effects), std::move(shouldStop), std::move(done));
}

void AppJSBridge::performService(std::string name, std::string text, std::function<void(bool)> done) {
    ExtensionRunner& runner = environment_.runner;
    // Captures the runner by reference instead of `this`, so the queued task does not need the
    // bridge itself.
    environment_.mainQueue.async(
        [&runner, name = std::move(name), text = std::move(text), done = std::move(done)] {
            done(runner.performService(name, text, std::nullopt));
        });
}

void AppJSBridge::revealFile(std::string path, std::function<void()> done) {
    Platform::FileRevealer& revealer = environment_.revealer;
    environment_.mainQueue.async(
        [&revealer, path = velmo::Environment::expandingTilde(path), done = std::move(done)] {
            revealer.reveal({path});
            done();
        });
}

} // namespace velmo
