// Package folders from outside may hold anything; every case ends in an error or a package, never
// in a crash, a hang, unbounded memory or a read outside the folder.

#include "Extension/ConfigLoader.h"
#include "Locale/Localizer.h"
#include "Support/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {
namespace {

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Reduces a result to one comparable word. Success becomes "package", so a load that should have
// failed shows up as a readable mismatch, and error() is read only when there is an error.
// Arguments are dropped; tests that care about them compare the whole error.
std::string keyOf(const Expected<ExtensionPackage, ExtensionLoadError>& result) {
    return result ? "package" : result.error().key;
}

TEST(ConfigLoaderBadInput, OversizedAndSpecialFilesAreNotRead) {
    TemporaryFolder folder;
    std::filesystem::path big = folder.path() / "Big";
    write(big / "Config.yaml", "");
    // Growing the empty file sets its size without writing the content here. One byte over the
    // limit is the smallest size that must be refused.
    std::filesystem::resize_file(big / "Config.yaml", ConfigLoader::maxConfigFileBytes + 1);
    auto bigResult = ConfigLoader::load(big, {"en"}, false);
    // This has to stop the test, because the next line reads error(), which needs a failed result.
    ASSERT_FALSE(bigResult);
    EXPECT_EQ(bigResult.error(), ExtensionLoadError::invalid("error.config.readFailed", {"File too large"}));

    std::filesystem::path bigSnippet = folder.path() / "BigSnippet";
    // A file named Config without an extension goes through the snippet reader, which reports an
    // unreadable file under another key than Config.yaml does.
    write(bigSnippet / "Config", "");
    std::filesystem::resize_file(bigSnippet / "Config", ConfigLoader::maxConfigFileBytes + 1);
    EXPECT_EQ(keyOf(ConfigLoader::load(bigSnippet, {"en"}, false)), "error.config.fileUnreadable");

    // A pipe has no end until someone writes to it; reading it would block the library's load.
    std::filesystem::path pipe = folder.path() / "Pipe";
    std::filesystem::create_directories(pipe);
    // Mode 0600 lets the owner read and write, so the refusal cannot come from missing permission.
    // The test stops if the pipe cannot be made, since the load below would then meet an empty
    // folder.
    ASSERT_EQ(::mkfifo((pipe / "Config.yaml").c_str(), 0600), 0);
    EXPECT_EQ(keyOf(ConfigLoader::load(pipe, {"en"}, false)), "error.config.readFailed");
    std::filesystem::path pipeSnippet = folder.path() / "PipeSnippet";
    std::filesystem::create_directories(pipeSnippet);
    ASSERT_EQ(::mkfifo((pipeSnippet / "Config.sh").c_str(), 0600), 0);
    EXPECT_EQ(keyOf(ConfigLoader::load(pipeSnippet, {"en"}, false)), "error.config.fileUnreadable");
}

TEST(ConfigLoaderBadInput, LinksLeadingOutOfThePackageAreRefused) {
    TemporaryFolder folder;
    std::filesystem::path outside = folder.path() / "outside";
    write(outside / "lib" / "x.js", "secret");
    write(outside / "x.sh", "#!/bin/sh\n");
    std::filesystem::path package = folder.path() / "Package";
    std::filesystem::create_directories(package);
    // The configured path lib/x.js has no ".." and looks harmless as text. Only following the link
    // shows that it ends in the outside folder, so a purely textual check would let it through.
    std::filesystem::create_directory_symlink(outside / "lib", package / "lib");
    std::filesystem::create_symlink(outside / "x.sh", package / "tool.sh");
    // This makes a chain of two links: loop leads to lib inside the package, and lib leads out.
    // Checking just the first target would accept loop/x.js.
    std::filesystem::create_symlink(package / "lib", package / "loop");

    // The first four cases reach an existing file outside through different keys, so each of those
    // keys must apply the check. The last names a folder that does not exist and must be reported
    // as missing, not as outside.
    struct Case {
        const char* config;
        const char* key;
    } cases[] = {
        {"javascriptfile: lib/x.js\n", "error.config.pathOutsidePackage"},
        {"module: lib/x.js\n", "error.config.pathOutsidePackage"},
        {"shellscriptfile: tool.sh\n", "error.config.pathOutsidePackage"},
        {"applescriptfile: loop/x.js\n", "error.config.pathOutsidePackage"},
        {"javascriptfile: nowhere/x.js\n", "error.config.fileMissing"},
    };
    for (const Case& c : cases) {
        // Opening the file for writing truncates it, so nothing of the previous case's
        // configuration is left in the shared package folder.
        write(package / "Config.yaml", c.config);
        EXPECT_EQ(keyOf(ConfigLoader::load(package, {"en"}, false)), c.key) << c.config;
    }
}

TEST(ConfigLoaderBadInput, ManyActionsAndDeepSubmenus) {
    TemporaryFolder folder;
    std::string json = R"({"name": "Many", "actions": [)";
    // The comma goes before each entry except the first, where i is 0, which keeps the list valid
    // JSON without a trailing comma.
    for (int i = 0; i < 100000; ++i)
        json += std::string(i ? "," : "") + R"({"title": "A", "url": "u"})";
    write(folder.path() / "Many" / "Config.json", json + "]}");
    auto many = ConfigLoader::load(folder.path() / "Many", {"en"}, false);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->actions.size(), 100000u);

    // Submenus nest as deep as the configuration parser allows, and no deeper.
    auto nested = [](int depth) {
        // Builds from the inside out: the innermost action has a url, and each pass wraps the text
        // in one more submenu. A depth of 1 gives {"submenu": [{"url": "u"}]}.
        std::string text = R"({"url": "u"})";
        for (int i = 0; i < depth; ++i)
            text = R"({"submenu": [)" + text + "]}";
        return text;
    };
    write(folder.path() / "Deep" / "Config.json", nested(100));
    auto deep = ConfigLoader::load(folder.path() / "Deep", {"en"}, false);
    ASSERT_TRUE(deep);
    // The pointer walks down into the loaded package, which stays alive and unchanged here, so
    // each submenu's first element remains valid. The count must match the 100 wraps, and the url
    // must survive at the bottom.
    const ExtensionAction* innermost = &deep->actions.at(0);
    int depth = 0;
    while (!innermost->submenu.empty()) {
        innermost = &innermost->submenu.front();
        ++depth;
    }
    EXPECT_EQ(depth, 100);
    EXPECT_TRUE(innermost->kind.is<ExtensionActionKind::Url>());
    // At 5000 levels the failure has to carry the parser's own key, which shows that the text is
    // rejected before a package is built from it.
    write(folder.path() / "TooDeep" / "Config.json", nested(5000));
    EXPECT_EQ(keyOf(ConfigLoader::load(folder.path() / "TooDeep", {"en"}, false)), "error.config.jsonParse");
}

TEST(ConfigLoaderBadInput, MessagesInEnglish) {
    // The language choice is shared by the whole process, so it is saved here and put back at the
    // end. The checks between use EXPECT, which carries on after a failure, so the restoring line
    // is still reached.
    AppLanguage previous = Localizer::shared().choice();
    Localizer::shared().setChoice(AppLanguage::en);
    EXPECT_EQ(ExtensionLoadError::invalid("error.config.pathOutsidePackage", {"../x.js"}).description(),
              "The path “../x.js” leads outside the extension folder.");
    // The argument is itself a localised text, looked up at this moment. English must therefore be
    // set before the error is composed, not just before its description is asked for.
    EXPECT_EQ(ExtensionLoadError::invalid("error.config.needsDynamic",
                                          {Localizer::shared().string("error.config.thing.submenuFunction")})
                  .description(),
              "A submenu given as a function needs the “dynamic” entitlement.");
    EXPECT_EQ(ExtensionLoadError::invalid("error.config.topNotDict").description(),
              "The configuration must be a dictionary.");
    EXPECT_EQ(ExtensionLoadError::invalid("error.module.loadFailed", {"main.js", "boom"}).description(),
              "The module “main.js” could not be loaded: boom");
    Localizer::shared().setChoice(previous);
}

} // namespace
} // namespace velmo
