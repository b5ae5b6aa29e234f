#pragma once

// The fixture of the typed suites that hold a simulated backend to the real one: each case runs
// over every backend of one interface. A backend type has a `name` for the case's label and a
// static `start(whyNot)` that makes it, or gives nothing with the reason it cannot run here (no X
// server, no session bus, no keyring); the case is then skipped with that reason.

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace velmo {

template <typename Backend> struct BackendTest : ::testing::Test {
    std::unique_ptr<Backend> backend;

    void SetUp() override {
        std::string whyNot;
        backend = Backend::start(whyNot);
        if (!backend) GTEST_SKIP() << whyNot;
    }
};

// Labels each case with its backend: "Sim", "Linux".
struct BackendName {
    template <typename Backend> static std::string GetName(int) { return Backend::name; }
};

} // namespace velmo
