/*
 * Checks that rewriting the configuration of an installed folder either succeeds completely or
 * leaves the folder as it was. Each test points TMPDIR at a folder of its own, calls
 * replaceContents, and then looks both at the package and at what is left in that temporary
 * folder.
 */
#include "Locale/L10n.h"
#include "Support/LibraryFixture.h"

#include <cstdlib>

namespace velmo {

namespace {

// Rewrites of installed folders, with the backups made in a temporary folder of the test's own.
class ReplaceTest : public LibraryFixture {
protected:
    // The base class and the members are ready before this body runs, so temporaryFolder already
    // has its path.
    ReplaceTest() {
        // The value is copied into a string because the pointer from getenv may become invalid
        // once setenv changes the variable.
        if (const char* previous = std::getenv("TMPDIR")) previousTemporary_ = previous;
        fs::create_directories(temporaryFolder);
        ::setenv("TMPDIR", temporaryFolder.c_str(), 1);
    }
    // The environment belongs to the whole process, so later tests would inherit the changed
    // TMPDIR. A variable that was not set before is removed again, not set to an empty text.
    ~ReplaceTest() override {
        if (previousTemporary_) {
            ::setenv("TMPDIR", previousTemporary_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    fs::path temporaryFolder = temporary.path() / "tmp";

private:
    std::optional<std::string> previousTemporary_;
};

const std::string javaScript =
    "// #durador\n// identifier: com.example.js\n// name: JS\ndurador.copyText('a');\n";

// The new text is stored as Config.ts, so Config.js and config.yml must both go, or the folder
// would hold several configurations. The icon is no configuration and stays.
TEST_F(ReplaceTest, ConfigurationFilesGiveWayOthersStay) {
    const fs::path folder = root / "JS.zozuvidozi";
    writeFile(folder / "Config.js", javaScript);
    writeFile(folder / "config.yml", "identifier: stale\n");
    writeFile(folder / "icon.png", "png");
    const std::string changed =
        "// #durador\n// identifier: com.example.js\n// name: JS 2\ndurador.copyText('b');\n";
    auto replaced = library.replaceContents(folder, changed, false);
    ASSERT_TRUE(replaced) << replaced.error().description();
    EXPECT_EQ(names(folder), (std::vector<std::string>{"Config.ts", "icon.png"}));
    EXPECT_EQ(Files::readAll(folder / "Config.ts").value_or(""), changed);
    EXPECT_TRUE(names(temporaryFolder).empty()) << "the backup is removed";
}

// The first case fails because the new text carries another identifier than the installed package.
// The second text is acceptable, and the switch forces the failure.
TEST_F(ReplaceTest, FailuresPutTheFolderBackAsItWas) {
    struct Case {
        std::string name;
        std::string snippet;
        bool failForTesting;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"changed identifier", "#durador\nidentifier: com.example.other\nname: X\nurl: https://x.org/***\n",
         false, L10n::t("make.problem.identifierChanged")},
        {"test switch", "#durador\nidentifier: com.example.tool\nname: X\nurl: https://x.org/***\n", true,
         "test"},
    };
    for (const auto& c : cases) {
        const fs::path folder = writePackage("Tool.zozuvidozi", "com.example.tool");
        writeFile(folder / "icon.png", "png");
        const auto before = picture(folder);
        auto replaced = library.replaceContents(folder, c.snippet, c.failForTesting);
        ASSERT_FALSE(replaced) << c.name;
        EXPECT_EQ(replaced.error().description(), c.message) << c.name;
        EXPECT_EQ(picture(folder), before) << c.name;
        // The backup must not be left behind after a failure either.
        EXPECT_TRUE(names(temporaryFolder).empty()) << c.name;
    }
}

// One call has text that is no snippet, the other has valid text for a folder that does not exist.
// Both must fail without changing the package.
TEST_F(ReplaceTest, NothingIsTouchedBeforeTheBackup) {
    const fs::path folder = writePackage("Tool.zozuvidozi", "com.example.tool");
    const auto before = picture(folder);
    EXPECT_FALSE(library.replaceContents(folder, "no snippet", false));
    EXPECT_FALSE(library.replaceContents(root / "Missing.zozuvidozi", javaScript, false));
    EXPECT_EQ(picture(folder), before);
    EXPECT_TRUE(names(temporaryFolder).empty());
}

} // namespace

} // namespace velmo
