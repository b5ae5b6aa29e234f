/*
 * Runs the model behind the default-application settings row against the desktop's real MIME
 * tools, confined to a temporary XDG home. The fixture's model works through two hand-run queues,
 * so a test calls makeDefault, drains work, then main, and only then reads the outcome. A wrapper
 * between model and tools counts calls and can refuse one type, while the fixture's direct handle
 * on the tool sets up openers without being counted. Tests skip themselves when the programs they
 * need are not in /usr/bin.
 */
#include "Base/Files.h"
#include "Base/Queue.h"
#include "Locale/L10n.h"
#include "Support/TemporaryFolder.h"
#include "Velmo/Shell/XdgDefaultApplications.h"
#include "VelmoLogic/Settings/DefaultAppModel.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

namespace fs = std::filesystem;

// Tests pick types by index, so the order matters: refusing types[1] leaves a type before and a
// type after the failure to check.
const std::vector<std::string> types = {"application/x-velmo-zip", "application/x-velmo-package",
                                        "application/x-velmo-snippet"};

// The real tool over temporary XDG folders, counting the registrations and failing the chosen one.
struct CountingApplications : DefaultApplications {
    explicit CountingApplications(std::shared_ptr<DefaultApplications> real) : real(std::move(real)) {}
    std::optional<std::string> defaultFor(const std::string& type) override { return real->defaultFor(type); }
    std::optional<std::string> setDefault(const std::string& entry, const std::string& type) override {
        // Counted before the refusal, so a refused type still adds to the total. The returned
        // string is the error text, and nullopt means success.
        ++registrations;
        if (type == failing) return std::string("refused");
        return real->setDefault(entry, type);
    }
    std::string displayName(const std::string& entry) override { return real->displayName(entry); }
    std::optional<std::string> installEntry(const std::string& entry) override {
        ++installs;
        return real->installEntry(entry);
    }
    std::shared_ptr<DefaultApplications> real;
    int installs = 0;
    std::string failing;
    int registrations = 0;
};

class DefaultAppModelTest : public ::testing::Test {
protected:
    DefaultAppModelTest() {
        fs::create_directories(folder.path() / "config");
        // The second name differs from its entry id, so a test can tell a looked-up display name
        // from the bare id.
        for (const auto& [entry, name] : {std::pair{"velmo", "Velmo"}, std::pair{"other", "Other Editor"}}) {
            const auto file = folder.path() / "data" / "applications" / (std::string(entry) + ".desktop");
            fs::create_directories(file.parent_path());
            // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
            // cannot be used in a constructor.
            EXPECT_TRUE(Files::writeAtomically(file, std::string("[Desktop Entry]\nType=Application\nName=") +
                                                         name + "\nExec=/bin/true\n"));
        }
        // PATH keeps the real tools reachable while the other variables lead into the temporary
        // folder. XDG_DATA_DIRS names a folder that is not created here, so entries installed on
        // the machine stay out of the results.
        variables = {
            {"PATH", "/usr/bin:/bin"},
            {"HOME", folder.path().string()},
            {"XDG_CONFIG_HOME", (folder.path() / "config").string()},
            {"XDG_DATA_HOME", (folder.path() / "data").string()},
            {"XDG_DATA_DIRS", (folder.path() / "none").string()},
        };
        use(std::make_shared<XdgDefaultApplications>(std::nullopt, variables, files));
    }
    // Replaces tool, wrapper and model together, so the counters restart at zero and the model
    // talks to the new tool. A test that wants another tool calls this before acting on the model.
    void use(std::shared_ptr<XdgDefaultApplications> tool) {
        xdg = std::move(tool);
        applications = std::make_shared<CountingApplications>(xdg);
        model = DefaultAppModel::create({applications, &main, &work, "velmo.desktop", types});
    }
    static bool haveTools() {
        for (const char* tool : {"xdg-mime", "update-mime-database", "update-desktop-database"})
            if (!fs::exists(fs::path("/usr/bin") / tool)) return false;
        return true;
    }
    // Goes past the counting wrapper, so preparing an opener leaves registrations untouched.
    void setOpener(const std::string& entry, const std::string& type) {
        ASSERT_EQ(xdg->setDefault(entry, type), std::nullopt);
    }

    // Members are destroyed in reverse order: the model goes before the queues it points to, the
    // queues before their clock, and the folder last.
    TemporaryFolder folder{"velmo-default-app-"};
    std::map<std::string, std::string> variables;
    XdgDefaultApplications::EntryFiles files{
        "[Desktop Entry]\nType=Application\nName=Velmo\nExec=velmo "
        "%U\nMimeType=application/x-velmo-zip;application/x-velmo-package;application/x-velmo-snippet;\n"
        "Actions=Settings;\n\n[Desktop Action Settings]\nName=Settings\nExec=velmo --settings\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-velmo-snippet\"><comment>Snippet</comment>"
        "<glob pattern=\"*.zoravevodu\"/></mime-type>\n</mime-info>\n",
        "/opt/Velmo Build/velmo"};
    Time::FakeClock clock{Time::SystemTime(std::chrono::hours(1))};
    ManualQueue main{clock};
    ManualQueue work{clock};
    std::shared_ptr<XdgDefaultApplications> xdg;
    std::shared_ptr<CountingApplications> applications;
    std::shared_ptr<DefaultAppModel> model;
};

TEST_F(DefaultAppModelTest, TheRowNamesTheCurrentOpener) {
    if (!fs::exists("/usr/bin/xdg-mime")) GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    model->refresh();
    EXPECT_FALSE(*model->isVelmo);
    EXPECT_EQ(*model->currentAppName, std::nullopt) << "no opener for any type";

    // types[0] still has no opener, types[1] has Velmo and types[2] the other editor. One foreign
    // opener is enough to make isVelmo false, and its name is shown even though Velmo comes
    // earlier in the list.
    setOpener("velmo.desktop", types[1]);
    setOpener("other.desktop", types[2]);
    model->refresh();
    EXPECT_FALSE(*model->isVelmo);
    EXPECT_EQ(*model->currentAppName, std::optional<std::string>("Other Editor"));

    setOpener("velmo.desktop", types[0]);
    setOpener("velmo.desktop", types[2]);
    model->refresh();
    EXPECT_TRUE(*model->isVelmo);
    EXPECT_EQ(*model->currentAppName, std::optional<std::string>("Velmo"));
}

TEST_F(DefaultAppModelTest, MakingDefaultRegistersEveryTypeOnceAndTellsTheLastFailure) {
    if (!haveTools()) GTEST_SKIP() << "xdg-utils, shared-mime-info or desktop-file-utils is not installed";
    setOpener("other.desktop", types[0]);
    setOpener("other.desktop", types[1]);
    applications->failing = types[1];
    // A double click starts one run.
    model->makeDefault();
    model->makeDefault();
    // Set by the call itself, before either queue runs, which is how the second click can be
    // ignored.
    EXPECT_TRUE(*model->busy);
    EXPECT_EQ(*model->error, std::nullopt);
    work.runAll();
    main.runAll();
    // One run makes three registrations, the refused one included, and one install. A second run
    // would have made it six and two.
    EXPECT_EQ(applications->registrations, 3);
    EXPECT_EQ(applications->installs, 1);
    EXPECT_FALSE(*model->busy);
    EXPECT_EQ(*model->error,
              std::optional<std::string>(L10n::f("settings.general.defaultApp.failed", {"refused"})));
    EXPECT_FALSE(*model->isVelmo) << "the failed type still opens with the other application";
    EXPECT_EQ(*model->currentAppName, std::optional<std::string>("Other Editor"));
    EXPECT_EQ(xdg->defaultFor(types[0]), std::optional<std::string>("velmo.desktop"));
    EXPECT_EQ(xdg->defaultFor(types[2]), std::optional<std::string>("velmo.desktop"));

    // A run without failures clears the error.
    applications->failing.clear();
    model->makeDefault();
    // Checked before the queues run: starting a new run already drops the old message.
    EXPECT_EQ(*model->error, std::nullopt);
    work.runAll();
    main.runAll();
    EXPECT_TRUE(*model->isVelmo);
}

// The entry a default names is installed first, as the desktop-files script installs it, so the
// desktop can open what it is told to open with it.
TEST_F(DefaultAppModelTest, MakingDefaultInstallsTheEntryItNames) {
    if (!haveTools()) GTEST_SKIP() << "xdg-utils, shared-mime-info or desktop-file-utils is not installed";
    const auto entry = folder.path() / "data" / "applications" / "velmo.desktop";
    // The fixture's constructor wrote this entry, so it must go before the test can show that the
    // run creates it.
    fs::remove(entry);
    model->makeDefault();
    work.runAll();
    main.runAll();
    EXPECT_EQ(*model->error, std::nullopt);
    EXPECT_TRUE(*model->isVelmo);
    const auto text = Files::readAll(entry);
    ASSERT_TRUE(text.has_value());
    // The newlines on both sides pin the whole line. The path has a space and is quoted, while %U
    // stays outside the quotes as a field code.
    EXPECT_NE(text->find("\nExec=\"/opt/Velmo Build/velmo\" %U\n"), std::string::npos) << *text;
    // The Settings action starts the same program.
    EXPECT_NE(text->find("\nExec=\"/opt/Velmo Build/velmo\" --settings\n"), std::string::npos) << *text;
    EXPECT_TRUE(fs::exists(folder.path() / "data" / "mime" / "packages" / "velmo.xml"));
    EXPECT_TRUE(fs::exists(folder.path() / "data" / "mime" / "mime.cache"));
}

// Nothing to install from: the row says why and nothing names an entry that is not there.
TEST_F(DefaultAppModelTest, WithoutAnEntryToInstallNothingIsRegisteredAndTheRowSaysWhy) {
    use(std::make_shared<XdgDefaultApplications>(std::nullopt, variables));
    model->makeDefault();
    work.runAll();
    main.runAll();
    // A failed install ends the run before the first type is registered.
    EXPECT_EQ(applications->registrations, 0);
    EXPECT_EQ(*model->error,
              std::optional<std::string>(
                  L10n::f("settings.general.defaultApp.failed",
                          {L10n::f("settings.general.defaultApp.noEntry", {std::string("velmo.desktop")})})));
    EXPECT_FALSE(fs::exists(folder.path() / "config" / "mimeapps.list"));
}

TEST(XdgDefaultApplicationsTest, TheProgramIsOneArgumentOfTheExecLine) {
    // A plain path stays bare and a space brings quotes. In the third case the dollar sign, quote,
    // backtick and backslash each gain a backslash inside the quotes.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/velmo", "/usr/bin/velmo"},
        {"/opt/my build/velmo", "\"/opt/my build/velmo\""},
        {"/opt/$x\"q`\\/velmo", "\"/opt/\\$x\\\"q\\`\\\\/velmo\""},
    };
    for (const auto& [program, argument] : cases)
        EXPECT_EQ(XdgDefaultApplications::execArgument(program), argument) << program;
}

} // namespace

} // namespace velmo
