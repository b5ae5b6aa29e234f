// Test programs run with a private home: every XDG location and HOME point into a fresh temporary
// folder, so no test can read or write the user's real files, defaults or log.

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path makePrivateHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-tests-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

} // namespace

int main(int argc, char** argv) {
    auto home = makePrivateHome();
    ::setenv("VELMO_UNDER_TEST", "1", 1);
    // The store client talks to no real host in tests: its servers answer for this name.
    ::setenv("VELMO_STORE_HOST", "store.test", 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
