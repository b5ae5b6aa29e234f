// The simulated pasteboard held to the X11 one: the same calls give the same answers on both, so
// what the actions' tests see on the simulated pasteboard is what the program sees on Linux.

#include "Platform/Sim/SimPasteboard.h"
#include "Support/BackendTest.h"
#include "Support/PumpedPasteboard.h"
#include "Support/XvfbServer.h"

namespace velmo {

namespace {

using Platform::PasteboardItemData;
namespace PasteboardType = Platform::PasteboardType;

struct SimPasteboardBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimPasteboardBackend> start(std::string&) {
        return std::make_unique<SimPasteboardBackend>();
    }
    Platform::Pasteboard& pasteboard() { return sim; }

    Platform::SimPasteboard sim;
};

// Under a private X server, its events pumped as the application's main loop would.
struct LinuxPasteboardBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxPasteboardBackend> start(std::string& whyNot) {
        auto server = XvfbServer::start(whyNot);
        if (!server) return nullptr;
        return std::make_unique<LinuxPasteboardBackend>(std::move(server));
    }
    explicit LinuxPasteboardBackend(std::unique_ptr<XvfbServer> started)
        : server(std::move(started)), pumped(server->display()) {}
    Platform::Pasteboard& pasteboard() { return pumped.pasteboard; }

    std::unique_ptr<XvfbServer> server;
    PumpedPasteboard pumped;
};

template <typename Backend> struct PasteboardBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimPasteboardBackend, LinuxPasteboardBackend>;
TYPED_TEST_SUITE(PasteboardBackends, Backends, BackendName);

// Types with a platform counterpart, one without, and the markers that carry no data.
const PasteboardItemData richItem = {{PasteboardType::plainText, "Grüße, 日本"},
                                     {"public.html", "<b>Grüße</b>"},
                                     {"com.example.velmo-test", "own bytes"},
                                     {PasteboardType::concealed, ""},
                                     {PasteboardType::transient, ""}};

std::vector<std::string> typesOf(const PasteboardItemData& item) {
    std::vector<std::string> types;
    for (const auto& [type, bytes] : item)
        types.push_back(type);
    return types;
}

TYPED_TEST(PasteboardBackends, ClearingAndEachWriteMoveTheChangeCountAndReplaceTheContent) {
    auto& pasteboard = this->backend->pasteboard();
    auto start = pasteboard.changeCount();
    pasteboard.clearContents();
    auto cleared = pasteboard.changeCount();
    EXPECT_GT(cleared, start);
    EXPECT_TRUE(pasteboard.itemTypes().empty());

    pasteboard.writeItems({richItem});
    auto written = pasteboard.changeCount();
    EXPECT_GT(written, cleared);

    pasteboard.clearContents();
    pasteboard.writeItems({{{PasteboardType::plainText, "second"}}});
    EXPECT_GT(pasteboard.changeCount(), written);
    EXPECT_EQ(pasteboard.itemTypes(), std::vector<std::vector<std::string>>{{PasteboardType::plainText}});
    EXPECT_EQ(pasteboard.data(0, PasteboardType::plainText), "second");
    EXPECT_EQ(pasteboard.data(0, "public.html"), std::nullopt);
}

TYPED_TEST(PasteboardBackends, WrittenTypesAreOfferedInTheirOrderAndReadBack) {
    auto& pasteboard = this->backend->pasteboard();
    pasteboard.clearContents();
    pasteboard.writeItems({richItem});
    auto written = pasteboard.changeCount();

    EXPECT_EQ(pasteboard.itemTypes(), std::vector<std::vector<std::string>>{typesOf(richItem)});
    for (const auto& [type, bytes] : richItem)
        EXPECT_EQ(pasteboard.data(0, type), bytes) << type;
    EXPECT_EQ(pasteboard.data(0, "public.rtf"), std::nullopt);              // not offered
    EXPECT_EQ(pasteboard.data(1, PasteboardType::plainText), std::nullopt); // no second item
    EXPECT_EQ(pasteboard.changeCount(), written);                           // reading is no change
}

} // namespace

} // namespace velmo
