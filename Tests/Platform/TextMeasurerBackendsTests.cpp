// The simulated text measurer held to the one over Qt's fonts in what the bar's layout relies on:
// nothing is as wide as the empty text, and a longer text or a larger size is never narrower.

#include "Platform/Linux/LinuxTextMeasurer.h"
#include "Platform/Sim/SimTextMeasurer.h"
#include "Support/BackendTest.h"
#include "Support/OffscreenGuiApplication.h"

namespace velmo {

namespace {

struct SimMeasurerBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimMeasurerBackend> start(std::string&) {
        return std::make_unique<SimMeasurerBackend>();
    }
    Platform::TextMeasurer& measurer() { return sim; }

    Platform::SimTextMeasurer sim;
};

// On Qt's offscreen platform, with the application its fonts need.
struct LinuxMeasurerBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxMeasurerBackend> start(std::string&) {
        return std::make_unique<LinuxMeasurerBackend>();
    }
    Platform::TextMeasurer& measurer() { return real; }

    OffscreenGuiApplication application;
    Platform::LinuxTextMeasurer real;
};

template <typename Backend> struct TextMeasurerBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimMeasurerBackend, LinuxMeasurerBackend>;
TYPED_TEST_SUITE(TextMeasurerBackends, Backends, BackendName);

TYPED_TEST(TextMeasurerBackends, WidthsGrowWithTheTextAndTheSize) {
    auto& measurer = this->backend->measurer();
    EXPECT_EQ(measurer.lineWidth("", 13), 0);
    for (const char* label : {"Copy", "Öffnen", "검색", "e\u0301t\u00e9 😀"}) {
        SCOPED_TRACE(label);
        const std::string text = label;
        const double width = measurer.lineWidth(text, 13);
        EXPECT_GT(width, 0);
        EXPECT_GE(measurer.lineWidth(text + text, 13), width);
        EXPECT_GE(measurer.lineWidth(text + " " + text, 13), measurer.lineWidth(text + text, 13));
        EXPECT_GE(measurer.lineWidth(text, 26), width);
        EXPECT_GE(measurer.lineWidth(text, 13.5), width);
    }
}

} // namespace

} // namespace velmo
