// The simulated URL opener held to the one over GIO: a URL opened with one application reaches that
// application whole, its query and encoded characters as they were, and a launched application
// starts with nothing to open.

#include "Platform/Linux/LinuxURLOpener.h"
#include "Platform/Sim/SimURLOpener.h"
#include "Support/BackendTest.h"
#include "Support/TemporaryFolder.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace velmo {

namespace {

using Platform::Application;

struct SimOpenerBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimOpenerBackend> start(std::string&) {
        return std::make_unique<SimOpenerBackend>();
    }
    Platform::URLOpener& opener() { return sim; }
    Application installRecorder() { return {"com.example.Recorder", "Recorder", "/sim/Recorder.desktop"}; }
    // What the application was handed, once it was: nothing when it was launched.
    std::optional<std::string> received(const Application& application) {
        for (const auto& request : sim.requests)
            if (request.application == application.identifier) return request.url;
        for (const auto& launched : sim.launches)
            if (launched == application) return "";
        return std::nullopt;
    }

    Platform::SimURLOpener sim;
};

// A desktop entry whose program writes the URL it is given to a file.
struct LinuxOpenerBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxOpenerBackend> start(std::string&) {
        return std::make_unique<LinuxOpenerBackend>();
    }
    Platform::URLOpener& opener() { return real; }
    Application installRecorder() {
        const auto program = folder.path() / "record";
        std::ofstream(program) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (folder.path() / "got.part").string()
                               << "' && mv '" << (folder.path() / "got.part").string() << "' '"
                               << got.string() << "'\n";
        ::chmod(program.c_str(), 0700);
        const auto entry = folder.path() / "com.example.Recorder.desktop";
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << program.string()
                             << " %u\n";
        return {"com.example.Recorder", "Recorder", entry.string()};
    }
    // The program runs on its own time.
    std::optional<std::string> received(const Application&) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(got) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!std::filesystem::exists(got)) return std::nullopt;
        std::stringstream text;
        text << std::ifstream(got).rdbuf();
        return text.str();
    }

    TemporaryFolder folder;
    std::filesystem::path got = folder.path() / "got";
    Platform::LinuxURLOpener real;
};

template <typename Backend> struct URLOpenerBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimOpenerBackend, LinuxOpenerBackend>;
TYPED_TEST_SUITE(URLOpenerBackends, Backends, BackendName);

TYPED_TEST(URLOpenerBackends, AURLOpenedWithAnApplicationReachesItWhole) {
    const Application recorder = this->backend->installRecorder();
    const std::string url = "https://search.example/find?q=Gr%C3%BC%C3%9Fe%20und%26mehr&lang=de#top";
    EXPECT_TRUE(this->backend->opener().open(url, recorder, false).has_value());
    EXPECT_EQ(this->backend->received(recorder), url);
}

TYPED_TEST(URLOpenerBackends, ALaunchedApplicationStartsWithNothingToOpen) {
    const Application recorder = this->backend->installRecorder();
    EXPECT_TRUE(this->backend->opener().launch(recorder).has_value());
    EXPECT_EQ(this->backend->received(recorder), "");
}

} // namespace

} // namespace velmo
