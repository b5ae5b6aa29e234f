#pragma once

// A front application a test sets. Main thread only.

#include "Platform/FrontApplication.h"

#include <utility>

namespace velmo {

namespace Platform {

class SimFrontApplication : public FrontApplication {
public:
    std::optional<RunningApplication> frontApplication() override { return front_; }
    void setFront(std::optional<RunningApplication> front) { front_ = std::move(front); }

private:
    std::optional<RunningApplication> front_;
};

} // namespace Platform

} // namespace velmo
