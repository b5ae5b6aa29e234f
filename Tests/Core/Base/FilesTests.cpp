/*
 * Exercises file reading, atomic writing, moving, listing and temporary folders against a real
 * file system, with the fixture giving each test a folder to work in. Plain stream and stat
 * helpers prepare and inspect the files, so that most results are checked by other means than the
 * function under test. Failures are compared by errno value and by the path they name. The move
 * tests run once for each of three routes, which must all keep the same promise: the item arrives
 * whole, or the source stays and nothing at the destination is replaced.
 */
#include "Base/Environment.h"
#include "Base/Files.h"
#include "Support/TemporaryFolder.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so only a comparison with non-empty text
// also proves that the file exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces earlier contents. The stream is a temporary that closes at the end of the statement, so
// the bytes are in the file before the next step looks at it.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Uses lstat, so a link would report its own mode and not that of its target. The mask keeps the
// permission, set-id and sticky bits and drops the file type.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Keeps the order of the paths, so callers can check the sorting of a listing as well as its
// entries.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> result;
    for (const auto& path : paths)
        result.push_back(path.filename().string());
    return result;
}

// The folder path is initialised from the temporary folder object, so the two members must stay
// declared in this order.
class FilesTest : public ::testing::Test {
protected:
    TemporaryFolder temporary{"velmo-files-"};
    fs::path folder = temporary.path();
};

// --- Whole-file reads and writes --------------------------------------------------------------

// Longer than one read or write, with every byte value.
std::string largeBytes() {
    std::string bytes(200'000, '\0');
    // Since 7 and 256 share no factor, 256 steps in a row pass through each byte value once; index
    // 37, for example, gives 259 % 256 = 3.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes;
}

TEST_F(FilesTest, ReadAllReturnsEveryByte) {
    auto file = folder / "data";
    // The explicit length of 3 keeps the bytes after the embedded zero, where a plain literal
    // would end at "a".
    for (const std::string& content : {std::string(), std::string("a\0\xFF", 3), largeBytes()}) {
        writeFile(file, content);
        auto read = Files::readAll(file);
        ASSERT_TRUE(read.has_value());
        // Compares inside EXPECT_TRUE so that a failure prints two sizes and not 200,000 raw
        // bytes.
        EXPECT_TRUE(*read == content) << "read " << read->size() << " of " << content.size() << " bytes";
    }
    // Files under /proc report a size of 0 and still have contents.
    auto status = Files::readAll("/proc/self/status");
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->find("Pid:"), std::string::npos);
}

TEST_F(FilesTest, ReadAllFailureNamesTheFileAndTheCause) {
    writeFile(folder / "plain", "x");
    struct Case {
        fs::path file;
        int code;
    };
    // A folder can be opened for reading but not read, which gives EISDIR. A path that goes
    // through a plain file gives ENOTDIR, not ENOENT.
    const std::vector<Case> cases = {
        {folder / "missing", ENOENT},
        {folder, EISDIR},
        {folder / "plain" / "below", ENOTDIR},
    };
    for (const auto& c : cases) {
        auto read = Files::readAll(c.file);
        ASSERT_FALSE(read.has_value()) << c.file;
        EXPECT_EQ(read.error().code, c.code) << c.file;
        EXPECT_EQ(read.error().path, c.file);
    }
}

TEST_F(FilesTest, WriteAllWritesEverythingOrNamesTheFile) {
    auto file = folder / "out";
    const std::string bytes = largeBytes();
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(Files::writeAll(fd, bytes, file).has_value());
    ::close(fd);
    EXPECT_TRUE(readFile(file) == bytes);

    // The file exists and opens, but a read-only descriptor refuses writes, so the error has to
    // come from the write itself. The descriptor knows no name, which is why writeAll is also
    // given the path to report.
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto written = Files::writeAll(fd, "x", file);
    ::close(fd);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, EBADF);
    EXPECT_EQ(written.error().path, file);
}

// --- Atomic write ------------------------------------------------------------------------------

TEST_F(FilesTest, WriteCreatesAndReplacesWithoutLeavingTemporaryFiles) {
    auto file = folder / "settings.json";
    ASSERT_TRUE(Files::writeAtomically(file, "first").has_value());
    ASSERT_TRUE(Files::writeAtomically(file, std::string("sec\0ond", 7)).has_value());
    EXPECT_EQ(readFile(file), std::string("sec\0ond", 7));
    // Listings include hidden entries, so a temporary file left behind under a dotted name would
    // show up here too.
    EXPECT_EQ(names(*Files::contents(folder)), std::vector<std::string>{"settings.json"});
}

TEST_F(FilesTest, WriteKeepsModeOfReplacedFileUnlessOneIsGiven) {
    auto file = folder / "data";
    writeFile(file, "old");
    ::chmod(file.c_str(), 0640);
    // The old mode was set by chmod, which ignores the umask, so 0640 can only survive if the
    // write carries it over from the replaced file.
    ASSERT_TRUE(Files::writeAtomically(file, "new").has_value());
    EXPECT_EQ(modeOf(file), 0640u);

    ASSERT_TRUE(Files::writeAtomically(file, "newer", 0600).has_value());
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(readFile(file), "newer");
}

TEST_F(FilesTest, NewFileGetsTheUmaskDefaultNotThePrivateModeOfTheTemporaryFile) {
    // The umask belongs to the whole process, so it is restored before the first assertion that
    // could leave the test. With 022 the usual 0666 becomes 0644.
    mode_t mask = ::umask(022);
    auto file = folder / "fresh";
    auto written = Files::writeAtomically(file, "x");
    ::umask(mask);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(modeOf(file), 0644u);
}

TEST_F(FilesTest, WriteIntoMissingFolderReportsTheFile) {
    auto file = folder / "missing" / "file";
    auto written = Files::writeAtomically(file, "x");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, ENOENT);
    // The error names the file the caller asked for, not a temporary file beside it.
    EXPECT_EQ(written.error().path, file);
    EXPECT_FALSE(written.error().description.empty());
}

// --- Non-replacing move, by every route --------------------------------------------------------

using Mover = std::function<Expected<void, FileError>(const fs::path&, const fs::path&)>;

// One way to move an item. The name becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores.
struct MoveRoute {
    const char* name;
    Mover move;
};

// Joins the folder fixture to the route parameter, so each TEST_P body runs once per route with a
// fixture of its own.
class MoveTest : public FilesTest, public ::testing::WithParamInterface<MoveRoute> {};

TEST_P(MoveTest, MovesFileFolderAndLinkToFreeNames) {
    writeFile(folder / "file", "payload");
    fs::create_directories(folder / "tree" / "sub");
    writeFile(folder / "tree" / "sub" / "leaf", "leaf");
    writeFile(folder / "tree" / ".hidden", "h");
    // The link targets are relative text and must arrive unchanged. The second link points to
    // nothing, so a route that followed links would fail on it.
    fs::create_symlink("sub/leaf", folder / "tree" / "link");
    fs::create_symlink("nowhere", folder / "dangling");

    ASSERT_TRUE(GetParam().move(folder / "file", folder / "moved-file").has_value());
    ASSERT_TRUE(GetParam().move(folder / "tree", folder / "moved-tree").has_value());
    ASSERT_TRUE(GetParam().move(folder / "dangling", folder / "moved-dangling").has_value());

    EXPECT_EQ(readFile(folder / "moved-file"), "payload");
    EXPECT_EQ(readFile(folder / "moved-tree" / "sub" / "leaf"), "leaf");
    EXPECT_EQ(readFile(folder / "moved-tree" / ".hidden"), "h");
    EXPECT_EQ(fs::read_symlink(folder / "moved-tree" / "link"), "sub/leaf");
    EXPECT_EQ(fs::read_symlink(folder / "moved-dangling"), "nowhere");
    // The whole listing is compared, which shows at once that the sources are gone and that no
    // working files remain.
    EXPECT_EQ(names(*Files::contents(folder)),
              (std::vector<std::string>{"moved-dangling", "moved-file", "moved-tree"}));
}

// Each row puts something different at the destination, and each route must refuse with EEXIST and
// leave both sides in place.
TEST_P(MoveTest, NeverReplacesWhatStandsAtTheDestination) {
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> makeSource;
        std::function<void(const fs::path&)> makeDestination;
    };
    auto file = [](const char* text) { return [text](const fs::path& p) { writeFile(p, text); }; };
    auto emptyFolder = [](const fs::path& p) { fs::create_directory(p); };
    auto fullFolder = [](const fs::path& p) {
        fs::create_directory(p);
        writeFile(p / "inside", "kept");
    };
    auto link = [](const fs::path& p) { fs::create_symlink("target", p); };
    const Case cases[] = {
        {"file onto file", file("source"), file("kept")},
        {"file onto folder", file("source"), fullFolder},
        {"file onto dangling link", file("source"), link},
        // rename(2) would silently replace an empty folder.
        {"folder onto empty folder", fullFolder, emptyFolder},
        {"folder onto file", fullFolder, file("kept")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto source = folder / "source";
        auto destination = folder / "destination";
        c.makeSource(source);
        c.makeDestination(destination);
        // Recorded before the move, so the later comparison works for the empty folder as well as
        // for the one holding "inside".
        const auto destinationEntries =
            fs::is_directory(destination) ? names(*Files::contents(destination)) : std::vector<std::string>{};

        auto moved = GetParam().move(source, destination);
        ASSERT_FALSE(moved.has_value());
        EXPECT_EQ(moved.error().code, EEXIST);
        EXPECT_TRUE(fs::exists(fs::symlink_status(source)));
        // The link test has to come first, because is_directory and readFile follow links and this
        // link's target does not exist.
        if (fs::is_symlink(destination)) {
            EXPECT_EQ(fs::read_symlink(destination), "target");
        } else if (fs::is_directory(destination)) {
            EXPECT_EQ(names(*Files::contents(destination)), destinationEntries);
        } else {
            EXPECT_EQ(readFile(destination), "kept");
        }
        // Both names must be free again before the next row creates its own items. For a link,
        // remove_all deletes the link itself.
        fs::remove_all(source);
        fs::remove_all(destination);
    }
}

TEST_P(MoveTest, MissingSourceAndFolderIntoItselfFailAndKeepTheSource) {
    auto missing = GetParam().move(folder / "absent", folder / "elsewhere");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));

    fs::create_directories(folder / "tree");
    writeFile(folder / "tree" / "file", "x");
    // The destination lies inside the source, so a copying route could otherwise descend into its
    // own output. Only failure is required, not a particular code, and the listing below shows
    // that no "inner" folder was left.
    auto intoItself = GetParam().move(folder / "tree", folder / "tree" / "inner");
    ASSERT_FALSE(intoItself.has_value());
    EXPECT_EQ(readFile(folder / "tree" / "file"), "x");
    EXPECT_EQ(names(*Files::contents(folder / "tree")), std::vector<std::string>{"file"});
}

// Runs the same tests on the public move and on the two detail functions called directly, so those
// are covered even where the public move has no need of them. The lambda turns the route's name
// into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Routes, MoveTest,
                         ::testing::Values(MoveRoute{"kernel", Files::moveItem},
                                           MoveRoute{"withoutRenameFlag",
                                                     Files::detail::moveWithoutRenameFlag},
                                           MoveRoute{"copy", Files::detail::moveByCopy}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, CopyingMoveKeepsModesAndTimes) {
    auto source = folder / "tree";
    fs::create_directories(source);
    writeFile(source / "script", "#!/bin/sh\n");
    ::chmod((source / "script").c_str(), 0750);
    // The first entry is the access time and the second the modification time; only the second is
    // checked after the copy. The odd nanoseconds would expose a copy that rounds to seconds or
    // microseconds.
    const struct timespec times[2] = {{1'600'000'000, 5}, {1'700'000'000, 123'456'789}};
    ::utimensat(AT_FDCWD, (source / "script").c_str(), times, 0);
    ::chmod(source.c_str(), 0751);

    ASSERT_TRUE(Files::detail::moveByCopy(source, folder / "copy").has_value());
    EXPECT_FALSE(fs::exists(source));
    // Modes 0750 and 0751 differ from what new items get under a common umask of 022, so they show
    // that the modes were copied.
    EXPECT_EQ(modeOf(folder / "copy" / "script"), 0750u);
    EXPECT_EQ(modeOf(folder / "copy"), 0751u);
    EXPECT_EQ(*Files::modificationTime(folder / "copy" / "script"), 1'700'000'000'123'456'789LL);
}

TEST_F(FilesTest, FailedCopyRemovesThePartialCopyAndKeepsTheSource) {
    auto source = folder / "tree";
    fs::create_directories(source);
    writeFile(source / "a", "a");
    // A FIFO is an entry the copy does not support. It stands beside an ordinary file, so the tree
    // can be partly copied when the failure comes.
    ASSERT_EQ(::mkfifo((source / "b").c_str(), 0600), 0);

    auto moved = Files::detail::moveByCopy(source, folder / "copy");
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error().code, ENOTSUP);
    // The error names the entry that could not be copied, not the tree that was to be moved.
    EXPECT_EQ(moved.error().path, source / "b");
    EXPECT_FALSE(fs::exists(folder / "copy"));
    EXPECT_EQ(names(*Files::contents(source)), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FilesTest, MoveAcrossFileSystemsCopies) {
    const fs::path other = "/dev/shm";
    struct stat here {
    }, there{};
    // Different device numbers mean that a plain rename cannot work between the two places.
    // Without a second file system the test has nothing to show and is skipped.
    if (::stat(folder.c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    // Pointing TMPDIR at the other file system makes the new temporary folder land there.
    Environment::ScopedOverride environment({{"TMPDIR", other.string()}});
    auto target = Files::makePrivateTemporaryFolder("velmo-files-other-");
    ASSERT_TRUE(target.has_value());

    fs::create_directories(folder / "tree");
    writeFile(folder / "tree" / "file", "across");
    auto moved = Files::moveItem(folder / "tree", *target / "tree");
    EXPECT_TRUE(moved.has_value());
    EXPECT_EQ(readFile(*target / "tree" / "file"), "across");
    EXPECT_FALSE(fs::exists(folder / "tree"));

    // The name "tree" is taken by the folder moved just before, so the refusal to replace is
    // checked across file systems too.
    writeFile(folder / "again", "x");
    auto refused = Files::moveItem(folder / "again", *target / "tree");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, EEXIST);
    EXPECT_TRUE(fs::exists(folder / "again"));
    // This folder lies outside the fixture's folder, so the test removes it itself.
    fs::remove_all(*target);
}

TEST_F(FilesTest, FoldersBeneathARootAreOpenedWithoutFollowingLinks) {
    fs::create_directories(folder / "root" / "a" / "b");
    fs::create_directories(folder / "outside");
    fs::create_directory_symlink(folder / "outside", folder / "root" / "link");
    fs::create_directory_symlink(folder / "outside", folder / "root" / "a" / "inner");
    writeFile(folder / "root" / "file", "");
    struct Case {
        const char* relative;
        int code; // 0: opens
    };
    // An empty path opens the root itself, and "." or a trailing slash changes nothing. A link is
    // refused in first, middle or last place, even though it leads to a real folder. ".." is
    // refused although "a/../a" would stay beneath the root, and so is an absolute path.
    for (const Case& c : std::vector<Case>{{"a/b", 0},
                                           {"", 0},
                                           {"a/./b/", 0},
                                           {"link", ELOOP},
                                           {"a/inner", ELOOP},
                                           {"link/x", ELOOP},
                                           {"file", ENOTDIR},
                                           {"a/missing", ENOENT},
                                           {"a/../a", EINVAL},
                                           {"/tmp", EINVAL}}) {
        SCOPED_TRACE(c.relative);
        auto opened = Files::openFolderBeneath(folder / "root", c.relative);
        EXPECT_EQ(opened ? 0 : opened.error().code, c.code);
    }

    // What is made through the descriptor stays in the folder it opened, though its path is now a link.
    auto b = Files::openFolderBeneath(folder / "root", "a/b");
    ASSERT_TRUE(b);
    fs::rename(folder / "root" / "a" / "b", folder / "root" / "a" / "moved");
    fs::create_directory_symlink(folder / "outside", folder / "root" / "a" / "b");
    // openat resolves "new" against the folder that the descriptor holds, so the rename and the
    // link now standing at the old path have no effect.
    Descriptor made(::openat(b->get(), "new", O_WRONLY | O_CREAT | O_EXCL, 0600));
    EXPECT_TRUE(made.valid());
    EXPECT_TRUE(fs::exists(folder / "root" / "a" / "moved" / "new"));
    EXPECT_TRUE(fs::is_empty(folder / "outside"));
}

TEST_F(FilesTest, AMoveBetweenOpenFoldersNeverReplaces) {
    fs::create_directories(folder / "from" / "tree");
    fs::create_directories(folder / "to");
    writeFile(folder / "from" / "file", "moved");
    writeFile(folder / "to" / "taken", "kept");
    // Both folders are held open and the items are given as bare names, so the move does not
    // resolve the folders' paths again.
    Descriptor from(::open((folder / "from").c_str(), O_RDONLY | O_DIRECTORY));
    Descriptor to(::open((folder / "to").c_str(), O_RDONLY | O_DIRECTORY));

    EXPECT_TRUE(Files::moveItemAt(from.get(), "tree", to.get(), "tree"));
    EXPECT_TRUE(fs::is_directory(folder / "to" / "tree"));
    auto refused = Files::moveItemAt(from.get(), "file", to.get(), "taken");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EEXIST);
    EXPECT_EQ(readFile(folder / "to" / "taken"), "kept");
    EXPECT_EQ(readFile(folder / "from" / "file"), "moved");
}

// --- Listing, times, temporary folders --------------------------------------------------------

TEST_F(FilesTest, ListingHasHiddenEntriesInByteOrder) {
    for (const char* name : {"b", ".hidden", "a", "B", "é", ".icloud"})
        writeFile(folder / name, "");
    fs::create_directory(folder / "dir");
    // Names compare by their bytes: "." is 0x2E, "B" is 0x42, "a" is 0x61, and "é" starts with
    // 0xC3 in UTF-8 and so comes last. A locale's collation would place "B" and "é" elsewhere.
    EXPECT_EQ(names(*Files::contents(folder)),
              (std::vector<std::string>{".hidden", ".icloud", "B", "a", "b", "dir", "é"}));
    EXPECT_TRUE(Files::contents(folder / "dir")->empty());

    auto missing = Files::contents(folder / "none");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ENOENT);
    auto notFolder = Files::contents(folder / "a");
    ASSERT_FALSE(notFolder.has_value());
    EXPECT_EQ(notFolder.error().code, ENOTDIR);
}

TEST_F(FilesTest, ModificationTimeKeepsNanoseconds) {
    auto file = folder / "f";
    writeFile(file, "x");
    // UTIME_OMIT leaves the access time alone. The largest nanosecond part, 999,999,999, shows
    // rounding at once, because it would carry into the next second.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 999'999'999}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(*Files::modificationTime(file), 1'700'000'000'999'999'999LL);

    // Nanoseconds count forward even before 1970: -2 s plus 500,000,000 ns is -1.5 s, hence
    // -1,500,000,000.
    const struct timespec early[2] = {{0, UTIME_OMIT}, {-2, 500'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), early, 0), 0);
    EXPECT_EQ(*Files::modificationTime(file), -1'500'000'000LL);

    auto missing = Files::modificationTime(folder / "none");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_EQ(missing.error().path, folder / "none");
}

TEST_F(FilesTest, TemporaryFoldersArePrivateAndNew) {
    Environment::ScopedOverride environment({{"TMPDIR", folder.string()}});
    auto first = Files::makePrivateTemporaryFolder("velmo-edit-");
    auto second = Files::makePrivateTemporaryFolder("velmo-edit-");
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*first, *second);
    for (const auto& made : {*first, *second}) {
        EXPECT_EQ(made.parent_path(), folder);
        // rfind with position 0 can only match at the start, so this checks the prefix.
        EXPECT_EQ(made.filename().string().rfind("velmo-edit-", 0), 0u);
        EXPECT_EQ(modeOf(made), 0700u);
    }

    // A prefix with a path separator could place the folder outside TMPDIR, so it is refused
    // before it can name one.
    auto escaping = Files::makePrivateTemporaryFolder("../velmo-");
    ASSERT_FALSE(escaping.has_value());
    EXPECT_EQ(escaping.error().code, EINVAL);
}

TEST_F(FilesTest, UserTemporaryFolderIsPrivateAndRefusesWhatOthersCouldHavePut) {
    const auto uid = std::to_string(::geteuid());
    {
        // In the runtime folder the name is plain "velmo"; under TMPDIR, below, it carries the
        // user id, which keeps users of a shared folder apart. The inner block ends this override
        // before the next begins.
        Environment::ScopedOverride environment({{"XDG_RUNTIME_DIR", folder.string()}});
        EXPECT_EQ(Files::userTemporaryFolder().value(), folder / "velmo");
    }
    Environment::ScopedOverride environment({{"TMPDIR", folder.string()}});
    const auto expected = folder / ("velmo-" + uid);
    EXPECT_EQ(Files::userTemporaryFolder().value(), expected);
    EXPECT_EQ(modeOf(expected), 0700u);
    // Opens the folder to others, so that the next call must find it, accept it as the user's own
    // and set 0700 again.
    fs::permissions(expected, fs::perms(0755));
    EXPECT_EQ(Files::userTemporaryFolder().value(), expected); // ours: closed again
    EXPECT_EQ(modeOf(expected), 0700u);
    // The name must be free, because each case below puts something else there.
    fs::remove(expected);

    // The link is refused with ELOOP although it leads to a real folder of the same user, so the
    // check must look at the link and not at its target.
    struct Case {
        std::function<void()> prepare;
        int error;
    } cases[] = {
        {[&] { fs::create_directory_symlink(folder, expected); }, ELOOP},
        {[&] { std::ofstream(expected) << "x"; }, ENOTDIR},
    };
    for (const auto& c : cases) {
        c.prepare();
        auto refused = Files::userTemporaryFolder();
        ASSERT_FALSE(refused.has_value()) << c.error;
        EXPECT_EQ(refused.error().code, c.error);
        EXPECT_EQ(refused.error().path, expected);
        fs::remove(expected);
    }

    // Only a privileged test run can give a folder to another user.
    fs::create_directory(expected);
    // The group argument -1 leaves the group unchanged. Where chown is not permitted, this last
    // check is passed over and the test still succeeds.
    if (::chown(expected.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0) {
        auto refused = Files::userTemporaryFolder();
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().code, EPERM);
    }
}

} // namespace

} // namespace velmo
