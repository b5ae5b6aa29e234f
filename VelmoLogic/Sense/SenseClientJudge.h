#pragma once

// The relay client as the sense session's judge: one ask per judgement, cancelled through the
// function it returns. Main thread only, as the client.

#include "VelmoLogic/Controller/SensePorts.h"
#include "VelmoLogic/Sense/SenseClient.h"

namespace velmo {

class SenseClientJudge final : public SenseJudgeTransport {
public:
    explicit SenseClientJudge(SenseClient& client) : client_(client) {}

    std::function<void()> ask(const SenseState& state, const SenseQuestionMap& questions,
                              Done done) override {
        auto exchange = client_.ask(state, questions, std::move(done));
        return [exchange] { SenseClient::cancel(exchange); };
    }
    std::optional<Time::SystemTime> pausedUntil() const override { return client_.pausedUntil(); }

private:
    SenseClient& client_;
};

} // namespace velmo
