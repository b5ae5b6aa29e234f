#include "Base/Files.h"
#include "Base/Time.h"
#include "Store/StoreIndex.h"
#include "Support/ZipTesting.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/ProgramDesktop.h"

namespace velmo {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The files of `pid`'s mappings whose names hold one of `parts`.
std::vector<std::string> mappedFiles(pid_t pid, const std::vector<std::string>& parts) {
    std::vector<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string file = fs::path(line.substr(slash)).filename().string();
        const bool wanted = std::any_of(parts.begin(), parts.end(), [&](const std::string& part) {
            return file.find(part) != std::string::npos;
        });
        if (wanted && std::find(found.begin(), found.end(), file) == found.end()) found.push_back(file);
    }
    return found;
}

// The program is looked at from outside: through the files it maps.
struct RestingProgramDesktopTest : velmo::testing::ProgramDesktopTest {
    RestingProgramDesktopTest() : ProgramDesktopTest({.windows = false}) {}

    fs::path storeIndexFile() const { return userFolder() / "cache" / "Velmo" / "store-index.json"; }

    // A store index in the user's cache as a launch leaves it: fetched just now, with a name.
    void cacheFreshStoreIndex() {
        StoreEntry::Fields fields;
        fields.shortcode = "one";
        fields.name = "One";
        fields.names = StoreEntry::LanguageTexts{{"en", "One"}};
        fields.description = "One";
        fields.version = "1.0";
        fields.downloadURL = "https://example.com/one.zip";
        fields.sha256 = std::string(64, '0');
        fields.size = 1;
        fields.license = "MIT";
        fs::create_directories(storeIndexFile().parent_path());
        const StoreIndex index{std::chrono::time_point_cast<std::chrono::seconds>(Time::systemClock().now()),
                               {StoreEntry::make(std::move(fields))}};
        ASSERT_TRUE(Files::writeAtomically(storeIndexFile(), index.cacheBytes()));
    }

    // Starts the program with a fresh store index and waits until its launch has ended and its
    // mappings can be read: its process in `resting` (the caller returns on a fatal failure).
    void startToRest(const std::vector<std::string>& variables, pid_t& resting) {
        cacheFreshStoreIndex();
        auto pid = startProgram(variables);
        ASSERT_TRUE(pid) << "no tray item registered";
        ASSERT_TRUE(waitForLaunch()) << "the launch never ended";
        ASSERT_FALSE(mappedFiles(*pid, {"libQt6Core"}).empty()) << "the program's mappings were not read";
        resting = *pid;
    }
};

const std::vector<std::string> networkLibraries = {"velmo-http.so", "libcurl", "libssl.", "libgnutls",
                                                   "libnghttp2",    "libssh",  "libldap"};

// A launch with a fresh store index in the cache fetches nothing, so the program at rest maps no
// network library: the HTTP module, libcurl and its TLS libraries come with the first fetch, here
// the launch's own when no index is cached.
TEST_F(RestingProgramDesktopTest, OnlyAFetchMapsTheNetworkLibraries) {
    const std::vector<std::string> variables = userFolders();
    pid_t pid = 0;
    startToRest(variables, pid);
    if (HasFatalFailure()) return;
    const auto atRest = mappedFiles(pid, networkLibraries);
    EXPECT_TRUE(atRest.empty()) << atRest.front();
    ::kill(pid, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(pid, 30s), 0);

    // Without an index the launch fetches one (whether the fetch gets through does not matter).
    fs::remove(storeIndexFile());
    auto fetching = session->spawn({program.string()}, variables);
    ASSERT_TRUE(fetching);
    ASSERT_TRUE(watcher->waitForItem(60s, 1)) << "no tray item registered after a restart";
    EXPECT_TRUE(DesktopWindows::eventually([&] {
        return !mappedFiles(*fetching, {"velmo-http.so"}).empty();
    })) << "the launch's fetch never loaded the HTTP module";
    ::kill(*fetching, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(*fetching, 30s), 0);
}

// The libraries of installs, of the scripts' digests, of sounds and of language recognition: the
// modules that hold them and what only they bring.
const std::vector<std::string> onDemandLibraries = {
    "velmo-archive.so", "libarchive", "libxml2",           "libnettle",   "libacl",    "libbz2",
    "velmo-digest.so",  "libcrypto",  "velmo-sound.so",    "libcanberra", "libvorbis", "libtdb",
    "libltdl",          "libogg",     "velmo-language.so", "libcld2"};

// The program at rest maps none of them; an extension file handed to it by a second start is
// unpacked, which brings the archive module.
TEST_F(RestingProgramDesktopTest, OnDemandLibrariesWaitForTheirFirstUse) {
    const std::vector<std::string> variables = userFolders();
    pid_t pid = 0;
    startToRest(variables, pid);
    if (HasFatalFailure()) return;
    const auto atRest = mappedFiles(pid, onDemandLibraries);
    EXPECT_TRUE(atRest.empty()) << atRest.front();

    const fs::path package = userFolder() / "Tool.vizivaruzov";
    writeZip(package, {{"Tool.zozuvidozi/Config.yaml",
                        "identifier: test.tool\nname: Tool\nurl: https://example.com/***\n"}});
    if (HasFatalFailure()) return;
    auto handing = session->spawn({program.string(), package.string()}, variables);
    ASSERT_TRUE(handing);
    EXPECT_TRUE(DesktopWindows::eventually([&] { return !mappedFiles(pid, {"velmo-archive.so"}).empty(); }))
        << "the install never loaded the archive module";
    ::kill(pid, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(pid, 30s), 0);
}

// With sense mode off nothing opens the case store: the program at rest maps none of its files
// (SQLite maps the shared memory of an open one) and leaves none behind when it ends.
TEST_F(RestingProgramDesktopTest, WithSenseModeOffTheCaseStoreIsNeverOpened) {
    const std::vector<std::string> variables = userFolders();
    pid_t pid = 0;
    startToRest(variables, pid);
    if (HasFatalFailure()) return;
    EXPECT_EQ(mappedFiles(pid, {"sense.db"}), std::vector<std::string>{});
    ::kill(pid, SIGTERM);
    EXPECT_EQ(PrivateDesktopSession::waitForExit(pid, 30s), 0);
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(userFolder() / "data" / "Velmo", error))
        if (entry.path().filename().string().starts_with("sense.")) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{});
}

} // namespace

} // namespace velmo
