// The selection reader against real browsers, Chromium and Firefox ESR, each on a private desktop of
// its own and started with the switches that make it publish its accessibility tree, on two small
// local pages in two tabs; the user turns to the second. A double click selects that page's one
// word; the reader reads it, and the front page's address and title from the page's tree, as the
// bar's page actions ask for them. Firefox keeps the tab behind in its tree too.

#include "Platform/AccessibleRole.h"
#include "Platform/Linux/LinuxAccessibility.h"
#include "Support/PrivateDesktopSession.h"
#include "Support/ReaderDesktopParts.h"
#include "Support/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/DesktopWindows.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A browser starts slowly on a busy machine; so does its accessibility tree.
constexpr auto browserPatience = 60s;
constexpr Rect screen{0, 0, 1024, 768};
constexpr const char* pageTitle = "Marmalade notes";
constexpr const char* pageWord = "Marmalade";
// The one word fills the middle of the view, so that a double click at the view's centre selects it
// whatever the browser's own bars take of the window.
constexpr const char* pageText =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Marmalade notes</title></head>\n"
    "<body style=\"margin:0\"><p style=\"position:fixed;inset:0;margin:0;display:flex;"
    "align-items:center;justify-content:center;font-size:64px\">Marmalade</p></body></html>\n";
constexpr const char* otherPageText =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quince notes</title></head>\n"
    "<body><p>Quince</p></body></html>\n";

// A browser as the user starts it for Velmo: its program, its arguments around the profile folder
// and the pages (one tab each, the first in front), its environment, and the files its profile
// needs before the start. Both browsers publish their trees when the desktop's accessibility
// setting is on, which Velmo switches on; the private session has no settings service to keep it,
// so a variable of each browser's says it.
struct Browser {
    using Pages = std::vector<std::string>;
    const char* name;
    const char* program;
    const char* package;
    std::vector<std::string> (*arguments)(const fs::path& profile, const Pages& pages);
    std::vector<std::string> environment;
    std::vector<std::pair<std::string, std::string>> profileFiles;
};

void PrintTo(const Browser& browser, std::ostream* out) {
    *out << browser.name;
}

const Browser browsers[] = {
    {"Chromium",
     "/usr/bin/chromium",
     "chromium",
     [](const fs::path& profile, const Browser::Pages& pages) {
         // As root in a container: no sandbox; no GPU under Xvfb. The test switch drops the bar that
         // warns of the missing sandbox.
         std::vector<std::string> arguments{"--force-renderer-accessibility",
                                            "--no-sandbox",
                                            "--test-type",
                                            "--disable-gpu",
                                            "--no-first-run",
                                            "--no-default-browser-check",
                                            "--password-store=basic",
                                            "--user-data-dir=" + profile.string()};
         arguments.insert(arguments.end(), pages.begin(), pages.end());
         return arguments;
     },
     {"ACCESSIBILITY_ENABLED=1"},
     {}},
    {"FirefoxESR",
     "/usr/bin/firefox-esr",
     "firefox-esr",
     [](const fs::path& profile, const Browser::Pages& pages) {
         std::vector<std::string> arguments{"-profile", profile.string(), "-no-remote"};
         arguments.insert(arguments.end(), pages.begin(), pages.end());
         return arguments;
     },
     {"GNOME_ACCESSIBILITY=1"},
     // No first-run tabs beside the page.
     {{"user.js", "user_pref(\"datareporting.policy.firstRunURL\", \"\");\n"
                  "user_pref(\"datareporting.policy.dataSubmissionPolicyBypassNotification\", true);\n"
                  "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                  "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                  "user_pref(\"browser.aboutwelcome.enabled\", false);\n"}}},
};

// Where the browser shows the page at `address`, once its tree holds it: a document of that address
// that is showing, laid out and has content. Bounded like any walk of a foreign tree.
std::optional<Rect> shownPage(Platform::LinuxAccessibility& accessibility, pid_t browser,
                              const std::string& address) {
    auto application = accessibility.applicationElement(browser);
    if (!application) return std::nullopt;
    std::vector<Platform::AccessibleElement> pending{*application};
    for (int visits = 0; !pending.empty() && visits < 2000; ++visits) {
        auto element = pending.back();
        pending.pop_back();
        if (accessibility.role(element) == Platform::AccessibleRole::documentWeb) {
            auto attributes = accessibility.documentAttributes(element);
            auto frame = accessibility.frame(element);
            auto content = accessibility.children(element);
            const bool ofAddress =
                attributes && std::any_of(attributes->begin(), attributes->end(),
                                          [&](const auto& attribute) { return attribute.second == address; });
            if (ofAddress && accessibility.isShowing(element) == true && frame && frame->width > 0 &&
                frame->height > 0 && content && !content->empty())
                return frame;
            continue;
        }
        if (auto children = accessibility.children(element))
            pending.insert(pending.end(), children->rbegin(), children->rend());
    }
    return std::nullopt;
}

class SelectionReaderBrowserTest : public ::testing::TestWithParam<Browser> {};

TEST_P(SelectionReaderBrowserTest, ReadsTheSelectedWordAndThePageAddressAndTitle) {
    const Browser& browser = GetParam();
    if (::access(browser.program, X_OK) != 0)
        GTEST_SKIP() << browser.program << " is not installed (Debian package " << browser.package << ")";

    TemporaryFolder folder;
    const fs::path page = folder.path() / "page.html";
    std::ofstream(page) << pageText;
    const std::string address = "file://" + page.string();
    const fs::path otherPage = folder.path() / "other.html";
    std::ofstream(otherPage) << otherPageText;
    const std::string otherAddress = "file://" + otherPage.string();
    const fs::path profile = folder.path() / "profile";
    fs::create_directories(profile);
    for (const auto& [name, text] : browser.profileFiles)
        std::ofstream(profile / name) << text;

    std::string whyNot;
    auto session = PrivateDesktopSession::start(folder.path() / "session", whyNot, "1024x768x24");
    if (!session) GTEST_SKIP() << whyNot;
    // The front application service asks the session bus for the file manager.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", session->busAddress().c_str(), 1);
    ReaderDesktopParts parts(session->display(), screen);
    ASSERT_TRUE(parts.connection->connected());
    // Made before the browser starts, as Velmo is: it switches accessibility on for the session and
    // listens for selection changes.
    Platform::LinuxAccessibility accessibility({session->busAddress()});
    ASSERT_TRUE(accessibility.available());
    auto reader = parts.makeReader(accessibility);

    auto pid = session->spawn(
        [&] {
            std::vector<std::string> command{browser.program};
            auto arguments = browser.arguments(profile, {otherAddress, address});
            command.insert(command.end(), arguments.begin(), arguments.end());
            return command;
        }(),
        browser.environment);
    ASSERT_TRUE(pid);
    ASSERT_TRUE(DesktopWindows::eventually(
        [&] { return shownPage(accessibility, *pid, otherAddress).has_value(); }, browserPatience))
        << browser.name << " published no page";
    ASSERT_TRUE(session->run({"xdotool", "key", "ctrl+Tab"}));
    std::optional<Rect> view;
    ASSERT_TRUE(DesktopWindows::eventually(
        [&] {
            view = shownPage(accessibility, *pid, address);
            return view.has_value();
        },
        browserPatience))
        << browser.name << " did not show the second tab";

    const Point middle{view->midX(), view->midY()};
    const auto countAtDown = parts.pasteboard.changeCount();
    const auto primaryAtDown = parts.primary.changeCount();
    ASSERT_TRUE(session->run({"xdotool", "mousemove", std::to_string(static_cast<int>(middle.x)),
                              std::to_string(static_cast<int>(middle.y)), "click", "--repeat", "2", "--delay",
                              "80", "1"}));
    std::optional<Selection> selection;
    EXPECT_TRUE(DesktopWindows::eventually([&] {
        SelectionRead read;
        reader->read(middle, countAtDown, primaryAtDown, parts.front.frontApplication(),
                     [&](SelectionRead done) { read = std::move(done); });
        selection = read.selection;
        return selection && selection->context.text == pageWord;
    })) << (selection ? selection->context.text : std::string("(nothing read)"));
    EXPECT_TRUE(parts.poster.posted().empty()) << "the reader pressed keys";

    // Firefox names a page only once asked for its name, and answers slowly while it starts
    // publishing what it was asked for: the page is asked for again until it answers.
    SelectionReader::PageResult shown;
    EXPECT_TRUE(DesktopWindows::eventually([&] {
        shown = reader->frontBrowserPage(std::nullopt);
        return shown.url == address && shown.title == pageTitle;
    })) << "address "
        << shown.url.value_or("(none)") << ", title " << shown.title.value_or("(none)");
}

INSTANTIATE_TEST_SUITE_P(Browsers, SelectionReaderBrowserTest, ::testing::ValuesIn(browsers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmo
