// The simulated primary selection held to the X11 one: another program's selection moves the count,
// names its owner and is read whole, in parts where it is large, unless it is larger than the reader
// takes; an owner that never ends its transfer is told as too large, one that stops answering as
// unreadable.

#include "Platform/Linux/LinuxPrimarySelection.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11SelectionReader.h"
#include "Platform/Sim/SimPrimarySelection.h"
#include "Support/BackendTest.h"
#include "Support/EndlessSelectionOwner.h"
#include "Support/TemporaryFolder.h"
#include "Support/Xclip.h"
#include "Support/XvfbServer.h"

#include <optional>

namespace velmo {

namespace {

using Platform::SelectionTextFailure;

// Generous: the machine may be busy with other builds.
constexpr auto patience = std::chrono::seconds(20);
constexpr std::size_t megabyte = 1'000'000;

struct SimPrimaryBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimPrimaryBackend> start(std::string&) {
        return std::make_unique<SimPrimaryBackend>();
    }
    Platform::PrimarySelection& primary() { return sim; }
    std::int32_t selectElsewhere(const std::string& text) {
        sim.select(selector, text);
        return selector;
    }
    void selectEndlessly(bool sends) {
        sim.select(selector, sends ? SelectionTextFailure::tooLarge : SelectionTextFailure::unreadable);
    }

    static constexpr std::int32_t selector = 4242;
    Platform::SimPrimarySelection sim;
};

// Under a private X server; xclip selects as another program would, and a hostile owner never ends.
struct LinuxPrimaryBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxPrimaryBackend> start(std::string& whyNot) {
        auto server = XvfbServer::start(whyNot);
        if (!server) return nullptr;
        if (!Xclip::installed()) {
            whyNot = "xclip is not installed (scripts/setup-deps installs it)";
            return nullptr;
        }
        return std::make_unique<LinuxPrimaryBackend>(std::move(server));
    }
    explicit LinuxPrimaryBackend(std::unique_ptr<XvfbServer> started)
        : server(std::move(started)),
          connection(std::make_shared<Platform::X11Connection>(server->display())), real(connection) {}
    ~LinuxPrimaryBackend() {
        if (xclip > 0) Xclip::stop(xclip);
    }
    Platform::PrimarySelection& primary() { return real; }

    // xclip takes PRIMARY with `text`; its process, once the count has moved.
    std::int32_t selectElsewhere(const std::string& text) {
        if (xclip > 0) Xclip::stop(xclip);
        auto file = (folder.path() / "in").string();
        Xclip::writeFile(file, text);
        auto before = real.changeCount();
        xclip = Xclip::start(server->display(), {"-quiet", "-selection", "primary", "-i", file});
        awaitCountAfter(before);
        return xclip;
    }
    void selectEndlessly(bool sends) {
        auto before = real.changeCount();
        owner.emplace(server->display(), "PRIMARY", sends);
        awaitCountAfter(before);
    }
    void awaitCountAfter(std::int64_t before) {
        auto end = std::chrono::steady_clock::now() + patience;
        while (real.changeCount() == before && std::chrono::steady_clock::now() < end)
            ::poll(nullptr, 0, 10);
    }

    std::unique_ptr<XvfbServer> server;
    std::shared_ptr<Platform::X11Connection> connection;
    Platform::LinuxPrimarySelection real;
    TemporaryFolder folder;
    pid_t xclip = -1;
    std::optional<EndlessSelectionOwner> owner;
};

template <typename Backend> struct PrimarySelectionBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimPrimaryBackend, LinuxPrimaryBackend>;
TYPED_TEST_SUITE(PrimarySelectionBackends, Backends, BackendName);

// Text of `size` bytes whose Hangul and emoji (3 and 4 bytes) straddle the edges of the parts.
std::string textOfSize(std::size_t size) {
    static const std::string pattern = "한😀 Grüße!\n";
    std::string text;
    text.reserve(size + pattern.size());
    while (text.size() + pattern.size() <= size)
        text += pattern;
    text.append(size - text.size(), 'x');
    return text;
}

TYPED_TEST(PrimarySelectionBackends, AnotherProgramsSelectionOfEverySizeIsReadWhole) {
    auto& primary = this->backend->primary();
    EXPECT_EQ(primary.text(patience, megabyte).error(), SelectionTextFailure::unreadable)
        << "nobody selected yet";
    // Small, and well above what X sends in one piece: 2 MB comes in parts.
    for (std::size_t size : {std::size_t{17}, std::size_t{2'000'000}}) {
        SCOPED_TRACE(size);
        auto text = textOfSize(size);
        auto before = primary.changeCount();
        auto selector = this->backend->selectElsewhere(text);
        EXPECT_GT(primary.changeCount(), before);
        EXPECT_EQ(primary.ownerProcessIdentifier(), selector);
        auto read = primary.text(patience, 2 * megabyte);
        ASSERT_TRUE(read) << "failure " << static_cast<int>(read.error());
        EXPECT_TRUE(*read == text) << "read " << read->size() << " bytes";
    }
    // One byte more than the reader takes.
    auto read = primary.text(patience, 2 * megabyte - 1);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), SelectionTextFailure::tooLarge);
}

TYPED_TEST(PrimarySelectionBackends, AnOwnerThatNeverEndsIsTooLargeOneThatStopsIsUnreadable) {
    auto& primary = this->backend->primary();
    this->backend->selectEndlessly(true);
    auto endless = primary.text(patience, 2 * megabyte);
    ASSERT_FALSE(endless);
    EXPECT_EQ(endless.error(), SelectionTextFailure::tooLarge);

    this->backend->selectEndlessly(false);
    auto stopped = primary.text(std::chrono::milliseconds(200), 2 * megabyte);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), SelectionTextFailure::unreadable);
}

} // namespace

} // namespace velmo
