// The simulated input source held to the X11 one: once started, the user's clicks reach the
// handler as a press and a release each, where the pointer is, counted as presses in a row.

#include "Platform/Linux/LinuxInputSource.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Sim/SimInputSource.h"
#include "Support/BackendTest.h"
#include "Support/Xdotool.h"
#include "Support/XvfbServer.h"

#include <algorithm>
#include <poll.h>

namespace velmo {

namespace {

using Platform::InputEvent;
using Platform::InputEventType;

struct SimInputBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimInputBackend> start(std::string&) {
        return std::make_unique<SimInputBackend>();
    }
    Platform::InputSource& source() { return sim; }
    // The user clicks `count` times in a row at `where`.
    void userClicks(Point where, int count, const std::function<bool()>&) {
        // Three clicks give six events with click counts 1, 1, 2, 2, 3, 3. The test looks at them
        // right after this returns, so deliver() has to hand each one over at once.
        for (int click = 1; click <= count; ++click) {
            for (auto type : {InputEventType::leftMouseDown, InputEventType::leftMouseUp}) {
                InputEvent event = InputEvent::of(type);
                event.location = where;
                event.clickCount = click;
                sim.deliver(event);
            }
        }
    }

    Platform::SimInputSource sim;
};

// Under a private X server; xdotool is the user's pointer.
struct LinuxInputBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxInputBackend> start(std::string& whyNot) {
        auto server = XvfbServer::start(whyNot);
        if (!server) return nullptr;
        return std::make_unique<LinuxInputBackend>(std::move(server));
    }
    // The server is built first, and its display is read through the member because the parameter
    // is empty once moved from. Members go in reverse order, so the source and the connection are
    // gone before the server stops.
    explicit LinuxInputBackend(std::unique_ptr<XvfbServer> started)
        : server(std::move(started)),
          connection(std::make_shared<Platform::X11Connection>(server->display())), real(connection, {}) {}
    Platform::InputSource& source() { return real; }
    // Pumps the source as the main loop would until `arrived` holds.
    void userClicks(Point where, int count, const std::function<bool()>& arrived) {
        // One turn waits at most 50 milliseconds for the descriptor and then dispatches whatever
        // poll() said, so events already read from the connection are not left lying until more
        // arrive.
        const auto pump = [this] {
            pollfd readable{real.fileDescriptor(), POLLIN, 0};
            ::poll(&readable, 1, 50);
            real.dispatchPendingEvents();
        };
        // For the point 300, 200 and three clicks xdotool gets "mousemove 300 200 click --repeat 3
        // --delay 40 1": the left button, with 40 milliseconds between clicks so that they count
        // as a row. The casts give it whole pixels.
        EXPECT_TRUE(Xdotool::run(server->display(),
                                 {"mousemove", std::to_string(static_cast<int>(where.x)),
                                  std::to_string(static_cast<int>(where.y)), "click", "--repeat",
                                  std::to_string(count), "--delay", "40", "1"},
                                 pump, arrived, std::chrono::seconds(20)));
    }

    std::unique_ptr<XvfbServer> server;
    std::shared_ptr<Platform::X11Connection> connection;
    Platform::LinuxInputSource real;
};

template <typename Backend> struct InputSourceBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimInputBackend, LinuxInputBackend>;
TYPED_TEST_SUITE(InputSourceBackends, Backends, BackendName);

TYPED_TEST(InputSourceBackends, ClicksInARowArriveAsPressAndReleaseCountedWhereThePointerIs) {
    auto& source = this->backend->source();
    ASSERT_TRUE(source.start());
    std::vector<InputEvent> events;
    // The handler refers to this test's own vector and stays set, so no event may be dispatched
    // after the body ends.
    source.setHandler([&](const InputEvent& event) { events.push_back(event); });
    // A release ends its click, so the third one means that all six events have come.
    const auto releases = [&] {
        return std::count_if(events.begin(), events.end(), [](const InputEvent& event) {
            return event.type == InputEventType::leftMouseUp;
        });
    };
    const Point where{300, 200};
    this->backend->userClicks(where, 3, [&] { return releases() == 3; });

    // Exactly six: the pointer's way to the spot must not reach the handler as events of its own.
    ASSERT_EQ(events.size(), 6u);
    for (std::size_t index = 0; index < events.size(); ++index) {
        SCOPED_TRACE(index);
        const InputEvent& event = events[index];
        EXPECT_EQ(event.type, index % 2 == 0 ? InputEventType::leftMouseDown : InputEventType::leftMouseUp);
        EXPECT_EQ(event.location, where);
        // Integer division pairs a press with its release: indexes 4 and 5 both give 3.
        EXPECT_EQ(event.clickCount, static_cast<std::int64_t>(index / 2 + 1));
        EXPECT_TRUE(event.modifiers.empty());
        EXPECT_EQ(event.userData, 0u) << "the user's own input";
    }
}

} // namespace

} // namespace velmo
