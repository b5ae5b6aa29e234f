#pragma once

// The link through which the sense road's parts reach what they run on: the host while it is
// attached, the road's own services and a token that ends with the road.
//
// Thread contract: main thread only. Every delayed step of the road asks the link for the host
// again and does nothing once the host or the road is gone.

#include "Platform/SpellChecker.h"
#include "Sense/Store/SenseCaseRecorder.h"
#include "VelmoLogic/Controller/SenseDebugMode.h"
#include "VelmoLogic/Controller/SensePorts.h"
#include "VelmoLogic/Controller/SenseRoadHost.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace velmo {

// What the session runs on besides the controller.
struct SenseSessionServices {
    Platform::SpellChecker& spellChecker;
    // The remote judge; none: every judgement ends without answers.
    SenseJudgeTransport* judge = nullptr;
    SenseConsentQuestions& questions;
    SummonDotPort& summonDot;
    FinderDotPort& finderDot;
    IntentCirclesPort& circles;
    // Makes the finder panel on first use.
    std::function<std::unique_ptr<SenseFinderPort>()> makeFinder;
    SenseFinderFlows finderFlows;
    // Where decided cases go; none: they are not recorded.
    std::shared_ptr<SenseCaseRecorder> cases;
    // The user's time zone for quick answers (an IANA identifier), asked at each first look.
    std::function<std::string()> timeZone = [] { return std::string("UTC"); };
    std::string appVersion;
};

// The sense road's hold on its host and its services, shared by the road's parts.
class SenseRoadLink {
public:
    explicit SenseRoadLink(SenseSessionServices services) : services_(std::move(services)) {}
    SenseRoadLink(const SenseRoadLink&) = delete;
    SenseRoadLink& operator=(const SenseRoadLink&) = delete;

    void attach(SenseRoadHost* host) { host_ = host; }
    // The host while it is attached, else null.
    SenseRoadHost* host() const { return host_; }
    SenseSessionServices& services() { return services_; }
    // A token that expires when the road goes.
    std::weak_ptr<bool> alive() const { return alive_; }
    // Runs `body` on the main queue after `delay` while the road and its host exist.
    void later(std::chrono::nanoseconds delay, std::function<void(SenseRoadHost&)> body) {
        if (!host_) return;
        auto task = [this, alive = alive(), body = std::move(body)] {
            if (alive.expired() || !host_) return;
            body(*host_);
        };
        auto& main = host_->desk.main;
        if (delay <= std::chrono::nanoseconds::zero()) {
            main.async(std::move(task));
        } else {
            main.asyncAfter(delay, std::move(task));
        }
    }
    void trace(const std::string& line) {
        if (host_) host_->debug.trace(line);
    }

private:
    SenseSessionServices services_;
    SenseRoadHost* host_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velmo
