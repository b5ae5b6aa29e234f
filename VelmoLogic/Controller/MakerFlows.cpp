#include "VelmoLogic/Controller/MakerFlows.h"

#include "Settings/KeychainVault.h"

namespace velmo {

MakerFlows::MakerFlows(Environment environment, AppState& state, MakerInstalls& installs, BarClicks& clicks)
    : env_(std::move(environment)), state_(state), data_(state.dataRoot()), installs_(installs),
      clicks_(clicks), life_(std::make_shared<Life>(Life{this})) {}

MakerFlows::~MakerFlows() {
    life_->flows = nullptr;
}

TaskHandle MakerFlows::later(std::chrono::nanoseconds delay, std::function<void(MakerFlows&)> body) {
    std::weak_ptr<Life> weak = life_;
    return env_.main.asyncAfter(delay, [weak, body = std::move(body)] {
        auto life = weak.lock();
        if (life && life->flows) body(*life->flows);
    });
}

void MakerFlows::logLine(const std::string& message, const std::string& source) {
    env_.log.write(message, source);
}

StoreSubmissions::Collection MakerFlows::loadStoreSubmissions() const {
    return StoreSubmissions::load(env_.defaults, env_.vault);
}

void MakerFlows::saveStoreSubmissions(const StoreSubmissions::Collection& submissions) {
    StoreSubmissions::save(submissions, env_.defaults, env_.vault, env_.requestVaultFlush);
}

std::optional<std::string> MakerFlows::accountServer() const {
    return env_.services.accountServer ? env_.services.accountServer() : std::nullopt;
}

std::optional<std::string> MakerFlows::accountToken() const {
    return env_.services.accountToken ? env_.services.accountToken() : std::nullopt;
}

} // namespace velmo
