#pragma once

// Scripted input: a test hands events to `deliver`, which calls the handler at once. Main thread
// only, as the real source.

#include "Platform/InputSource.h"

namespace velmo {

namespace Platform {

class SimInputSource : public InputSource {
public:
    bool start() override {
        if (startAllowed_) started_ = true;
        return started_;
    }
    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    int fileDescriptor() const override { return -1; }
    void dispatchPendingEvents() override {}

    // Whether `start` succeeds, as the permission to observe input does.
    void setStartAllowed(bool allowed) { startAllowed_ = allowed; }
    bool started() const { return started_; }
    bool hasHandler() const { return static_cast<bool>(handler_); }
    // Nothing reaches the handler before the source has started.
    void deliver(const InputEvent& event) {
        if (started_ && handler_) handler_(event);
    }

private:
    Handler handler_;
    bool startAllowed_ = true;
    bool started_ = false;
};

} // namespace Platform

} // namespace velmo
