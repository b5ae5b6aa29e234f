/*
 * Checks how offered folders, files, archives and pasted text are prepared for installation. stage
 * and stageSnippet put the item into a new folder under the staging parent, read the package there
 * and return it with what it would replace; discard removes that folder again. Nothing reaches the
 * installed root on this path, and a refused item must leave no staging folder behind, which the
 * failure tests confirm after their calls.
 */
#include "Library/InstallSummary.h"
#include "Locale/L10n.h"
#include "Support/LibraryFixture.h"
#include "Support/ZipTesting.h"

#include <sys/stat.h>

namespace velmo {

namespace {

using StagingTest = LibraryFixture;

// The staging folders under the staging parent.
std::vector<fs::path> stagingFolders(const fs::path& parent) {
    std::vector<fs::path> found;
    // A parent that cannot be read counts as holding no staging folders, so the check also works
    // before the parent has been created.
    for (const fs::path& item : Files::contents(parent).value_or(std::vector<fs::path>{}))
        if (item.filename().string().starts_with(".zub-install-")) found.push_back(item);
    return found;
}

// Uses lstat, so a link reports its own mode and not that of its target. The mask drops the file
// type bits: a folder with 040700 gives 0700. A missing item gives 0, which matches no mode
// expected here.
mode_t modeOf(const fs::path& item) {
    struct stat status {};
    return ::lstat(item.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The package is copied, not moved: the offered folder must still be complete afterwards, and the
// root must still be empty.
TEST_F(StagingTest, PackageFolderIsCopiedIntoAPrivateStagingFolder) {
    const fs::path offered =
        writePackage("Tool.zozuvidozi", "com.example.tool", "", temporary.path() / "Downloads");
    writeFile(offered / "lib" / "helper.js", "helper");

    auto staged = library.stage(offered);
    ASSERT_TRUE(staged) << staged.error().description();
    const auto folders = stagingFolders(staging);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(staged->package.directory, folders[0] / "Tool.zozuvidozi");
    EXPECT_EQ(staged->package.identifier, "com.example.tool");
    EXPECT_EQ(picture(staged->package.directory), picture(offered));
    EXPECT_EQ(modeOf(staging), 0700u);
    EXPECT_EQ(modeOf(folders[0]), 0700u);
    // The prefix is followed by a UUID, which is 36 characters long as text.
    EXPECT_EQ(folders[0].filename().string().size(), std::string(".zub-install-").size() + 36);
    EXPECT_TRUE(fs::exists(offered / "lib" / "helper.js"));
    EXPECT_TRUE(names(root).empty());

    library.discard(*staged);
    EXPECT_TRUE(stagingFolders(staging).empty());
}

// The staging parent must be a real folder closed to other users. A link in its place is refused
// even when its target belongs to this user and has mode 0700, and nothing may be written through
// it.
TEST_F(StagingTest, StagingParentIsAlwaysThisUsersClosedFolder) {
    const fs::path real = temporary.path() / "real";
    fs::create_directories(real);
    fs::permissions(real, static_cast<fs::perms>(0700));
    fs::create_directory_symlink(real, staging);
    const fs::path offered =
        writePackage("Tool.zozuvidozi", "com.example.tool", "", temporary.path() / "Downloads");
    EXPECT_FALSE(library.stage(offered));
    EXPECT_TRUE(names(real).empty());

    // The user's own folder that was opened up is closed again before anything is staged in it.
    fs::remove(staging);
    fs::create_directories(staging);
    fs::permissions(staging, static_cast<fs::perms>(0755));
    auto staged = library.stage(offered);
    ASSERT_TRUE(staged) << staged.error().description();
    EXPECT_EQ(modeOf(staging), 0700u);
    library.discard(*staged);
}

// Covers refusals by kind of item and, with Bad.yaml, one that carries the header but cannot be
// parsed.
TEST_F(StagingTest, RefusedItemsLeaveNoStagingFolder) {
    const fs::path downloads = temporary.path() / "Downloads";
    const fs::path real = writePackage("Real.zozuvidozi", "com.example.real", "", downloads);
    // The target is a complete package, so the refusal can only come from the item being a link.
    fs::create_directory_symlink(real, downloads / "Tool.zozuvidozi");
    writeFile(downloads / "notes.md", "# notes");
    writeFile(downloads / "Bad.yaml", "#durador\nactions: [\n");
    writeFile(downloads / "Cloud.js", "x");
    dataless = {downloads / "Cloud.js"};

    struct Case {
        const char* item;
        ExtensionLoadError error;
    };
    const Case cases[] = {
        {"Tool.zozuvidozi",
         ExtensionLoadError::invalid("error.install.symlink", {std::string("Tool.zozuvidozi")})},
        {"notes.md", ExtensionLoadError::invalid("error.install.unsupportedFile", {std::string("notes.md")})},
        {"Cloud.js", ExtensionLoadError::invalid("sync.downloadingFile", {std::string("Cloud.js")})},
    };
    for (const auto& c : cases) {
        auto staged = library.stage(downloads / c.item);
        ASSERT_FALSE(staged) << c.item;
        EXPECT_EQ(staged.error(), c.error) << c.item;
    }
    // Kept out of the table because only the refusal is checked here, not the exact error.
    EXPECT_FALSE(library.stage(downloads / "Bad.yaml"));
    // Refusing a file that is still in the cloud also asks for its download, so offering it again
    // later can work.
    EXPECT_EQ(requested, std::vector<fs::path>{downloads / "Cloud.js"});
    EXPECT_TRUE(stagingFolders(staging).empty());
}

// A single installed folder that is not downloaded blocks staging. The names an update replaces
// are read from the installed configurations, and a placeholder does not hold one.
TEST_F(StagingTest, NothingIsStagedWhileTheLibraryIsInTheCloud) {
    writePackage("Tool.zozuvidozi", "com.example.tool");
    writeFile(root / ".Other.zozuvidozi.icloud", "");
    // The placeholder of a hidden folder counts here, and so does a suffix in capitals. This
    // differs from loadAll, which neither lists nor requests hidden ones.
    writeFile(root / "..Hidden.ZOZUVIDOZI.icloud", "");
    auto staged = library.stageSnippet("# #durador\nidentifier: com.example.x\n");
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error(), ExtensionLoadError::invalid("sync.extensionsStillDownloading"));
    EXPECT_EQ(requested, (std::vector<fs::path>{root / "..Hidden.ZOZUVIDOZI.icloud",
                                                root / ".Other.zozuvidozi.icloud"}));
    // The check comes before any staging work, so not even the parent folder exists.
    EXPECT_FALSE(fs::exists(staging));
}

// The folder is named after the identifier, else after the name, else "Snippet". A name without
// any usable character gives "Extension". The file name follows the kind of text: YAML becomes
// Config.yaml, and JavaScript becomes Config.ts unless it was offered as a .js file.
TEST_F(StagingTest, SnippetsBecomeOneFilePackagesNamedAfterTheirIdentifierOrName) {
    struct Case {
        const char* text;
        const char* extension; // empty: given as text
        const char* folder;
        const char* file;
    };
    const Case cases[] = {
        {"# #durador\nidentifier: com.example.tool\nname: Tool\nurl: https://x.org/{text}\n", "",
         "com.example.tool", "Config.yaml"},
        {"# #durador\nname: My Tool!\nurl: https://x.org\n", "yml", "My-Tool", "Config.yaml"},
        {"# #durador\nurl: https://x.org\n", "", "Snippet", "Config.yaml"},
        {"# #durador\nname: \"**\"\nurl: https://x.org\n", "", "Extension", "Config.yaml"},
        {"// #durador\n// identifier: com.example.js\nexport default { actions: [] };\n", "js",
         "com.example.js", "Config.js"},
        {"// #durador\n// identifier: com.example.ts\nexport default { actions: [] };\n", "txt",
         "com.example.ts", "Config.ts"},
        {"// #durador\n// identifier: com.example.given\nexport default { actions: [] };\n", "",
         "com.example.given", "Config.ts"},
    };
    // The script cases are evaluated while staging, so the fake runtime needs an answer for both
    // possible file names. An empty dictionary is enough for them to load.
    runtime->modules.insert_or_assign("Config.js", ConfigValue::Dict{});
    runtime->modules.insert_or_assign("Config.ts", ConfigValue::Dict{});
    for (const auto& c : cases) {
        // Starts as an error and is overwritten in both branches below.
        Expected<StagedInstall, ExtensionLoadError> staged = unexpected(ExtensionLoadError::noConfig());
        if (*c.extension) {
            const fs::path file = temporary.path() / "Offered" / (std::string("snippet.") + c.extension);
            writeFile(file, c.text);
            staged = library.stage(file);
        } else {
            staged = library.stageSnippet(c.text);
        }
        ASSERT_TRUE(staged) << c.text << ": " << staged.error().description();
        EXPECT_EQ(staged->package.directory.filename(), std::string(c.folder) + ".zozuvidozi") << c.text;
        EXPECT_EQ(names(staged->package.directory), std::vector<std::string>{c.file}) << c.text;
        library.discard(*staged);
    }
    EXPECT_TRUE(stagingFolders(staging).empty());
}

// A carriage return after "#!/bin/sh" would become part of the interpreter's path, and the script
// would not start. Line ends are therefore converted and the file is made executable.
TEST_F(StagingTest, ShellScriptsAreStoredWithLineFeedsAndMadeExecutable) {
    const std::string script = "#!/bin/sh\r\n# #durador\r\n# identifier: com.example.shell\r\necho hi\r\n";
    auto snippet = library.stageSnippet(script);
    ASSERT_TRUE(snippet) << snippet.error().description();
    EXPECT_EQ(modeOf(snippet->package.directory / "Config"), 0755u);
    EXPECT_EQ(Files::readAll(snippet->package.directory / "Config").value_or(""),
              "#!/bin/sh\n# #durador\n# identifier: com.example.shell\necho hi\n");

    // The same Config inside an offered folder is normalised before the folder is read; a Config
    // without a header is left as it is.
    const fs::path offered = temporary.path() / "Offered" / "Shell.zozuvidozi";
    writeFile(offered / "Config", script);
    // Without execute permission at the source, the mode 0755 found later must have been set by
    // staging.
    fs::permissions(offered / "Config", static_cast<fs::perms>(0644));
    auto folder = library.stage(offered);
    ASSERT_TRUE(folder) << folder.error().description();
    EXPECT_EQ(modeOf(folder->package.directory / "Config"), 0755u);
    // The two fallback texts differ on purpose: if both files were unreadable, equal fallbacks
    // would let the comparison pass.
    EXPECT_EQ(Files::readAll(folder->package.directory / "Config").value_or(""),
              Files::readAll(snippet->package.directory / "Config").value_or("-"));

    const fs::path plain =
        writePackage("Plain.zozuvidozi", "com.example.plain", "", temporary.path() / "Offered");
    // This file has Windows line ends but no "#durador" header, so it must come through byte for
    // byte.
    writeFile(plain / "Config.yaml", "identifier: com.example.plain\r\nurl: https://x.org\r\n");
    auto kept = library.stage(plain);
    ASSERT_TRUE(kept) << kept.error().description();
    EXPECT_EQ(Files::readAll(kept->package.directory / "Config.yaml").value_or(""),
              "identifier: com.example.plain\r\nurl: https://x.org\r\n");
}

// All installed packages with the same identifier are replaced, and they are listed by name, not
// by folder. Added entitlements are those that none of the replaced packages has.
TEST_F(StagingTest, UpdatesNameWhatTheyReplaceAndTheEntitlementsTheyAdd) {
    writeFile(root / "Tool.zozuvidozi" / "Config.yaml",
              "identifier: com.example.tool\nname: Old Tool\nurl: x\n");
    writeFile(root / "Tool Copy.zozuvidozi" / "Config.yaml",
              "identifier: com.example.tool\nname: Copy\nentitlements: [network]\nurl: x\n");
    writePackage("Other.zozuvidozi", "com.example.other");

    auto fresh =
        library.stageSnippet("# #durador\nidentifier: com.example.new\nentitlements: [Network]\nurl: x\n");
    ASSERT_TRUE(fresh) << fresh.error().description();
    EXPECT_TRUE(fresh->replaces.empty());
    // The snippet asks for network, but it replaces nothing, so the entitlement is not reported as
    // an addition.
    EXPECT_TRUE(fresh->addedEntitlements.empty());

    auto update = library.stageSnippet(
        "# #durador\nidentifier: com.example.tool\nentitlements: [Script, NETWORK, script]\nurl: x\n");
    ASSERT_TRUE(update) << update.error().description();
    // In folder order: a blank sorts before a full stop.
    EXPECT_EQ(update->replaces, (std::vector<std::string>{"Copy", "Old Tool"}));
    // The request reads Script, NETWORK, script. Ignoring case leaves script and network; Copy
    // already has network, so only script is new, and it is named once.
    EXPECT_EQ(update->addedEntitlements, std::vector<std::string>{"script"});
    // The summary is the package's own text, then one part per replaced name in the same order,
    // then the new entitlements. For the fresh package it is the package's text alone.
    EXPECT_EQ(update->installSummary(),
              installSummary(update->package) + L10n::f("install.summary.replaces", {std::string("Copy")}) +
                  L10n::f("install.summary.replaces", {std::string("Old Tool")}) +
                  L10n::f("install.summary.newEntitlements", {std::string("script")}));
    EXPECT_EQ(fresh->installSummary(), installSummary(fresh->package));
}

// A package folder inside the archive is used where it was unpacked, under "unzipped". An archive
// with its configuration at the top level gets a new folder named after the archive, so "My Tool"
// becomes My-Tool.zozuvidozi beside it.
TEST_F(StagingTest, ArchivesStageTheirFirstPackageFolderOrTheirTopLevel) {
    const std::string config = "identifier: com.example.zip\nurl: https://x.org\n";
    struct Case {
        const char* archive;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* staged; // relative to the staging folder
    };
    // The suffix of an archive is matched in any case. The __MACOSX entry comes first in its
    // archive and is still passed over, while a package folder with a leading dot is accepted.
    const std::vector<Case> cases = {
        {"Tool.VIZIVARUZOV",
         {{"Tool.zozuvidozi/", ""}, {"Tool.zozuvidozi/Config.yaml", config}},
         "unzipped/Tool.zozuvidozi"},
        {"Wrapped.vizivaruzov",
         {{"__MACOSX/Tool.zozuvidozi/Config.yaml", config}, {"Wrapper/Tool.zozuvidozi/Config.yaml", config}},
         "unzipped/Wrapper/Tool.zozuvidozi"},
        {"My Tool.vizivaruzov", {{"Config.yaml", config}, {"icon.png", "png"}}, "My-Tool.zozuvidozi"},
        {"Hidden.vizivaruzov", {{".Tool.zozuvidozi/Config.yaml", config}}, "unzipped/.Tool.zozuvidozi"},
    };
    for (const auto& c : cases) {
        const fs::path archive = temporary.path() / "Offered" / c.archive;
        fs::create_directories(archive.parent_path());
        writeZip(archive, c.entries);
        auto staged = library.stage(archive);
        ASSERT_TRUE(staged) << c.archive << ": " << staged.error().description();
        const auto folders = stagingFolders(staging);
        // Must stop the test here on a wrong count, because the next check reads the first
        // element.
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(staged->package.directory, folders[0] / c.staged) << c.archive;
        EXPECT_EQ(staged->package.identifier, "com.example.zip");
        library.discard(*staged);
    }
}

// Each refusal is told apart by its error key and must remove the staging folder, including one
// that was already partly filled.
TEST_F(StagingTest, ArchivesWithoutAPackageOrWithUnsafeEntriesLeaveNothingBehind) {
    struct Case {
        const char* archive;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* key;
    };
    // The __MACOSX copy alone does not count as a package. The last archive does hold a package,
    // but one entry that climbs out of the target folder refuses the whole archive.
    const std::vector<Case> cases = {
        {"Readme.vizivaruzov", {{"README.txt", "read me"}}, "error.zip.noZozuvidozi"},
        {"Mac.vizivaruzov", {{"__MACOSX/Tool.zozuvidozi/Config.yaml", "url: x"}}, "error.zip.noZozuvidozi"},
        {"Climb.vizivaruzov",
         {{"Tool.zozuvidozi/Config.yaml", "url: x"}, {"../../escaped.txt", "x"}},
         "error.zip.unsafePath"},
    };
    for (const auto& c : cases) {
        const fs::path archive = temporary.path() / "Offered" / c.archive;
        fs::create_directories(archive.parent_path());
        writeZip(archive, c.entries);
        auto staged = library.stage(archive);
        ASSERT_FALSE(staged) << c.archive;
        EXPECT_EQ(staged.error().key, c.key) << c.archive;
        EXPECT_TRUE(stagingFolders(staging).empty()) << c.archive;
    }
    EXPECT_FALSE(fs::exists(temporary.path() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(staging.parent_path() / "escaped.txt"));

    // Ten bytes is below any zip file, whose closing record alone takes 22. The limit is changed
    // last because it would make the cases above fail with this error too.
    library.zipLimits.maxArchiveBytes = 10;
    const fs::path archive = temporary.path() / "Offered" / "Big.vizivaruzov";
    writeZip(archive, {{"Tool.zozuvidozi/Config.yaml", "url: x"}});
    auto staged = library.stage(archive);
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().key, "error.zip.fileTooLarge");
    EXPECT_TRUE(stagingFolders(staging).empty());
}

// The top folder is a real one, so the link is found only when its content is examined. The error
// names the link by its path inside the package.
TEST_F(StagingTest, PackageFolderWithALinkInsideIsRefusedAfterCopying) {
    const fs::path offered =
        writePackage("Tool.zozuvidozi", "com.example.tool", "", temporary.path() / "Downloads");
    fs::create_directory_symlink("/etc", offered / "outside");
    auto staged = library.stage(offered);
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error(),
              ExtensionLoadError::invalid("error.zip.containsSymlink", {std::string("outside")}));
    EXPECT_TRUE(stagingFolders(staging).empty());
}

// Other characters become hyphens, and dots and hyphens are then trimmed from both ends: "My
// Tool!" turns into "My-Tool-" and then "My-Tool". If nothing is left, the result is "Extension",
// so ".." can never be used as a folder name. Combining accents and signs such as a circled digit
// are kept.
TEST(FolderNameTest, KeepsLettersDigitsDotsAndHyphensOfEveryScript) {
    const std::pair<const char*, const char*> cases[] = {
        {"My Tool!", "My-Tool"},
        {"com.example.tool", "com.example.tool"},
        {"..--x--..", "x"},
        {"**", "Extension"},
        {"", "Extension"},
        {"한글 도구", "한글-도구"},
        {"Café\u0301 ①", "Café\u0301-①"},
        {"a/b\\c", "a-b-c"},
        {"..", "Extension"},
        {"x\ny", "x-y"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ExtensionLibrary::folderName(text), expected) << text;
}

} // namespace

} // namespace velmo
