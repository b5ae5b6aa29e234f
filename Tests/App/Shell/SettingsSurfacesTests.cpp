/*
 * Checks the desktop side of the settings: the autostart entry that stands for the login item, and
 * the surfaces that join the settings model and window to their callers. The autostart tests work
 * on real files in a temporary folder and read status back from what is on disk. The surface tests
 * share a fixture that builds one model, then drive it through its port and look at the model
 * behind it. Their background work runs inline, so results can be checked right after a call.
 */
#include "Base/Defaults.h"
#include "Base/Files.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/AppServicesTesting.h"
#include "Support/OffscreenApplication.h"
#include "Support/SettingsLookTesting.h"
#include "Support/TemporaryFolder.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Settings/SettingsWindow.h"
#include "Velmo/Shell/QtSettingsSurfaces.h"
#include "Velmo/Shell/XdgAutostartItem.h"

#include <QCloseEvent>
#include <QScreen>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Replaces any existing text. The stream is a temporary that closes at the end of its statement,
// so the text is on disk before the caller reads the file.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(XdgAutostartItemTest, TheEntryCountsWhilePresentAndNotHidden) {
    struct Case {
        const char* name;
        const char* text; // nothing: no entry
        LoginItemService::Status expected;
    };
    using Status = LoginItemService::Status;
    // Presence alone gives enabled; a true Hidden key takes it back, with or without spaces around
    // the equals sign. The key counts only in the main group: the last case has Hidden=true under
    // an action group and stays enabled.
    const Case cases[] = {
        {"no entry", nullptr, Status::notRegistered},
        {"plain entry", "[Desktop Entry]\nType=Application\nExec=velmo\n", Status::enabled},
        {"hidden", "[Desktop Entry]\nExec=velmo\nHidden=true\n", Status::notRegistered},
        {"hidden with spaces", "[Desktop Entry]\nHidden = true\n", Status::notRegistered},
        {"shown", "[Desktop Entry]\nHidden=false\n", Status::enabled},
        {"hidden in an action group only", "[Desktop Entry]\nExec=velmo\n[Desktop Action x]\nHidden=true\n",
         Status::enabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        XdgAutostartItem item(folder.path() / "autostart", "/usr/bin/velmo");
        if (c.text) writeFile(item.entry(), c.text);
        EXPECT_EQ(item.status(), c.expected);
    }
}

TEST(XdgAutostartItemTest, RegisteringWritesAnEntryThatStartsThisProgramAndUnregisteringRemovesIt) {
    TemporaryFolder folder;
    XdgAutostartItem item(folder.path() / "config/autostart", "/opt/velmo/bin/velmo");
    EXPECT_EQ(item.unregisterItem(), std::nullopt); // nothing there is no failure
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemService::Status::enabled);
    auto text = Files::readAll(item.entry());
    ASSERT_TRUE(text);
    // The program path is quoted even though this one has no spaces.
    EXPECT_NE(text->find("Exec=\"/opt/velmo/bin/velmo\"\n"), std::string::npos);

    // A desktop that switched it off marks it hidden; registering again switches it on.
    writeFile(item.entry(), *text + "Hidden=true\n");
    EXPECT_EQ(item.status(), LoginItemService::Status::notRegistered);
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemService::Status::enabled);

    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(fs::exists(item.entry()));
    EXPECT_EQ(item.status(), LoginItemService::Status::notRegistered);
}

// Two layers of escaping meet in Exec. Inside the quotes a backslash goes before each quote,
// backtick, dollar sign and backslash; the desktop file's string rules then double every
// backslash. So a quote in the path ends up behind two backslashes, and a single backslash becomes
// four. A percent sign is doubled because a single one starts a field code.
TEST(XdgAutostartItemTest, AProgramPathOfAnyCharactersStaysOneArgument) {
    struct Case {
        const char* program;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/my apps/velmo", R"(Exec="/opt/my apps/velmo")"},
        {R"(/opt/"q"/$HOME/`x`/velmo)", R"(Exec="/opt/\\"q\\"/\\$HOME/\\`x\\`/velmo")"},
        {"/opt/50%/velmo", R"(Exec="/opt/50%%/velmo")"},
        {R"(/opt/back\slash/velmo)", R"(Exec="/opt/back\\\\slash/velmo")"},
    };
    // The validator is optional: without it the loop still compares the text and skips only the
    // external check.
    const bool validator = std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const auto text = XdgAutostartItem::entryText(c.program);
        EXPECT_NE(text.find(std::string(c.exec) + "\n"), std::string::npos) << text;
        if (!validator) continue;
        TemporaryFolder folder;
        writeFile(folder.path() / "velmo.desktop", text);
        const std::string command =
            "desktop-file-validate '" + (folder.path() / "velmo.desktop").string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << text;
    }
}

class SettingsSurfacesTest : public ::testing::Test {
protected:
    // The language is set to English before anything is built, so the texts do not depend on the
    // machine's locale. The parts are filled in first because they are moved into the surfaces,
    // which also need the services to exist.
    SettingsSurfacesTest() {
        offscreenApplication();
        Localizer::shared().setChoice(AppLanguage::en);
        QtSettingsSurfaces::Parts parts;
        parts.language =
            std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
        // Runs the work on the calling thread before returning, so no test has to wait for another
        // thread.
        parts.services.background = [](std::function<void()> work) { work(); };
        const auto look = testing::desktopLook();
        parts.measurer = look.measurer;
        services = std::make_unique<testing::TestAppServices>(main, Time::systemClock(), desktop, screens,
                                                              *look.icons);
        surfaces = std::make_unique<QtSettingsSurfaces>(services->services, std::move(parts));
        port = surfaces->makeModel(VelmoSettings());
        // The cast is unchecked: it relies on makeModel returning a SettingsModelBridge. Holding
        // the model itself lets the tests compare what the port was told with what the model
        // holds.
        model = static_cast<SettingsModelBridge&>(*port).model();
    }

    // Members are destroyed in reverse order, so the model, port, surfaces and services go before
    // the defaults, queue and simulated desktop they were built with. Keep that order when adding
    // members.
    MemoryDefaults defaults;
    ManualQueue main;
    Platform::SimDesktopPreferences desktop;
    Platform::SimScreens screens;
    std::unique_ptr<testing::TestAppServices> services;
    std::unique_ptr<QtSettingsSurfaces> surfaces;
    std::unique_ptr<SettingsModelPort> port;
    std::shared_ptr<SettingsModel> model;
};

TEST_F(SettingsSurfacesTest, EveryPageIsOpenedByItsName) {
    // Goes both ways for each page: the name must select the page in the model, and the port must
    // give the same name back.
    for (SettingsPage page : allSettingsPages) {
        const auto name = SettingsModelBridge::pageName(page);
        SCOPED_TRACE(name);
        port->setPage(name);
        EXPECT_EQ(model->page.get(), page);
        EXPECT_EQ(port->page(), name);
    }
    EXPECT_EQ(SettingsModelBridge::pageName(SettingsPage::extensions), SettingsPages::extensions);
    EXPECT_EQ(SettingsModelBridge::pageName(SettingsPage::store), SettingsPages::store);
    // An unknown name is no error; it lands on the sync page.
    port->setPage("no such page");
    EXPECT_EQ(model->page.get(), SettingsPage::sync);
}

TEST_F(SettingsSurfacesTest, TheControllerStateReachesTheModelAndOnlyChangedRecordsCallTheHandler) {
    std::vector<VelmoSettings> saved;
    port->setOnChange([&](const VelmoSettings& settings) { saved.push_back(settings); });
    VelmoSettings next;
    // Flipping one field makes the record differ from the one the model started with. The first
    // setSettings therefore calls the handler, and the second, with an equal record, does not: one
    // save in all.
    next.showLabels = !next.showLabels;
    port->setSettings(next);
    port->setSettings(next);
    EXPECT_EQ(saved.size(), 1U);
    EXPECT_EQ(model->settings->showLabels, next.showLabels);

    // The IDs end up in a set, so the repeated "b" collapses and the order given is lost.
    port->setEditableIDs({"b", "a", "b"});
    EXPECT_EQ(model->listing.editableIDs.get(), (std::set<std::string>{"a", "b"}));
    port->setSyncBusy(true);
    EXPECT_TRUE(port->syncBusy());
    port->setEditError(std::string("Refused"));
    EXPECT_EQ(model->editError.get(), std::optional<std::string>("Refused"));
    // The store and the maker come with the model.
    ASSERT_TRUE(model->store());
    ASSERT_TRUE(model->maker());
    // Compares addresses: the port must expose the model's own maker, not a second one.
    EXPECT_EQ(&port->maker(), model->maker().get());
}

TEST_F(SettingsSurfacesTest, AssistantHandlersThatAnswerAtOnceAnswerThroughTheCompletions) {
    SettingsHandlers handlers;
    // These handlers return their answer directly, while the model's versions take a completion.
    // setHandlers has to bridge the two, calling the completion with the returned value before the
    // model's call ends, since the checks follow at once.
    handlers.chatgptLoad = [] { return std::make_pair(true, ChatGPTLoginState::expired()); };
    handlers.chatgptLogin = [] { return std::string("Not available"); };
    int logouts = 0;
    handlers.chatgptLogout = [&] { ++logouts; };
    port->setHandlers(std::move(handlers));

    std::optional<std::pair<bool, ChatGPTLoginState>> loaded;
    model->handlers.chatgptLoad(
        [&](bool on, ChatGPTLoginState state) { loaded = std::make_pair(on, state); });
    EXPECT_EQ(loaded, std::make_optional(std::make_pair(true, ChatGPTLoginState::expired())));
    std::optional<ChatGPTLoginOutcome> outcome;
    model->handlers.chatgptLogin([&](ChatGPTLoginOutcome answer) { outcome = answer; });
    // A returned text is taken as the reason for a failure: "Not available" arrives as the failed
    // kind carrying that message.
    EXPECT_EQ(outcome,
              std::make_optional(ChatGPTLoginOutcome{ChatGPTLoginOutcome::Kind::failed, "Not available"}));
    bool done = false;
    model->handlers.chatgptLogout([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(logouts, 1);
    // Handlers left unset keep the model's own.
    EXPECT_FALSE(model->handlers.senseAccept(1));
}

TEST_F(SettingsSurfacesTest, TheWindowComesForwardAtItsCornerAndClosingOnlyHidesIt) {
    int closes = 0;
    auto window = surfaces->makeSettingsWindow(*port, [&] { ++closes; });
    window->setTitle("Velmo Settings");
    window->bringForward();
    // Lets Qt work through the events that showing the window queued before its state is checked.
    QApplication::processEvents();
    auto& settingsWindow = static_cast<SettingsWindowBridge&>(*window).window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(settingsWindow.windowTitle(), "Velmo Settings");

    // The window's own corner, inside whatever frame the window manager gives it.
    window->setTopLeft(Point{40, 60});
    EXPECT_EQ(settingsWindow.geometry().topLeft(), QPoint(40, 60));

    // Sending the event directly bypasses QWidget::close(), which would hide the window by itself.
    // The hiding seen here thus comes from the window's own handling, as the callback only counts.
    // The same window object must then come forward again.
    QCloseEvent close;
    QApplication::sendEvent(&settingsWindow, &close);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window->isVisible());
    window->bringForward();
    EXPECT_TRUE(window->isVisible());
}

} // namespace
} // namespace velmo
