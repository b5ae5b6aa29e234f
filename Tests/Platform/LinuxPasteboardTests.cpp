// The CLIPBOARD pasteboard against a private X server, with a second process at the other end:
// content and types cross in both directions, the change count follows other programs' copies,
// and an owner that never answers ends the read within the timeout.

#include "Actions/PasteboardSnapshot.h"
#include "Base/Queue.h"
#include "Platform/Linux/LinuxPasteboard.h"
#include "Platform/Linux/X11Connection.h"
#include "Support/PumpedPasteboard.h"
#include "Support/XvfbServer.h"

#include <atomic>
#include <gtest/gtest.h>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include <X11/Xlib.h>

namespace velmo {

namespace {

using Platform::LinuxPasteboard;
using Platform::PasteboardItemData;
using Platform::X11Connection;
namespace PasteboardType = Platform::PasteboardType;

const PasteboardItemData richItem = {{PasteboardType::plainText, "Grüße, 日本"},
                                     {"public.html", "<b>Grüße</b>"},
                                     {PasteboardType::concealed, ""},
                                     {PasteboardType::transient, ""}};

// A second process on the same display, spoken to over two pipes. It is forked before this
// process starts any thread of its own (a fork taken while another thread holds an allocator lock
// can leave the child stuck forever), so each test makes it first. The child opens its pasteboard,
// waits for `go`, runs `job`, sends back the text the job gives, and keeps serving until told to
// stop.
class OtherProcess {
public:
    OtherProcess(const std::string& display, std::function<std::string(LinuxPasteboard&)> job) {
        if (::pipe(toParent_) != 0 || ::pipe(toChild_) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            std::string answer;
            {
                PumpedPasteboard theirs(display);
                char signal = 0;
                if (::read(toChild_[0], &signal, 1) != 1) ::_exit(2);
                answer = job(theirs.pasteboard);
                answer.push_back('\0');
                if (::write(toParent_[1], answer.data(), answer.size()) < 0) ::_exit(2);
                if (::read(toChild_[0], &signal, 1) < 0) ::_exit(2);
            }
            ::_exit(0);
        }
    }
    ~OtherProcess() {
        // The first byte is `go` when the test never sent it; the child then stops at the next.
        const char stop[2] = {0, 0};
        if (::write(toChild_[1], stop, goSent_ ? 1 : 2) < 1) ADD_FAILURE() << "the other process is gone";
        int status = 0;
        ::waitpid(pid_, &status, 0);
        for (int end : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]})
            ::close(end);
    }
    void go() {
        const char signal = 0;
        goSent_ = ::write(toChild_[1], &signal, 1) == 1;
        if (!goSent_) ADD_FAILURE() << "the other process is gone";
    }
    // What the job gave, once it is done.
    std::string answer() {
        std::string text;
        char byte = 0;
        pollfd readable{toParent_[0], POLLIN, 0};
        while (::poll(&readable, 1, 10000) > 0 && ::read(toParent_[0], &byte, 1) == 1 && byte != '\0')
            text.push_back(byte);
        return text;
    }

private:
    pid_t pid_ = -1;
    bool goSent_ = false;
    int toParent_[2] = {-1, -1};
    int toChild_[2] = {-1, -1};
};

struct LinuxPasteboardTest : ::testing::Test {
    std::unique_ptr<XvfbServer> server;

    void SetUp() override {
        std::string whyNot;
        server = XvfbServer::start(whyNot);
        if (!server) GTEST_SKIP() << whyNot;
    }
};

TEST_F(LinuxPasteboardTest, AnotherProgramsCopyIsReadWithEveryTypeAndMovesTheCount) {
    OtherProcess other(server->display(), [](LinuxPasteboard& theirs) {
        theirs.clearContents();
        theirs.writeItems({richItem, {{PasteboardType::plainText, "second item"}}});
        return std::string("copied");
    });
    PumpedPasteboard ours(server->display());
    auto& pasteboard = ours.pasteboard;
    ASSERT_TRUE(pasteboard.connected());
    EXPECT_TRUE(pasteboard.itemTypes().empty());
    auto before = pasteboard.changeCount();

    other.go();
    ASSERT_EQ(other.answer(), "copied");
    EXPECT_GT(pasteboard.changeCount(), before);

    auto types = pasteboard.itemTypes();
    ASSERT_EQ(types.size(), 1u);
    std::vector<std::string> expected = {PasteboardType::plainText, "public.html", PasteboardType::concealed,
                                         PasteboardType::transient};
    std::sort(types[0].begin(), types[0].end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(types[0], expected);
    PasteboardSnapshot snapshot(pasteboard);
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_EQ(snapshot.items[0], (std::map<std::string, std::string>(richItem.begin(), richItem.end())));

    // Put back by this process, it reads the same from its own copy.
    auto counted = pasteboard.changeCount();
    snapshot.restore(pasteboard);
    EXPECT_GT(pasteboard.changeCount(), counted);
    EXPECT_EQ(PasteboardSnapshot(pasteboard), snapshot);
}

// Another program's copy is told as it comes, with no one reading the count meanwhile, so that the
// program can watch the pasteboard without polling it; the program's own writes are not told.
TEST_F(LinuxPasteboardTest, AnotherProgramsCopyIsToldAsItComesAndOwnWritesAreNot) {
    OtherProcess other(server->display(), [](LinuxPasteboard& theirs) {
        theirs.writeItems({{{PasteboardType::plainText, "theirs"}}});
        return std::string("copied");
    });
    PumpedPasteboard ours(server->display());
    ASSERT_TRUE(ours.pasteboard.connected());
    std::atomic<int> told{0};
    Semaphore toldOnce;
    ours.pasteboard.setOnChange([&] {
        ++told;
        toldOnce.signal();
    });
    ours.pasteboard.writeItems({{{PasteboardType::plainText, "ours"}}});
    other.go();
    ASSERT_EQ(other.answer(), "copied");
    ASSERT_TRUE(toldOnce.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(10)))
        << "the other program's copy was not told";
    EXPECT_EQ(told.load(), 1) << "the own write was told too";
    ours.pasteboard.setOnChange({});
}

TEST_F(LinuxPasteboardTest, OwnWriteIsServedToAnotherProgramWithItsMimeTypes) {
    OtherProcess other(server->display(), [](LinuxPasteboard& theirs) {
        std::string seen;
        for (const auto& types : theirs.itemTypes()) {
            for (const auto& type : types)
                seen += type + "=" + theirs.data(0, type).value_or("(none)") + "\n";
        }
        return seen;
    });
    PumpedPasteboard ours(server->display());
    auto& pasteboard = ours.pasteboard;
    pasteboard.clearContents();
    pasteboard.writeItems({richItem});
    auto written = pasteboard.changeCount();

    // This thread waits on the pipe meanwhile: the pump answers alone.
    other.go();
    auto seen = other.answer();
    for (const auto& [type, bytes] : richItem)
        EXPECT_NE(seen.find(type + "=" + bytes + "\n"), std::string::npos) << type << " in\n" << seen;
    EXPECT_EQ(pasteboard.changeCount(), written); // reading is no change
    EXPECT_EQ(LinuxPasteboard::targetsFor(PasteboardType::concealed),
              std::vector<std::string>{"x-kde-passwordManagerHint"});
}

TEST_F(LinuxPasteboardTest, OwnerThatNeverAnswersGivesAnEmptySnapshotInTime) {
    Display* silent = XOpenDisplay(server->display().c_str());
    ASSERT_NE(silent, nullptr);
    Window window = XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(silent, XInternAtom(silent, "CLIPBOARD", False), window, CurrentTime);
    XSync(silent, False);

    PumpedPasteboard ours(server->display(), std::chrono::milliseconds(100));
    auto& pasteboard = ours.pasteboard;
    auto start = std::chrono::steady_clock::now();
    PasteboardSnapshot snapshot(pasteboard);
    EXPECT_TRUE(snapshot.items.empty());
    EXPECT_EQ(pasteboard.data(0, PasteboardType::plainText), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    XCloseDisplay(silent);
}

TEST(LinuxPasteboardWithoutServerTest, IsEmptyAndTakesWritesWithoutFailing) {
    LinuxPasteboard pasteboard(std::make_shared<X11Connection>(":4093"));
    EXPECT_FALSE(pasteboard.connected());
    pasteboard.clearContents();
    pasteboard.writeItems({richItem});
    EXPECT_TRUE(pasteboard.itemTypes().empty());
    EXPECT_EQ(pasteboard.changeCount(), 0);
    EXPECT_EQ(pasteboard.data(0, PasteboardType::plainText), std::nullopt);
}

} // namespace

} // namespace velmo
