#include "Base/Files.h"
#include "Sim/SimCloudDrive.h"
#include "Support/TemporaryFolder.h"
#include "Sync/CloudFiles.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace velmo {

namespace fs = std::filesystem;

namespace {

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
    void TearDown() override { CloudFiles::setCloudDrive(nullptr); }
    std::string logText() const {
        std::ifstream in(folder / "test.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    TemporaryFolder temporary{"velmo-cloud-"};
    fs::path folder = temporary.path();
};

TEST_F(CloudDownloadTest, PlaceholderAsksForTheFileItStandsFor) {
    Platform::SimCloudDrive drive;
    VelmoLog log(folder / "test.log", 1 << 20, true);
    CloudFiles::requestDownload("/root/Extensions/.Foo.zozuvidozi.icloud", drive, log);
    CloudFiles::requestDownload("/root/Extensions/Foo.zozuvidozi/main.js", drive, log);
    CloudFiles::requestDownload("/root/..icloud", drive, log);
    EXPECT_EQ(drive.requests(),
              (std::vector<fs::path>{"/root/Extensions/Foo.zozuvidozi",
                                     "/root/Extensions/Foo.zozuvidozi/main.js", "/root/..icloud"}));
    EXPECT_FALSE(fs::exists(folder / "test.log"));
}

TEST_F(CloudDownloadTest, RefusedRequestIsLoggedOnce) {
    Platform::SimCloudDrive drive;
    drive.setFailure("not signed in");
    VelmoLog log(folder / "test.log", 1 << 20, true);
    CloudFiles::requestDownload("/root/settings.json", drive, log);

    const auto text = logText();
    EXPECT_NE(text.find(" [iCloud] iCloud 다운로드 요청 실패: not signed in\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST_F(CloudDownloadTest, ProcessDriveIsUnavailableUntilTheApplicationSetsOne) {
    auto drive = std::make_shared<Platform::SimCloudDrive>();
    CloudFiles::setCloudDrive(drive);
    CloudFiles::requestDownload("/root/.settings.json.icloud");
    EXPECT_EQ(drive->requests(), std::vector<fs::path>{"/root/settings.json"});

    CloudFiles::setCloudDrive(nullptr);
    CloudFiles::requestDownload("/root/settings.json");
    EXPECT_EQ(drive->requests().size(), 1u);
}

} // namespace

} // namespace velmo
