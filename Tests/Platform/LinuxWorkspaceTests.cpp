// The logic of the Linux URL opening, reveal and application lookup: which desktop entry stands
// for an application or for the desktop's accessibility settings, what the file manager is handed,
// and an opening or launch the desktop refuses. Nothing here opens a window.

#include "Platform/Linux/LinuxApplicationFinder.h"
#include "Platform/Linux/LinuxFileRevealer.h"
#include "Platform/Linux/LinuxURLOpener.h"
#include "Support/TemporaryFolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace velmo {
namespace {

using Paths = std::vector<std::filesystem::path>;
using Texts = std::vector<std::string>;

TEST(LinuxWorkspaceTests, ApplicationFoldersFollowTheXDGVariables) {
    struct Case {
        std::map<std::string, std::string> variables;
        Paths expected;
    } cases[] = {
        {{{"HOME", "/home/u"}},
         {"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
        {{{"HOME", "/home/u"},
          {"XDG_DATA_HOME", "/data"},
          {"XDG_DATA_DIRS", "/opt/share:relative:/usr/share"}},
         {"/data/applications", "/opt/share/applications", "/usr/share/applications"}},
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "relative"}, {"XDG_DATA_DIRS", ""}},
         {"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::LinuxApplicationFinder::applicationFolders(c.variables), c.expected);
}

class LinuxApplicationFinderTests : public ::testing::Test {
protected:
    void write(const std::filesystem::path& folder, const std::string& name, const std::string& text) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name) << text;
    }
    static std::string entry(const std::string& name, const std::string& more = "") {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true %u\n" + more;
    }

    TemporaryFolder root;
    std::filesystem::path user = root.path() / "user";
    std::filesystem::path system = root.path() / "system";
    Platform::LinuxApplicationFinder finder{Paths{user, system}};
};

TEST_F(LinuxApplicationFinderTests, TheFirstFolderWithTheEntryDecides) {
    write(system, "com.example.Browser.desktop", entry("System Browser"));
    write(system, "com.example.Viewer.desktop", entry("System Viewer"));
    write(user, "com.example.Viewer.desktop", entry("My Viewer"));
    write(system, "com.example.Gone.desktop", entry("Gone"));
    write(user, "com.example.Gone.desktop", entry("Gone", "Hidden=true\n"));
    write(system, "com.example.Link.desktop",
          "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com\n");
    write(system, "com.example.Missing.desktop", entry("Missing", "TryExec=/nonexistent/program\n"));
    write(system, "com.example.Broken.desktop", "not a desktop entry");

    struct Case {
        std::string identifier;
        std::optional<Platform::Application> expected;
    } cases[] = {
        {"com.example.Browser", Platform::Application{"com.example.Browser", "System Browser",
                                                      (system / "com.example.Browser.desktop").string()}},
        {"com.example.Viewer", Platform::Application{"com.example.Viewer", "My Viewer",
                                                     (user / "com.example.Viewer.desktop").string()}},
        {"com.example.Gone", std::nullopt},    // hidden by the user: uninstalled for them
        {"com.example.Link", std::nullopt},    // no application
        {"com.example.Missing", std::nullopt}, // its program is not there
        {"com.example.Broken", std::nullopt},
        {"com.example.Absent", std::nullopt},
        {"", std::nullopt},
        {"../system/com.example.Browser", std::nullopt}, // identifiers never become paths elsewhere
        {"..", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(finder.application(c.identifier), c.expected) << c.identifier;
}

// The first settings panel for accessibility the current desktop shows, by folder and then by file
// name; an entry shadows the same file name in the later folder whatever it says.
TEST_F(LinuxApplicationFinderTests, TheAccessibilitySettingsAreTheFirstShownSettingsPanelForAccessibility) {
    // GIO reads the current desktop at its first question and keeps it for the process; each test
    // runs in a process of its own, and the entry shown only in this desktop tells it arrived.
    ::setenv("XDG_CURRENT_DESKTOP", "VelmoTest", 1);
    const std::string panel = "Categories=Settings;Accessibility;\n";
    const std::string tool = "Categories=Utility;Accessibility;\n";
    struct Entry {
        bool inUser;
        std::string name;
        std::string more;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        // Its folder (the user's or the system's) and name.
        std::optional<Entry> found;
    };
    const Case cases[] = {
        {"a settings panel for accessibility", {{true, "a11y", panel}}, Entry{true, "a11y", ""}},
        {"a tool for accessibility", {{true, "reader", tool}}, std::nullopt},
        {"settings of another kind",
         {{true, "display", "Categories=Settings;HardwareSettings;\n"}},
         std::nullopt},
        {"shown only in another desktop", {{true, "a11y", panel + "OnlyShowIn=KDE;\n"}}, std::nullopt},
        {"shown only in this desktop",
         {{true, "a11y", panel + "OnlyShowIn=KDE;VelmoTest;\n"}},
         Entry{true, "a11y", ""}},
        {"not shown in this desktop", {{true, "a11y", panel + "NotShowIn=VelmoTest;\n"}}, std::nullopt},
        {"hidden", {{true, "a11y", panel + "Hidden=true\n"}}, std::nullopt},
        {"kept out of the menus", {{true, "a11y", panel + "NoDisplay=true\n"}}, Entry{true, "a11y", ""}},
        {"its program missing", {{true, "a11y", panel + "TryExec=/nonexistent/program\n"}}, std::nullopt},
        {"two panels", {{true, "b-panel", panel}, {true, "a-panel", panel}}, Entry{true, "a-panel", ""}},
        {"the earlier folder before the name",
         {{true, "z-panel", panel}, {false, "a-panel", panel}},
         Entry{true, "z-panel", ""}},
        {"a hidden entry shadows the later panel",
         {{true, "a11y", panel + "Hidden=true\n"}, {false, "a11y", panel}, {false, "other", panel}},
         Entry{false, "other", ""}},
        {"a tool shadows the later panel", {{true, "a11y", tool}, {false, "a11y", panel}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(user);
        std::filesystem::remove_all(system);
        for (const auto& e : c.entries)
            write(e.inUser ? user : system, e.name + ".desktop", entry("Panel " + e.name, e.more));
        std::optional<Platform::Application> expected;
        if (c.found)
            expected = Platform::Application{
                c.found->name, "Panel " + c.found->name,
                ((c.found->inUser ? user : system) / (c.found->name + ".desktop")).string()};
        EXPECT_EQ(finder.accessibilitySettings(), expected);
    }
}

TEST(LinuxWorkspaceTests, RevealHandsOverFileURIsAndFallsBackToTheirFolders) {
    auto current = std::filesystem::current_path().string();
    Texts paths{"/tmp/a b/ü#%.txt", "/tmp/a b/other.txt", "notes.txt", "/tmp/folder/"};
    EXPECT_EQ(Platform::LinuxFileRevealer::fileURIs(paths),
              (Texts{"file:///tmp/a%20b/%C3%BC%23%25.txt", "file:///tmp/a%20b/other.txt",
                     "file://" + current + "/notes.txt", "file:///tmp/folder/"}));
    EXPECT_EQ(Platform::LinuxFileRevealer::folderURIs(paths),
              (Texts{"file:///tmp/a%20b", "file://" + current, "file:///tmp"}));
}

// A scheme nothing handles is refused with the desktop's reason, directly or through an
// application that cannot be started.
TEST(LinuxWorkspaceTests, AnOpeningNoHandlerTakesFailsWithTheReason) {
    Platform::LinuxURLOpener opener;
    const std::string url = "velmo-nothing-handles-this:word";
    const auto direct = opener.open(url, true);
    ASSERT_FALSE(direct.has_value());
    EXPECT_FALSE(direct.error().reason.empty());
    const Platform::Application missing{"org.example.Missing", "Missing", "/nonexistent/missing.desktop"};
    const auto through = opener.open(url, missing, true);
    ASSERT_FALSE(through.has_value());
    EXPECT_EQ(through.error(), direct.error());
}

// A launch of an entry that is missing, whose program is missing, or that is no application is
// refused with a reason.
TEST(LinuxWorkspaceTests, ALaunchTheDesktopCannotMakeFailsWithAReason) {
    TemporaryFolder folder;
    const auto missingProgram = folder.path() / "missing.desktop";
    std::ofstream(missingProgram) << "[Desktop Entry]\nType=Application\nName=Missing\nExec="
                                  << (folder.path() / "no-such-program").string() << "\n";
    const auto link = folder.path() / "link.desktop";
    std::ofstream(link) << "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com/\n";
    Platform::LinuxURLOpener opener;
    for (const auto& location : {folder.path() / "absent.desktop", missingProgram, link}) {
        SCOPED_TRACE(location.filename().string());
        const auto launched = opener.launch({"org.example.Missing", "Missing", location.string()});
        ASSERT_FALSE(launched.has_value());
        EXPECT_FALSE(launched.error().reason.empty());
    }
}

} // namespace
} // namespace velmo
