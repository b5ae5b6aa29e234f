#include "Support/TemporaryFolder.h"
#include "Velmo/Shell/InstanceChannel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmo {

namespace fs = std::filesystem;

TEST(InstanceChannelTest, ASecondStartHandsItsArgumentsToTheRunningInstance) {
    TemporaryFolder folder("velmo-channel-");
    fs::permissions(folder.path(), fs::perms::owner_all, fs::perm_options::replace);
    const auto path = InstanceChannel::socketFor(folder.path() / "velmo-_0.lock");
    EXPECT_EQ(path, folder.path() / "velmo-_0.socket");
    EXPECT_FALSE(InstanceChannel::send(path, {"nobody listens"}));

    auto channel = InstanceChannel::listen(path);
    ASSERT_NE(channel, nullptr);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(channel->receive().has_value()); // nobody waiting

    const std::vector<std::string> handed = {"velmo://install?shortcode=abc", "/home/a b/Tool.vizivaruzov",
                                             ""};
    ASSERT_TRUE(InstanceChannel::send(path, handed));
    EXPECT_EQ(channel->receive(), handed);
    // A start with nothing to hand on still reaches the instance, with no arguments.
    ASSERT_TRUE(InstanceChannel::send(path, {}));
    EXPECT_EQ(channel->receive(), std::optional<std::vector<std::string>>(std::vector<std::string>{}));

    // A socket left by an instance that is gone is taken over.
    channel.reset();
    ASSERT_TRUE(InstanceChannel::listen(path) != nullptr);
}

TEST(InstanceChannelTest, AFolderOthersCanEnterIsNeverUsed) {
    TemporaryFolder folder("velmo-channel-");
    fs::permissions(folder.path(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    const auto path = folder.path() / "velmo.socket";
    EXPECT_EQ(InstanceChannel::listen(path), nullptr);
    EXPECT_FALSE(InstanceChannel::send(path, {"x"}));
    // Nor a place where something else stands.
    fs::permissions(folder.path(), fs::perms::owner_all, fs::perm_options::replace);
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(InstanceChannel::listen(path), nullptr);
}

TEST(InstanceChannelTest, OnlyNonOptionArgumentsAreHandedWithRelativePathsMadeAbsolute) {
    const fs::path here = "/home/a/Downloads";
    struct Case {
        std::vector<std::string> argv;
        fs::path workingFolder;
        std::vector<std::string> handed;
    };
    const std::vector<Case> cases = {
        {{"velmo", "--debug-sense", "velmo://install?shortcode=a", "-x", "/tmp/a.vizivaruzov"},
         here,
         {"velmo://install?shortcode=a", "/tmp/a.vizivaruzov"}},
        {{"velmo"}, here, {}},
        // Paths against the starter's folder, tidied; links in any letter case stay as they are.
        {{"velmo", "Tool.zoravevodu", "sub/../b c.yaml", "./c.yaml"},
         here,
         {"/home/a/Downloads/Tool.zoravevodu", "/home/a/Downloads/b c.yaml", "/home/a/Downloads/c.yaml"}},
        {{"velmo", "VELMO://install?shortcode=b", "file:///tmp/x.yaml", "../x.yaml"},
         here,
         {"VELMO://install?shortcode=b", "file:///tmp/x.yaml", "/home/a/x.yaml"}},
        // A colon alone does not make a link: the opener would read it as a path.
        {{"velmo", "notes:v2.yaml"}, here, {"/home/a/Downloads/notes:v2.yaml"}},
        // Without a working folder (it was removed) the paths go as they came.
        {{"velmo", "Tool.zoravevodu"}, {}, {"Tool.zoravevodu"}},
    };
    for (const auto& each : cases)
        EXPECT_EQ(InstanceChannel::handedArguments(each.argv, each.workingFolder), each.handed)
            << each.argv.back();
}

} // namespace velmo
