// The simulated front application held to the X11 one: the program whose window the window manager
// makes active is the front application, named by its process, its class's instance and its class,
// read again for each window that becomes active, also one of the same process.

#include "Platform/Linux/LinuxFrontApplication.h"
#include "Platform/Sim/SimFrontApplication.h"
#include "Support/BackendTest.h"
#include "Support/X11Desktop.h"

namespace velmo {

namespace {

using Platform::RunningApplication;

struct SimFrontBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimFrontBackend> start(std::string&) {
        return std::make_unique<SimFrontBackend>();
    }
    Platform::FrontApplication& front() { return sim; }
    // A newly shown window takes the focus, as the window manager gives it.
    void showWindow(const std::string& instance, const std::string& className, std::int32_t pid) {
        sim.setFront(RunningApplication{pid, instance, className, false});
    }
    std::optional<RunningApplication> frontOnceItIs(const RunningApplication&) {
        return sim.frontApplication();
    }

    Platform::SimFrontApplication sim;
};

// Under a private X server whose window manager activates each new window.
struct LinuxFrontBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxFrontBackend> start(std::string& whyNot) {
        auto desktop = X11Desktop::start(whyNot, X11Desktop::Manager::openbox);
        if (!desktop) return nullptr;
        return std::make_unique<LinuxFrontBackend>(std::move(desktop));
    }
    explicit LinuxFrontBackend(std::unique_ptr<X11Desktop> started)
        : desktop(std::move(started)), real(desktop->connection()) {}
    Platform::FrontApplication& front() { return real; }
    void showWindow(const std::string& instance, const std::string& className, std::int32_t pid) {
        desktop->window(
            {.className = className, .instance = instance, .pid = static_cast<unsigned long>(pid)});
    }
    // The manager activates a new window on its own time.
    std::optional<RunningApplication> frontOnceItIs(const RunningApplication& expected) {
        return X11Desktop::askUntil([&] { return real.frontApplication(); },
                                    [&](const auto& front) { return front == expected; });
    }

    std::unique_ptr<X11Desktop> desktop;
    Platform::LinuxFrontApplication real;
};

template <typename Backend> struct FrontApplicationBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimFrontBackend, LinuxFrontBackend>;
TYPED_TEST_SUITE(FrontApplicationBackends, Backends, BackendName);

TYPED_TEST(FrontApplicationBackends, TheActiveWindowsProgramIsInFront) {
    EXPECT_EQ(this->backend->front().frontApplication(), std::nullopt) << "no window is active yet";
    const RunningApplication writer{4321, "writer", "Writer", false};
    const RunningApplication reader{4322, "reader", "Reader", false};
    // Another window of the same process, with a class of its own.
    const RunningApplication readerSettings{4322, "reader-settings", "ReaderSettings", false};
    for (const auto& application : {writer, reader, readerSettings}) {
        this->backend->showWindow(*application.identifier, *application.name, application.processIdentifier);
        EXPECT_EQ(this->backend->frontOnceItIs(application), application);
    }
}

} // namespace

} // namespace velmo
