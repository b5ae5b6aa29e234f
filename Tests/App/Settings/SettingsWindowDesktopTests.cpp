#include "Platform/Linux/LinuxAccessibility.h"
#include "Support/PrivateDesktopSession.h"
#include "Support/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <thread>
#include <unistd.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using Role = Platform::AccessibleRole;
namespace fs = std::filesystem;

struct Found {
    std::optional<Role> role;
    std::string name;
    std::vector<std::string> childNames;
    std::vector<std::optional<Role>> childRoles;
};

// The settings window of a program of its own on a private desktop, read through its
// accessibility bus as a screen reader reads it: the tree, then a Tab round through the general
// page as the reader follows the focus, each control once with a name and a role.
TEST(SettingsWindowDesktopTest, AScreenReaderReadsTheSidebarsNamesTheControlsRolesAndATabRound) {
    TemporaryFolder folder;
    std::string whyNot;
    auto session = PrivateDesktopSession::start(folder.path() / "session", whyNot);
    if (!session) GTEST_SKIP() << whyNot;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "velmo-settings-probe";
    auto pid = session->spawn({program.string()},
                              {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb"}, pipeEnds[1]);
    ::close(pipeEnds[1]);
    const std::string line = pid ? PrivateDesktopSession::readLine(pipeEnds[0], 30s) : std::string();
    ::close(pipeEnds[0]);
    ASSERT_EQ(line.rfind("ready", 0), 0U) << "the settings window did not show";

    Platform::LinuxAccessibility accessibility({session->busAddress()});
    accessibility.setTimeout(5s);
    std::optional<Platform::AccessibleElement> application;
    for (int attempt = 0; attempt < 150 && !application; ++attempt) {
        application = accessibility.applicationElement(*pid);
        if (!application) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(application) << "the program never registered with the accessibility bus";

    // Breadth first, bounded: every element's role, name and the names of its children.
    std::vector<Found> elements;
    std::deque<std::pair<Platform::AccessibleElement, int>> queue{{*application, 0}};
    while (!queue.empty() && elements.size() < 2000) {
        auto [element, depth] = queue.front();
        queue.pop_front();
        Found found{accessibility.role(element), accessibility.name(element).value_or(""), {}, {}};
        if (depth < 20) {
            for (const auto& child :
                 accessibility.children(element).value_or(std::vector<Platform::AccessibleElement>{})) {
                found.childNames.push_back(accessibility.name(child).value_or(""));
                found.childRoles.push_back(accessibility.role(child));
                queue.emplace_back(child, depth + 1);
            }
        }
        elements.push_back(std::move(found));
    }

    const Found* sidebar = nullptr;
    std::multimap<std::string, std::optional<Role>> rolesByName;
    for (const auto& element : elements) {
        if (element.role == Role::list && element.name == "Velmo Settings") sidebar = &element;
        rolesByName.emplace(element.name, element.role);
    }
    ASSERT_NE(sidebar, nullptr) << "no list named after the window";
    const std::vector<std::string> rows = {"Velmo",    "General",       "Appearance", "Bar Layout",
                                           "Sense",    "Extensions",    "Installed",  "Store",
                                           "Advanced", "Excluded Apps", "Sync"};
    // The section headers are headings, the pages list items.
    ASSERT_EQ(sidebar->childNames, rows);
    ASSERT_EQ(sidebar->childRoles.size(), rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const bool header = rows[row] == "Velmo" || rows[row] == "Extensions" || rows[row] == "Advanced";
        EXPECT_EQ(sidebar->childRoles[row], header ? Role::heading : Role::listItem) << rows[row];
    }
    // The general page's switches are named by their settings, and the hot key by the keys of the
    // keyboard.
    const auto hasRole = [&](const std::string& name, Role role) {
        const auto [first, last] = rolesByName.equal_range(name);
        return std::any_of(first, last, [&](const auto& entry) { return entry.second == role; });
    };
    EXPECT_TRUE(hasRole("Show the bar", Role::checkBox));
    // Qt names a combo box by its current choice; its setting's title is the label beside it.
    EXPECT_TRUE(hasRole("Google", Role::comboBox));
    EXPECT_TRUE(hasRole("Search engine", Role::label));
    EXPECT_EQ(rolesByName.count("Ctrl+Alt+Super+P"), 1U);

    // Tab from wherever the window starts, each press read as the focus the reader follows, until
    // the round comes back to its first stop.
    const auto focused = [&]() -> std::pair<std::string, std::string> {
        auto element = accessibility.focusedElement(*pid);
        if (!element) return {};
        // The role by the number the bus gives it.
        const auto role = accessibility.role(*element);
        return {role ? std::to_string(static_cast<std::uint32_t>(*role)) : std::string(),
                accessibility.name(*element).value_or("")};
    };
    std::vector<std::pair<std::string, std::string>> round;
    auto last = focused();
    for (int press = 0; press < 40; ++press) {
        ASSERT_TRUE(session->run({"xdotool", "key", "Tab"}));
        auto now = last;
        for (int poll = 0; poll < 100 && now == last; ++poll) {
            std::this_thread::sleep_for(20ms);
            now = focused();
        }
        if (now == last) break; // the focus stays: a round of one
        if (!round.empty() && now == round.front()) break;
        round.push_back(now);
        last = now;
    }
    std::string shown;
    for (const auto& [role, name] : round)
        shown += " [" + role + " \"" + name + "\"]";
    std::cout << "tab round over the accessibility bus:" << shown << "\n";
    ASSERT_GE(round.size(), 8U) << shown;
    std::map<std::pair<std::string, std::string>, int> times;
    for (const auto& stop : round) {
        EXPECT_FALSE(stop.first.empty()) << shown;
        EXPECT_FALSE(stop.second.empty()) << "a stop without a name:" << shown;
        ++times[stop];
    }
    for (const auto& [stop, count] : times)
        EXPECT_EQ(count, 1) << stop.second << " reached " << count << " times:" << shown;
    for (const char* control : {"Show the bar", "Start at login", "Copy when dragging"})
        EXPECT_TRUE(
            std::any_of(round.begin(), round.end(), [&](const auto& stop) { return stop.second == control; }))
            << control << " not reached:" << shown;
}

} // namespace
} // namespace velmo
