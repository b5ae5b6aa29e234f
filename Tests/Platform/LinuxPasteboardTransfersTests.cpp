// The CLIPBOARD pasteboard with real other programs and hostile ones under a private X server:
// content of every size crosses to and from xclip byte for byte, in parts where it is large; readers
// that read at once, vanish or stall; MULTIPLE; owners that send without end or stop sending; and
// the hand-over to a clipboard manager when the pasteboard goes away.

#include "Actions/PasteboardSnapshot.h"
#include "Platform/Linux/LinuxPasteboard.h"
#include "Platform/Linux/X11Connection.h"
#include "Support/EndlessSelectionOwner.h"
#include "Support/PumpedPasteboard.h"
#include "Support/TemporaryFolder.h"
#include "Support/Xclip.h"
#include "Support/XvfbServer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velmo {

namespace {

using Platform::LinuxPasteboard;
namespace PasteboardType = Platform::PasteboardType;

// Generous: the machine may be busy with other builds.
constexpr auto patience = std::chrono::seconds(20);

// Text of `size` bytes whose Hangul and emoji (3 and 4 bytes) straddle every chunk edge.
std::string textOfSize(std::size_t size) {
    // Seventeen is odd, so blocks cut at any power of two drift through the pattern and their
    // edges fall at every offset in it, the middle of a character included.
    static const std::string pattern = "한😀 Grüße!\n"; // 17 bytes: chunk edges fall inside characters
    std::string text;
    text.reserve(size + pattern.size());
    // Only whole patterns go in, so no character is cut. For size 100 five patterns give 85 bytes
    // and leave 15 for the filler; for 300'000 it is 17647 patterns, 299'999 bytes, and a single
    // x.
    while (text.size() + pattern.size() <= size)
        text += pattern;
    // The filler is one byte wide, which makes the length exact while the text stays valid UTF-8.
    text.append(size - text.size(), 'x');
    return text;
}

// Waits on `display` for an event of `window` that `wanted` takes, within patience.
template <typename Wanted> bool awaitEvent(Display* display, Window window, XEvent& event, Wanted wanted) {
    auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
        // Xlib may already have read events off the socket into its own queue, where poll cannot
        // see them, so the queue is drained before each wait. XPending also sends requests still
        // held in the output buffer.
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            // An event that does not match is dropped, not put back: a wait for SelectionNotify
            // also discards the property events that came before it.
            if (event.xany.window == window && wanted(event)) return true;
        }
        // The wait is cut into steps of 10 ms so that the deadline is looked at even when the
        // server stays silent.
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        ::poll(&readable, 1, 10);
    }
    return false;
}

// A requestor over plain Xlib that reads only as far as a test lets it.
class RawRequestor {
public:
    explicit RawRequestor(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        // nextPart lives on these property events. SelectionNotify needs no mask, since the owner
        // sends it straight to the window's client.
        XSelectInput(display_, window_, PropertyChangeMask);
        property_ = XInternAtom(display_, "RAW", False);
    }
    // The display is null after vanish, and closing it a second time must not happen.
    ~RawRequestor() {
        if (display_) XCloseDisplay(display_);
    }
    // Its window and connection end, as when the program is killed.
    void vanish() {
        // The server destroys the window along with the connection, which is how an owner can
        // notice that the reader is gone. No other method may be called afterwards.
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    Display* display() const { return display_; }
    Window window() const { return window_; }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    // Asks for `target`; the answer's property, None when refused.
    Atom request(const char* target, Atom property) {
        // The property names the place on this window where the owner is to put its answer; the
        // event that follows only says whether it did.
        XConvertSelection(display_, atom("CLIPBOARD"), atom(target), property, window_, CurrentTime);
        XFlush(display_);
        XEvent event;
        // An owner that stays silent for the whole of patience also gives None, so a caller cannot
        // tell that from a refusal.
        if (!awaitEvent(display_, window_, event, [](const XEvent& e) { return e.type == SelectionNotify; }))
            return None;
        return event.xselection.property;
    }
    Atom request(const char* target) { return request(target, property_); }
    // The property's type and bytes; deleting it asks an owner sending in parts for the next.
    std::pair<Atom, std::string> take(bool remove, Atom property = None) {
        // The type stays None when the window has no such property, and nextPart relies on that to
        // tell a missing value from an empty one.
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // The length counts units of four bytes, so LONG_MAX / 4 asks for the whole value in one
        // call. The server deletes a property only when the read reaches its end, so a shorter
        // length could leave it in place.
        XGetWindowProperty(display_, window_, property == None ? property_ : property, 0, LONG_MAX / 4,
                           remove ? True : False, AnyPropertyType, &type, &format, &count, &remaining, &data);
        std::string bytes;
        if (data) {
            // Xlib hands out format 32 as an array of long, whatever the size of long is: six
            // atoms make 48 bytes where long has 8. Format 8 gives one byte per item.
            bytes.assign(reinterpret_cast<const char*>(data),
                         format == 32 ? count * sizeof(long)
                                      : count * static_cast<unsigned long>(format / 8));
            XFree(data);
        }
        XFlush(display_);
        return {type, bytes};
    }
    // The next part of a transfer in parts, taken.
    std::optional<std::string> nextPart() {
        // A new-value event can outlive its value, when an earlier take already removed it. Such
        // an event finds type None and the wait goes on. A part that is there but empty is
        // returned as an empty string, the sign that a transfer in parts is over, while nullopt
        // means that nothing came in time.
        for (;;) {
            XEvent event;
            if (!awaitEvent(display_, window_, event, [this](const XEvent& e) {
                    // Each take that removes the property raises a PropertyNotify too, with the
                    // state PropertyDelete; without the test of the state those would pass for new
                    // parts.
                    return e.type == PropertyNotify && e.xproperty.atom == property_ &&
                           e.xproperty.state == PropertyNewValue;
                })) {
                return std::nullopt;
            }
            auto [type, bytes] = take(true);
            if (type != None) return bytes;
        }
    }

private:
    Display* display_;
    Window window_ = 0;
    Atom property_ = 0;
};

// Each test gets its own X server and folder, so no clipboard content or output file carries over
// from one test to the next.
struct LinuxPasteboardTransfersTest : ::testing::Test {
    std::unique_ptr<XvfbServer> server;
    TemporaryFolder folder;

    void SetUp() override {
        std::string whyNot;
        server = XvfbServer::start(whyNot);
        // A skip in SetUp keeps the test body from running, so the tests use the server without
        // checking it.
        if (!server) GTEST_SKIP() << whyNot;
        if (!Xclip::installed()) GTEST_SKIP() << "xclip is not installed (scripts/setup-deps installs it)";
    }
    std::string file(const std::string& name) const { return (folder.path() / name).string(); }

    // What `xclip -o` reads of the clipboard's `target`.
    std::string xclipReads(const char* target = "UTF8_STRING", const std::string& name = "out") {
        // The output goes to a file rather than a pipe, so xclip can write 20 MB without anyone
        // draining it. The file is read only after the process has ended. Calls that overlap in
        // one test need different names.
        pid_t pid =
            Xclip::start(server->display(), {"-selection", "clipboard", "-o", "-t", target}, {}, file(name));
        EXPECT_EQ(Xclip::finish(pid, patience), 0) << "xclip -o of " << target;
        return Xclip::readFile(file(name));
    }
    // xclip serving `text` in the foreground, once it owns the clipboard (-1 when it does not).
    pid_t xclipServes(LinuxPasteboard& pasteboard, const std::string& text) {
        Xclip::writeFile(file("in"), text);
        // The count is taken before xclip starts; taken later, it could already include the
        // takeover and the loop would wait for a change that has passed.
        auto before = pasteboard.changeCount();
        pid_t pid = Xclip::start(server->display(), {"-quiet", "-selection", "clipboard", "-i", file("in")});
        auto end = std::chrono::steady_clock::now() + patience;
        while (pasteboard.changeCount() == before) {
            if (std::chrono::steady_clock::now() > end) {
                // On failure the process is ended here, because the caller gets no pid to end it
                // with.
                Xclip::stop(pid);
                return -1;
            }
            ::poll(nullptr, 0, 10);
        }
        // The caller owns the process and has to stop it, or to finish it once it has lost the
        // clipboard.
        return pid;
    }
    // Polls until `done` holds, within patience.
    template <typename Done> static bool eventually(Done done) {
        // The condition is tried before the clock, so one that holds already returns at once, and
        // one that comes true during the last pause still counts.
        auto end = std::chrono::steady_clock::now() + patience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            ::poll(nullptr, 0, 10);
        }
        return true;
    }
};

TEST_F(LinuxPasteboardTransfersTest, TextOfEverySizeCrossesToAndFromXclipByteForByte) {
    PumpedPasteboard ours(server->display(), std::chrono::seconds(20));
    auto& pasteboard = ours.pasteboard;
    for (std::size_t size :
         {std::size_t{100}, std::size_t{300'000}, std::size_t{3'000'000}, std::size_t{20'000'000}}) {
        SCOPED_TRACE(size);
        auto text = textOfSize(size);
        pasteboard.writeItems({{{PasteboardType::plainText, text}}});
        // The comparison sits inside EXPECT_TRUE so that a mismatch does not print up to 20 MB of
        // text.
        EXPECT_TRUE(xclipReads() == text);
        EXPECT_TRUE(xclipReads("text/plain;charset=utf-8") == text);

        // Turned round byte by byte, the text has the same length but other content, so the read
        // cannot pass on what this process wrote before. It is also no longer valid UTF-8, which
        // shows that the bytes come through unchanged.
        auto reversed = std::string(text.rbegin(), text.rend());
        pid_t xclip = xclipServes(pasteboard, reversed);
        ASSERT_GT(xclip, 0) << "xclip did not take the clipboard";
        auto read = pasteboard.data(0, PasteboardType::plainText);
        // Stopped before the assertion, which would leave the test and the process behind.
        Xclip::stop(xclip);
        ASSERT_TRUE(read);
        EXPECT_TRUE(*read == reversed) << "read " << read->size() << " bytes";
    }
    EXPECT_EQ(pasteboard.transfersInProgress(), 0u);
}

TEST_F(LinuxPasteboardTransfersTest, TargetsOfferStringOnlyForLatin1AndAnswerTimestamp) {
    PumpedPasteboard ours(server->display());
    struct Case {
        std::string text;
        bool latin1;
    };
    for (const auto& [text, latin1] : {Case{"Grüße", true}, Case{"한국", false}}) {
        SCOPED_TRACE(text);
        ours.pasteboard.writeItems({{{PasteboardType::plainText, text}}});
        auto targets = xclipReads("TARGETS");
        for (const char* target :
             {"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "text/plain;charset=utf-8"})
            EXPECT_NE(targets.find(std::string(target) + "\n"), std::string::npos) << target << " in\n"
                                                                                   << targets;
        // UTF8_STRING ends in STRING, so a plain search hits it at offset 5 even when STRING is
        // not offered. With "UTF8_STRING" alone both sides are 5 and the result is false; with
        // "STRING" listed ahead of it the sides are 0 and 12 and the result is true. The check
        // therefore needs STRING to come before UTF8_STRING in the list.
        EXPECT_EQ(targets.find("STRING\n") != targets.find("UTF8_STRING\n") + 5, latin1) << targets;
        if (latin1) {
            // The literal is split because a hex escape takes every hex digit that follows, and
            // the e would become part of \xDF. In Latin-1 ü and ß are one byte each, so the answer
            // has 5 bytes where UTF-8 has 7.
            EXPECT_EQ(xclipReads("STRING"), "Gr\xFC\xDF"
                                            "e");
        }
    }
    RawRequestor requestor(server->display());
    ASSERT_NE(requestor.request("TIMESTAMP"), None);
    auto [type, bytes] = requestor.take(true);
    EXPECT_EQ(type, XA_INTEGER);
    // The answer is a single item of format 32, which take returns as one long.
    EXPECT_EQ(bytes.size(), sizeof(long));
}

TEST_F(LinuxPasteboardTransfersTest, MultipleAnswersEachPairAndRefusesUnknownTargets) {
    PumpedPasteboard ours(server->display());
    ours.pasteboard.writeItems({{{PasteboardType::plainText, "plain 한"}, {"public.html", "<b>hi</b>"}}});
    RawRequestor requestor(server->display());
    Atom first = requestor.atom("FIRST"), second = requestor.atom("SECOND"), third = requestor.atom("THIRD");
    // Targets and properties alternate: each target is followed by the property that is to receive
    // it. The elements are long because Xlib expects that for format 32, even though an atom is
    // smaller on the wire.
    std::vector<long> pairs = {static_cast<long>(requestor.atom("text/html")),   static_cast<long>(first),
                               static_cast<long>(requestor.atom("image/png")),   static_cast<long>(second),
                               static_cast<long>(requestor.atom("UTF8_STRING")), static_cast<long>(third)};
    Atom pairsProperty = requestor.atom("PAIRS");
    // The list has to be on the window before the request, since the owner reads it from there.
    // The 6 counts items, not bytes or pairs.
    XChangeProperty(requestor.display(), requestor.window(), pairsProperty, requestor.atom("ATOM_PAIR"), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(pairs.data()), 6);
    ASSERT_EQ(requestor.request("MULTIPLE", pairsProperty), pairsProperty);
    // The owner answers by changing the same list: a pair it cannot serve gets None in place of
    // its property. Odd indexes hold the properties, so 1, 3 and 5 are the three outcomes.
    auto [pairsType, answered] = requestor.take(false, pairsProperty);
    ASSERT_EQ(answered.size(), 6 * sizeof(long));
    const auto* atoms = reinterpret_cast<const long*>(answered.data());
    EXPECT_EQ(atoms[1], static_cast<long>(first));
    EXPECT_EQ(atoms[3], static_cast<long>(None)); // no PNG
    EXPECT_EQ(atoms[5], static_cast<long>(third));
    // The contents lie in the properties the pairs named, and one refused pair does not keep the
    // others from being filled.
    EXPECT_EQ(requestor.take(true, first).second, "<b>hi</b>");
    EXPECT_EQ(requestor.take(true, third).second, "plain 한");
}

TEST_F(LinuxPasteboardTransfersTest, ReadersAtOnceVanishingOrStallingLeaveTheOthersServed) {
    auto text = textOfSize(20'000'000);
    {
        // Only the reader's end can end its transfer here.
        PumpedPasteboard ours(server->display(), std::chrono::seconds(20), std::chrono::hours(1));
        auto& pasteboard = ours.pasteboard;
        pasteboard.writeItems({{{PasteboardType::plainText, text}}});
        RawRequestor killed(server->display());
        ASSERT_EQ(killed.request("UTF8_STRING"), killed.atom("RAW"));
        // Type INCR announces a transfer in parts instead of carrying the text. Removing the
        // property is what asks for the first part.
        ASSERT_EQ(killed.take(true).first, killed.atom("INCR"));
        auto part = killed.nextPart();
        ASSERT_TRUE(part);
        EXPECT_TRUE(text.compare(0, part->size(), *part) == 0);
        // One part of 20 MB has been taken, so the transfer must still be open when the reader
        // disappears; otherwise the rest would prove nothing.
        EXPECT_EQ(pasteboard.transfersInProgress(), 1u);
        killed.vanish();

        // Two readers at once meanwhile get all of it.
        pid_t first = Xclip::start(server->display(), {"-selection", "clipboard", "-o"}, {}, file("first"));
        pid_t second = Xclip::start(server->display(), {"-selection", "clipboard", "-o"}, {}, file("second"));
        EXPECT_EQ(Xclip::finish(first, patience), 0);
        EXPECT_EQ(Xclip::finish(second, patience), 0);
        EXPECT_TRUE(Xclip::readFile(file("first")) == text);
        EXPECT_TRUE(Xclip::readFile(file("second")) == text);
        // The owner learns of the lost window from the server in its own time, so the count is
        // polled rather than read once.
        EXPECT_TRUE(eventually([&] { return pasteboard.transfersInProgress() == 0; }));
        EXPECT_TRUE(xclipReads() == text);
    }
    // A reader that takes the announcement and reads no more loses its transfer after the limit,
    // and another reader is served meanwhile and after.
    // Long enough for a busy machine's xclip to take each part, short enough to wait for.
    PumpedPasteboard ours(server->display(), std::chrono::seconds(20), std::chrono::seconds(3));
    auto& pasteboard = ours.pasteboard;
    pasteboard.writeItems({{{PasteboardType::plainText, text}}});
    RawRequestor stalled(server->display());
    // The INCR property is never removed, so the owner gets no request for a first part and this
    // transfer cannot move on.
    ASSERT_EQ(stalled.request("UTF8_STRING"), stalled.atom("RAW"));
    EXPECT_TRUE(xclipReads() == text);
    // The limit of 3 seconds lies well within patience, so a transfer that is still open at the
    // end was not dropped by the limit.
    EXPECT_TRUE(eventually([&] { return pasteboard.transfersInProgress() == 0; }));
    EXPECT_TRUE(xclipReads() == text);
}

TEST_F(LinuxPasteboardTransfersTest, OwnersSendingWithoutEndOrStoppingFailCleanly) {
    for (bool sends : {false, true}) {
        SCOPED_TRACE(sends ? "sends without end" : "stops after the announcement");
        EndlessSelectionOwner owner(server->display(), "CLIPBOARD", sends);
        // An owner that has stopped needs only a short timeout, since waiting longer brings
        // nothing. The one that keeps sending gets 20 seconds.
        PumpedPasteboard ours(server->display(), std::chrono::milliseconds(sends ? 20000 : 200));
        // The result must be nullopt, not the bytes that had arrived until then: a cut-off text
        // must not pass for the whole.
        EXPECT_EQ(ours.pasteboard.data(0, PasteboardType::plainText), std::nullopt);
    }
}

TEST_F(LinuxPasteboardTransfersTest, SnapshotOfALargeClipboardIsRestoredWholeAroundAPaste) {
    PumpedPasteboard ours(server->display(), std::chrono::seconds(20));
    auto& pasteboard = ours.pasteboard;
    auto text = textOfSize(3'000'000);
    pid_t xclip = xclipServes(pasteboard, text);
    ASSERT_GT(xclip, 0);
    // The whole text has to be read now, while xclip still serves it. The write below takes the
    // clipboard away, and restore then has only the snapshot to work from.
    PasteboardSnapshot snapshot(pasteboard);
    pasteboard.writeItems({{{PasteboardType::plainText, "pasted"}}});
    snapshot.restore(pasteboard);
    Xclip::finish(xclip, patience); // it lost the clipboard
    EXPECT_TRUE(xclipReads() == text);
}

// A clipboard manager double: owns CLIPBOARD_MANAGER and answers SAVE_TARGETS by reading the
// clipboard's text.
class ManagerDouble {
public:
    explicit ManagerDouble(const std::string& name) : requestor_(name) {
        XSetSelectionOwner(requestor_.display(), requestor_.atom("CLIPBOARD_MANAGER"), requestor_.window(),
                           CurrentTime);
        // The server must have recorded the ownership before the constructor returns, or a
        // pasteboard destroyed soon after might find no manager. From the next line on the
        // connection belongs to the thread alone, apart from its closing.
        XSync(requestor_.display(), False);
        thread_ = std::thread([this] { run(); });
    }
    ~ManagerDouble() {
        // The thread uses the requestor and the lock, so it has to end before the members are
        // destroyed.
        stop_ = true;
        thread_.join();
    }
    std::string saved() {
        std::lock_guard lock(lock_);
        return saved_;
    }

private:
    void run() {
        Display* display = requestor_.display();
        while (!stop_) {
            XEvent event;
            // Only selection requests are taken from the queue; events of other types stay in it.
            while (!stop_ && XCheckTypedEvent(display, SelectionRequest, &event)) {
                const auto& request = event.xselectionrequest;
                // Other targets get no answer at all, not even a refusal.
                if (request.target != requestor_.atom("SAVE_TARGETS")) continue;
                std::string text;
                // This reads the clipboard while its owner is still waiting for the reply below,
                // so the owner has to serve requests during its own hand-over.
                if (requestor_.request("UTF8_STRING") != None) text = requestor_.take(true).second;
                {
                    std::lock_guard lock(lock_);
                    // Stored before the reply goes out: once the owner has the reply it may
                    // finish, and the test then reads the text at once.
                    saved_ = text;
                }
                XSelectionEvent reply{};
                reply.type = SelectionNotify;
                // The reply repeats the fields of the request, by which the other side matches it
                // to what it asked.
                reply.requestor = request.requestor;
                reply.selection = request.selection;
                reply.target = request.target;
                reply.property = request.property;
                reply.time = request.time;
                XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                XFlush(display);
            }
            pollfd readable{ConnectionNumber(display), POLLIN, 0};
            ::poll(&readable, 1, 10);
        }
    }

    RawRequestor requestor_;
    std::mutex lock_;
    std::string saved_;
    // Set by the destructor and read by the thread; the 10 ms poll bounds how long an idle loop
    // takes to see it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(LinuxPasteboardTransfersTest, DestroyedWhileOwningHandsTheContentToTheClipboardManager) {
    ManagerDouble manager(server->display());
    auto ours = std::make_unique<PumpedPasteboard>(server->display());
    ours->pasteboard.writeItems({{{PasteboardType::plainText, "kept after quitting 한😀"}}});
    // The content is checked right after this without polling, so the destructor must not return
    // before the manager has read it.
    ours.reset();
    EXPECT_EQ(manager.saved(), "kept after quitting 한😀");
}

} // namespace

} // namespace velmo
