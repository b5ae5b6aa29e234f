// The simulated application finder held to the one over desktop entries: an installed application
// is found by its identifier with its name and a location an opener can use, and nothing else is.

#include "Platform/Linux/LinuxApplicationFinder.h"
#include "Platform/Sim/SimApplicationFinder.h"
#include "Support/BackendTest.h"
#include "Support/TemporaryFolder.h"

#include <fstream>

namespace velmo {

namespace {

struct SimFinderBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimFinderBackend> start(std::string&) {
        return std::make_unique<SimFinderBackend>();
    }
    Platform::ApplicationFinder& finder() { return sim; }
    void install(const std::string& identifier, const std::string& displayName) {
        sim.install(identifier, displayName);
    }

    Platform::SimApplicationFinder sim;
};

// Desktop entries in a private applications folder.
struct LinuxFinderBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxFinderBackend> start(std::string&) {
        return std::make_unique<LinuxFinderBackend>();
    }
    Platform::ApplicationFinder& finder() { return real; }
    void install(const std::string& identifier, const std::string& displayName) {
        std::ofstream(applications / (identifier + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << displayName << "\nExec=/bin/true %u\n";
    }

    TemporaryFolder folder;
    std::filesystem::path applications = folder.path();
    Platform::LinuxApplicationFinder real{std::vector<std::filesystem::path>{applications}};
};

template <typename Backend> struct ApplicationFinderBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimFinderBackend, LinuxFinderBackend>;
TYPED_TEST_SUITE(ApplicationFinderBackends, Backends, BackendName);

TYPED_TEST(ApplicationFinderBackends, AnInstalledApplicationIsFoundByItsIdentifierAlone) {
    this->backend->install("com.example.Writer", "Writer");
    auto& finder = this->backend->finder();
    auto writer = finder.application("com.example.Writer");
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->identifier, "com.example.Writer");
    EXPECT_EQ(writer->name, "Writer");
    EXPECT_FALSE(writer->location.empty());
    for (const char* other : {"com.example.Reader", "com.example.writer", "", "com.example.Writer.desktop"})
        EXPECT_EQ(finder.application(other), std::nullopt) << other;
}

} // namespace

} // namespace velmo
