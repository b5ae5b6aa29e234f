/*
 * Checks how iCloud placeholders, conflict copies and items without local content are recognised,
 * and how downloads are requested. Names are judged as plain text, while pending items are found
 * by walking a real temporary folder. The drive and the dataless test are process-wide values that
 * tests replace for a limited scope, and a simulated drive records what was asked for.
 */
#include "Base/Files.h"
#include "Platform/Sim/SimCloudDrive.h"
#include "Support/LogFile.h"
#include "Support/TemporaryFolder.h"
#include "Sync/CloudFiles.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// A placeholder is one leading dot, a name and the exact lower-case suffix ".icloud". Just one dot
// is stripped, so "..x.icloud" stands for ".x". What remains must be a usable name: "..icloud"
// leaves nothing and "...icloud" leaves a single dot, so both are refused.
TEST(CloudFilesTest, PlaceholderTarget) {
    struct Case {
        const char* name;
        std::optional<std::string> target;
    };
    const Case cases[] = {
        {".settings.json.icloud", "settings.json"},
        {".Foo.zozuvidozi.icloud", "Foo.zozuvidozi"},
        {".x.icloud", "x"},
        {"..x.icloud", ".x"},
        {".한글 파일.icloud", "한글 파일"},
        {".icloud", std::nullopt},
        {"..icloud", std::nullopt},
        {"...icloud", std::nullopt},
        {"settings.json.icloud", std::nullopt},
        {".a.ICLOUD", std::nullopt},
        {".a.icloud.json", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CloudFiles::placeholderTarget(c.name), c.target) << c.name;
}

class CloudDownloadTest : public ::testing::Test {
protected:
    // Reads the whole log as raw bytes, so that line ends can be counted. If the file does not
    // exist, the result is an empty string.
    std::string logText() const {
        std::ifstream in(folder / "test.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Must stay declared before the path below, which is initialised from it; members are built in
    // declaration order.
    TemporaryFolder temporary{"velmo-cloud-"};
    fs::path folder = temporary.path();
};

TEST_F(CloudDownloadTest, PlaceholderAsksForTheFileItStandsFor) {
    Platform::SimCloudDrive drive;
    VelmoLog log(folder / "test.log", 1 << 20, true);
    CloudFiles::requestDownload("/root/Extensions/.Foo.zozuvidozi.icloud", drive, log);
    CloudFiles::requestDownload("/root/Extensions/Foo.zozuvidozi/main.js", drive, log);
    // Not a placeholder by name, so the path has to reach the drive unchanged.
    CloudFiles::requestDownload("/root/..icloud", drive, log);
    EXPECT_EQ(drive.requests(),
              (std::vector<fs::path>{"/root/Extensions/Foo.zozuvidozi",
                                     "/root/Extensions/Foo.zozuvidozi/main.js", "/root/..icloud"}));
    // Successful requests write nothing, so the log file was not even created.
    EXPECT_FALSE(fs::exists(folder / "test.log"));
}

TEST_F(CloudDownloadTest, RefusedRequestIsLoggedOnce) {
    Platform::SimCloudDrive drive;
    drive.setFailure("not signed in");
    VelmoLog log(folder / "test.log", 1 << 20, true);
    CloudFiles::requestDownload("/root/settings.json", drive, log);

    const auto text = logText();
    // The reason given by the drive has to end the line. The count of line breaks below then shows
    // that the refusal produced one line and no more.
    EXPECT_NE(text.find(" [iCloud] iCloud 다운로드 요청 실패: not signed in\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST_F(CloudDownloadTest, ProcessDriveIsUnavailableUntilTheApplicationSetsOne) {
    auto drive = std::make_shared<Platform::SimCloudDrive>();
    {
        // The replacement lasts until the end of this block. The request after the block therefore
        // no longer reaches this drive, and its count stays at one.
        ProcessWideOverride application(CloudFiles::cloudDrive(), drive);
        CloudFiles::requestDownload("/root/.settings.json.icloud");
        EXPECT_EQ(drive->requests(), std::vector<fs::path>{"/root/settings.json"});
    }
    CloudFiles::requestDownload("/root/settings.json");
    EXPECT_EQ(drive->requests().size(), 1u);
}

// A conflict copy ends in a space and a number, optionally followed by one plain extension. Just
// the last number is removed, so "My Ext 2 3" becomes "My Ext 2". The original needs a name of its
// own, which rules out " 2", and a line break anywhere in the name rules out a match.
TEST(CloudFilesTest, ConflictOriginal) {
    struct Case {
        const char* name;
        std::optional<std::string> original;
    };
    const Case cases[] = {
        {"Foo 2.zozuvidozi", "Foo.zozuvidozi"},
        {"settings 2.json", "settings.json"},
        {"Notes 12", "Notes"},
        {"My Ext 2 3.zozuvidozi", "My Ext 2.zozuvidozi"},
        {"한글 도구 7.zozuvidozi", "한글 도구.zozuvidozi"},
        {"Foo2.zozuvidozi", std::nullopt},
        {"Foo 2.tar.gz", std::nullopt},
        {"Foo .json", std::nullopt},
        {" 2", std::nullopt},
        {"Foo 2.zozuvidozi\n", std::nullopt},
        {"Foo 2 x.json", std::nullopt},
        {"Foo 2.", std::nullopt},
        {"Foo 2.zo-zo", std::nullopt},
        {" 2 3", " 2"},
        {"Foo\r 2", std::nullopt},
        {"Foo \xD9\xA2.json", "Foo.json"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CloudFiles::conflictOriginal(c.name), c.original) << c.name;
}

// Linux has no dataless mark; only a test's own answer makes an item pending.
class CloudPendingTest : public ::testing::Test {
protected:
    // Creates the parent folders first, so tests can name nested files directly. The stream is a
    // temporary, so the file is closed and written by the end of the statement.
    void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }
    TemporaryFolder temporary{"velmo-cloud-"};
    fs::path folder = temporary.path();
};

TEST_F(CloudPendingTest, NothingIsDatalessUnlessATestSaysSo) {
    touch(folder / "a.txt");
    EXPECT_FALSE(CloudFiles::isDataless(folder / "a.txt"));
    EXPECT_FALSE(CloudFiles::isDataless(folder / "missing"));
    // The placeholder was not created: its name alone makes it pending.
    EXPECT_TRUE(CloudFiles::isPending(folder / ".x.icloud"));
    EXPECT_FALSE(CloudFiles::isPending(folder / "a.txt"));

    // Replaces the process-wide answer, which isDataless and isPending both follow. The function
    // refers to the fixture's folder, so the override must end before the fixture does; as a local
    // it does.
    ProcessWideOverride dataless(CloudFiles::datalessTest(),
                                 [&](const fs::path& item) { return item == folder / "a.txt"; });
    EXPECT_TRUE(CloudFiles::isDataless(folder / "a.txt"));
    EXPECT_TRUE(CloudFiles::isPending(folder / "a.txt"));
}

TEST_F(CloudPendingTest, PendingItemsWalkPastDatalessFoldersAndListPlaceholders) {
    const fs::path package = folder / "Tool.zozuvidozi";
    touch(package / "Config.yaml");
    touch(package / ".icon.png.icloud");
    touch(package / "..icloud");
    touch(package / "lib" / "deep" / "inner.js");
    touch(package / "lib" / "deep" / ".never.seen.icloud");
    touch(package / "other" / "b.js");

    // With nothing dataless, placeholders alone are listed, at any depth. "..icloud" stands for no
    // file and is left out. The results are sorted because the order of a directory walk is not
    // fixed.
    auto placeholders = CloudFiles::pendingItems(package, [](const fs::path&) { return false; });
    std::sort(placeholders.begin(), placeholders.end());
    EXPECT_EQ(placeholders, (std::vector<fs::path>{package / ".icon.png.icloud",
                                                   package / "lib" / "deep" / ".never.seen.icloud"}));

    // A dataless folder is listed itself and not entered, so the placeholder inside it disappears
    // from the result. Entering such a folder could make the system fetch its content.
    auto datalessDeep = [&](const fs::path& item) { return item == package / "lib" / "deep"; };
    auto pending = CloudFiles::pendingItems(package, datalessDeep);
    std::sort(pending.begin(), pending.end());
    EXPECT_EQ(pending, (std::vector<fs::path>{package / ".icon.png.icloud", package / "lib" / "deep"}));

    std::vector<fs::path> asked;
    // The asked paths show that the package itself is tested first and that the walk ends there,
    // without a question about any child.
    auto wholeFolder = [&](const fs::path& item) {
        asked.push_back(item);
        return item == package;
    };
    EXPECT_EQ(CloudFiles::pendingItems(package, wholeFolder), std::vector<fs::path>{package});
    EXPECT_EQ(asked, std::vector<fs::path>{package});

    EXPECT_TRUE(CloudFiles::pendingItems(folder / "missing", [](const fs::path&) { return false; }).empty());
}

// What has been logged is remembered for the whole process, not per log or per test. The names
// used here must therefore not have been logged earlier in the same run.
TEST_F(CloudPendingTest, EachConflictCopyIsLoggedOncePerProcess) {
    VelmoLog log(folder / "test.log", 1 << 20, true);
    CloudFiles::logConflictOnce("Only Once 2.zozuvidozi", log);
    CloudFiles::logConflictOnce("Only Once 2.zozuvidozi", log);
    CloudFiles::logConflictOnce("Only Once 3.zozuvidozi", log);
    EXPECT_EQ(logLines(folder / "test.log"),
              (std::vector<std::string>{"[iCloud] iCloud 충돌 사본을 무시합니다: Only Once 2.zozuvidozi",
                                        "[iCloud] iCloud 충돌 사본을 무시합니다: Only Once 3.zozuvidozi"}));
}

} // namespace

} // namespace velmo
