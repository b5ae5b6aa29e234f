// Text that another program offers only as STRING is Latin-1: the clipboard and the primary
// selection both read it as such, while UTF-8 under UTF8_STRING is kept byte for byte.

#include "Platform/Linux/LinuxPasteboard.h"
#include "Platform/Linux/LinuxPrimarySelection.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11SelectionReader.h"
#include "Support/EndlessSelectionOwner.h"
#include "Support/PumpedPasteboard.h"
#include "Support/TemporaryFolder.h"
#include "Support/Xclip.h"
#include "Support/XvfbServer.h"

#include <functional>
#include <gtest/gtest.h>

namespace velmo {

namespace {

namespace PasteboardType = Platform::PasteboardType;

constexpr auto patience = std::chrono::seconds(20);

struct X11SelectionReaderTest : ::testing::Test {
    std::unique_ptr<XvfbServer> server;
    TemporaryFolder folder;

    void SetUp() override {
        std::string whyNot;
        server = XvfbServer::start(whyNot);
        if (!server) GTEST_SKIP() << whyNot;
        if (!Xclip::installed()) GTEST_SKIP() << "xclip is not installed (scripts/setup-deps installs it)";
    }
};

TEST_F(X11SelectionReaderTest, StringIsReadAsLatin1FromBothSelections) {
    struct Case {
        const char* target;
        std::string offered;
        std::string read;
    };
    const Case cases[] = {
        {"STRING", "plain ASCII", "plain ASCII"},
        {"STRING", "caf\xE9 \xA0\xFF", "café \u00A0ÿ"},
        // UTF-8 bytes offered as STRING are two Latin-1 characters each.
        {"STRING", "\xC3\xA9", "Ã©"},
        {"UTF8_STRING", "café 한", "café 한"},
    };
    PumpedPasteboard clipboard(server->display(), patience);
    Platform::LinuxPrimarySelection primary(clipboard.connection);
    const auto input = (folder.path() / "in").string();
    struct Selection {
        const char* name;
        std::function<std::int64_t()> count;
        std::function<std::optional<std::string>()> text;
    };
    const Selection selections[] = {
        {"clipboard", [&] { return clipboard.pasteboard.changeCount(); },
         [&] { return clipboard.pasteboard.data(0, PasteboardType::plainText); }},
        {"primary", [&] { return primary.changeCount(); },
         [&]() -> std::optional<std::string> {
             auto text = primary.text(patience, 1 << 20);
             return text ? std::optional<std::string>(*text) : std::nullopt;
         }},
    };
    for (const auto& [target, offered, read] : cases) {
        for (const auto& selection : selections) {
            SCOPED_TRACE(std::string(selection.name) + " " + target + " " + offered);
            Xclip::writeFile(input, offered);
            auto before = selection.count();
            // Offers that one target only.
            pid_t xclip = Xclip::start(server->display(),
                                       {"-quiet", "-selection", selection.name, "-t", target, "-i", input});
            ASSERT_GT(xclip, 0);
            auto end = std::chrono::steady_clock::now() + patience;
            while (selection.count() == before && std::chrono::steady_clock::now() < end)
                ::poll(nullptr, 0, 10);
            auto got = selection.text();
            Xclip::stop(xclip);
            EXPECT_EQ(got, read);
        }
    }
}

// An owner that sends one byte at a time, each part well inside the time-out, would keep a reader
// busy for hours before the size limit; the whole transfer has a time limit of its own.
TEST_F(X11SelectionReaderTest, AnOwnerTricklingTinyPartsIsCutOffAsUnanswered) {
    EndlessSelectionOwner owner(server->display(), "PRIMARY", /*sends=*/true, /*partSize=*/1);
    Display* display = XOpenDisplay(server->display().c_str());
    ASSERT_NE(display, nullptr);
    {
        Platform::X11SelectionReader reader(display, "PRIMARY");
        auto answer = reader.read("UTF8_STRING", std::chrono::milliseconds(100));
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), Platform::X11SelectionReader::Failure::unanswered);
    }
    XCloseDisplay(display);
}

// The size announced for a transfer in parts is a lower bound: one above the read's limit is too
// large at once, even from an owner that then sends nothing; one within it proves nothing.
TEST_F(X11SelectionReaderTest, AnAnnouncedSizeAboveTheLimitIsRefusedBeforeAnyPart) {
    struct Case {
        long announced;
        Platform::X11SelectionReader::Failure failure;
    };
    const Case cases[] = {
        {2'000'000, Platform::X11SelectionReader::Failure::tooLarge},
        {0xFFFFFFFFL, Platform::X11SelectionReader::Failure::tooLarge},
        {1'000'000, Platform::X11SelectionReader::Failure::unanswered},
        {1, Platform::X11SelectionReader::Failure::unanswered},
    };
    for (const auto& [announced, failure] : cases) {
        SCOPED_TRACE(announced);
        EndlessSelectionOwner owner(server->display(), "PRIMARY", /*sends=*/false, /*partSize=*/1, announced);
        Display* display = XOpenDisplay(server->display().c_str());
        ASSERT_NE(display, nullptr);
        {
            Platform::X11SelectionReader reader(display, "PRIMARY");
            auto answer = reader.read("UTF8_STRING", std::chrono::milliseconds(100), 1'000'000);
            ASSERT_FALSE(answer.has_value());
            EXPECT_EQ(answer.error(), failure);
        }
        XCloseDisplay(display);
    }
}

} // namespace

} // namespace velmo
