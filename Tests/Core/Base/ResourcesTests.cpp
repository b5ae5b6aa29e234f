/*
 * Checks where the core resource bundle is looked for and which relative names are served from it.
 * The lookup cases combine environment overrides with a temporary folder, while the file checks
 * use the bundle that the program really finds.
 */
#include "Base/Environment.h"
#include "Base/Files.h"
#include "Base/Resources.h"
#include "Support/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// The link names the running executable, so the result does not depend on the working directory.
// It needs Linux's /proc.
fs::path programFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

class ResourcesTest : public ::testing::Test {
protected:
    TemporaryFolder temporary{"velmo-resources-"};
    // Must stay below the temporary folder, since members are initialised in order of declaration.
    fs::path folder = temporary.path();
};

TEST_F(ResourcesTest, SearchOrder) {
    auto named = folder / "Velmo_VelmoCore.bundle";
    fs::create_directory(named);
    std::ofstream(folder / "plain-file") << "x";
    const auto beside = programFolder() / "Velmo_VelmoCore.bundle";
    ASSERT_TRUE(fs::is_directory(beside)) << "the build copies the bundle beside the test program";

    struct Case {
        const char* label;
        Environment::Variables environment;
        fs::path expected;
    };
    // The variable wins just when it names an existing directory; otherwise the lookup falls back
    // to the bundle beside the program.
    const Case cases[] = {
        {"variable names the bundle", {{"VELMO_RESOURCES_DIR", named.string()}}, named},
        {"variable names nothing", {{"VELMO_RESOURCES_DIR", (folder / "missing").string()}}, beside},
        {"variable names a file", {{"VELMO_RESOURCES_DIR", (folder / "plain-file").string()}}, beside},
        {"variable empty", {{"VELMO_RESOURCES_DIR", ""}}, beside},
        {"no variable", {}, beside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Environment::ScopedOverride environment(c.environment);
        EXPECT_EQ(Resources::findCoreBundle(), std::optional<fs::path>(c.expected));
    }
}

TEST_F(ResourcesTest, FilesOnlyFromInsideTheBundle) {
    auto bundle = Resources::coreBundle();
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(Resources::coreFile("en.lproj/Localizable.strings"), *bundle / "en.lproj/Localizable.strings");
    EXPECT_EQ(Resources::coreFile("no-such-file.json"), std::nullopt);
    EXPECT_EQ(Resources::coreFile(""), std::nullopt);
    EXPECT_EQ(Resources::coreFile("/etc/hostname"), std::nullopt);
    // Leaving the bundle is refused even when the path leads back into a folder of the same name.
    EXPECT_EQ(Resources::coreFile("../Velmo_VelmoCore.bundle/en.lproj/Localizable.strings"), std::nullopt);
    EXPECT_EQ(Resources::coreFile("en.lproj/../../bin"), std::nullopt);
}

} // namespace

} // namespace velmo
