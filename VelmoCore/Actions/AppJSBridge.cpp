#include "Actions/AppJSBridge.h"

#include "Base/Environment.h"

namespace velmo {

void AppJSBridge::deliver(std::vector<AfterEffect> effects, std::function<bool()> shouldStop,
                          std::function<void(bool)> done) {
    environment_.deliver(std::move(effects), std::move(shouldStop), std::move(done));
}

void AppJSBridge::performService(std::string name, std::string text, std::function<void(bool)> done) {
    ExtensionRunner& runner = environment_.runner;
    environment_.mainQueue.async(
        [&runner, name = std::move(name), text = std::move(text), done = std::move(done)] {
            done(runner.performService(name, text, std::nullopt));
        });
}

void AppJSBridge::revealFile(std::string path, std::function<void()> done) {
    Platform::FileRevealer& revealer = environment_.revealer;
    environment_.mainQueue.async([&revealer, path = expandingTilde(path), done = std::move(done)] {
        revealer.reveal({path});
        done();
    });
}

std::string AppJSBridge::expandingTilde(const std::string& path) {
    if (!path.starts_with('~')) return path;
    std::size_t slash = path.find('/');
    std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::optional<std::filesystem::path> folder =
        user.empty() ? velmo::Environment::homeFolder() : velmo::Environment::homeFolderOf(user);
    if (!folder) return path;
    std::string home = folder->string();
    std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
    // The home folder "/" and a rest of "/Desktop" make "/Desktop", not "//Desktop".
    if (home.size() > 1 && home.ends_with('/')) home.pop_back();
    if (home == "/" && !rest.empty()) return rest;
    return home + rest;
}

} // namespace velmo
