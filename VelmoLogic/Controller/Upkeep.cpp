#include "VelmoLogic/Controller/Upkeep.h"

namespace velmo {

Upkeep::Upkeep(Environment environment, AppState& state)
    : env_(std::move(environment)), state_(state), data_(state.dataRoot()),
      life_(std::make_shared<Life>(Life{this})) {
    if (env_.road) clipTracker_ = SmartCopy::Tracker(env_.road->pasteboard.changeCount());
}

Upkeep::~Upkeep() {
    life_->upkeep = nullptr;
    cancel(autoCopyTask_);
}

TaskHandle Upkeep::later(std::chrono::nanoseconds delay, std::function<void(Upkeep&)> body) {
    std::weak_ptr<Life> weak = life_;
    return env_.main.asyncAfter(delay, [weak, body = std::move(body)] {
        auto life = weak.lock();
        if (life && life->upkeep) body(*life->upkeep);
    });
}

void Upkeep::cancel(TaskHandle& task) {
    if (task.valid()) env_.main.cancel(task);
    task = TaskHandle{};
}

void Upkeep::logLine(const std::string& message, const std::string& source) {
    env_.log.write(message, source);
}

void Upkeep::resetHealth() {
    unhealthyExtensions_.clear();
    retryScheduled_.clear();
    recoveryThrottle_ = RecoveryThrottle(std::chrono::seconds(300));
}

} // namespace velmo
