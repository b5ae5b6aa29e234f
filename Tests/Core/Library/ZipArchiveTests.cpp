/*
 * Runs ZipArchive against archives and folder trees built on the spot, some with header fields
 * rewritten so that they lie about sizes, types or names. Entry lists go through writeZip, then
 * where needed through patchCentralDirectory or declareSizes, and on to one ZipArchive step or to
 * stage, which chains the steps. Tests compare the error, and the unpacking ones also look at the
 * disk to see what a refused archive left behind. Each test has its own temporary root, and loops
 * clear "unzipped" between cases because unpacking needs a new destination.
 */
#include "Base/Files.h"
#include "Library/ZipArchive.h"
#include "Support/TemporaryFolder.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <locale.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace velmo {
namespace {

namespace fs = std::filesystem;

// ---- Archives made for the tests -----------------------------------------------------------------

struct Entry {
    enum class Type { file, folder, link };
    std::string name;
    Type type = Type::file;
    std::string data;      // file contents, or the link's target
    std::size_t zeros = 0; // more contents: this many zero bytes after `data`
};

Entry file(std::string name, std::string data = "x") {
    return {std::move(name), Entry::Type::file, std::move(data)};
}
Entry zeros(std::string name, std::size_t count) {
    return {std::move(name), Entry::Type::file, "", count};
}
Entry folder(std::string name) {
    return {std::move(name), Entry::Type::folder, ""};
}
Entry link(std::string name, std::string target) {
    return {std::move(name), Entry::Type::link, std::move(target)};
}

// Writes a zip archive with libarchive's writer, names stored exactly as given (non-ASCII ones
// marked as UTF-8), with the writer's options (such as "zip:zip64").
void writeZip(const fs::path& path, const std::vector<Entry>& entries, const std::string& options = "") {
    // libarchive consults the current locale when it stores a name that is not ASCII, so the
    // locale is set before the first header and kept until the archive is closed. uselocale
    // changes the calling thread alone and returns the earlier locale, which is put back at the
    // end.
    const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(utf8, static_cast<locale_t>(nullptr));
    const locale_t previous = ::uselocale(utf8);
    archive* writer = archive_write_new();
    ASSERT_EQ(archive_write_set_format_zip(writer), ARCHIVE_OK);
    if (!options.empty()) {
        ASSERT_EQ(archive_write_set_options(writer, options.c_str()), ARCHIVE_OK);
    }
    ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    const std::string zeroBlock(64 * 1024, '\0');
    for (const Entry& spec : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, spec.name.c_str());
        switch (spec.type) {
        case Entry::Type::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size has to be set before the header is written and must cover both parts of the
            // contents, since libarchive does not store data beyond it.
            archive_entry_set_size(entry, static_cast<la_int64_t>(spec.data.size() + spec.zeros));
            break;
        case Entry::Type::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case Entry::Type::link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_copy_symlink(entry, spec.data.c_str());
            break;
        }
        ASSERT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << archive_error_string(writer);
        if (spec.type == Entry::Type::file) {
            if (!spec.data.empty()) archive_write_data(writer, spec.data.data(), spec.data.size());
            // Writes at most 65,536 zeros at a time: 100,000 take one full block and then 34,464.
            for (std::size_t left = spec.zeros; left > 0;) {
                const std::size_t chunk = std::min(left, zeroBlock.size());
                archive_write_data(writer, zeroBlock.data(), chunk);
                left -= chunk;
            }
        }
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(writer), ARCHIVE_OK);
    archive_write_free(writer);
    ::uselocale(previous);
    ::freelocale(utf8);
}

// Reads four bytes in little-endian order, from the highest at `at` + 3 down, so 50 4b 01 02 gives
// 0x02014b50. Without the cast to unsigned char, a byte from 0x80 up could be sign-extended and
// set the higher bits. The caller must make sure that four bytes are there.
std::uint32_t get32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}
// The reverse of get32, lowest byte first. It overwrites in place, so the length of the archive
// and the offsets already found stay valid.
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Rewrites fields of the central directory entries, as a hostile archive would: `patch` gets the
// archive's bytes and the offset of each entry's central header, in order.
void patchCentralDirectory(const fs::path& path,
                           const std::function<void(std::string&, std::size_t, std::size_t)>& patch) {
    auto bytes = Files::readAll(path);
    ASSERT_TRUE(bytes.has_value());
    // Searches from the back because the end record closes the archive, while the same four bytes
    // could also occur earlier, inside file data.
    const std::size_t end = bytes->rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(end, std::string::npos);
    std::size_t at = get32(*bytes, end + 16);
    const std::size_t count = static_cast<unsigned char>((*bytes)[end + 10]) |
                              (static_cast<unsigned char>((*bytes)[end + 11]) << 8);
    for (std::size_t index = 0; index < count; ++index) {
        ASSERT_EQ(get32(*bytes, at), 0x02014b50u);
        // The lengths below are read from the same bytes after this call, so a patch must leave
        // the archive's length and the header's name, extra and comment lengths as they are, or
        // the next header is not found.
        patch(*bytes, at, index);
        const auto field = [&](std::size_t offset) {
            return static_cast<std::size_t>(static_cast<unsigned char>((*bytes)[at + offset]) |
                                            (static_cast<unsigned char>((*bytes)[at + offset + 1]) << 8));
        };
        // A central header has 46 fixed bytes, then the name, extra field and comment, whose
        // lengths stand at 28, 30 and 32. A 5-byte name with 10 bytes of extra field and no
        // comment moves on by 61.
        at += 46 + field(28) + field(30) + field(32);
    }
    ASSERT_TRUE(Files::writeAtomically(path, *bytes).has_value());
}

// Sets the uncompressed size that every entry declares, in the central directory and in the
// entry's own header, which then states its sizes itself instead of after the data.
void declareSizes(const fs::path& path, std::uint32_t size) {
    // The central header keeps the uncompressed size at 24 and the offset of the entry's own
    // header at 42. Both headers get the same size, so they agree with each other and differ from
    // the data.
    patchCentralDirectory(path, [&](std::string& bytes, std::size_t at, std::size_t) {
        put32(bytes, at + 24, size);
        const std::size_t local = get32(bytes, at + 42);
        // While this flag is set, a reader takes the sizes from a record after the data, and those
        // in the header may be zero. Clearing it makes the header's numbers count.
        bytes[local + 6] = static_cast<char>(bytes[local + 6] & ~0x08); // no data descriptor
        // The compressed size is copied over unchanged, since a reader now needs it here to know
        // where the compressed data ends.
        put32(bytes, local + 18, get32(bytes, at + 20));
        put32(bytes, local + 22, size);
    });
}

// ---- Expectations ------------------------------------------------------------------------------

::testing::AssertionResult passes(const Expected<void, ExtensionLoadError>& result) {
    if (result) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "failed with " << result.error().key << ": " << result.error().description();
}

::testing::AssertionResult failsWith(const Expected<void, ExtensionLoadError>& result,
                                     const ExtensionLoadError& expected) {
    if (result) return ::testing::AssertionFailure() << "passed, expected " << expected.key;
    if (result.error() == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "failed with " << result.error().key << " (" << result.error().description() << "), expected "
           << expected.key << " (" << expected.description() << ")";
}

ExtensionLoadError zipError(std::string key, std::vector<ErrorArg> args = {}) {
    return ExtensionLoadError::invalid(std::move(key), std::move(args));
}

// Every item below `folder`, as paths relative to it, sorted.
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> items;
    std::error_code error;
    // A folder that is missing or cannot be opened sets `error` and gives an empty list, so an
    // empty result does not prove that the folder exists. Symbolic links are listed but not
    // followed, which is the iterator's default.
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        items.push_back(fs::relative(it->path(), folder).string());
    std::sort(items.begin(), items.end());
    return items;
}

// The staging sequence over one archive, ending at the first failure.
Expected<void, ExtensionLoadError> stage(const fs::path& archive, const fs::path& staging,
                                         const ZipLimits& limits = {}) {
    // The order matters: the checks that read the archive come before the step that writes. Each
    // error is returned as it stands, so its key shows which kind of check refused, such as
    // tooLarge for declared sizes and unpackedTooLarge for real ones.
    if (auto r = ZipArchive::checkArchiveSize(archive, limits.maxArchiveBytes); !r) return r;
    if (auto r = ZipArchive::listArchive(archive); !r) return r;
    if (auto r = ZipArchive::archiveUncompressedSize(archive, limits.maxUncompressedBytes, limits.maxEntries);
        !r)
        return r;
    const fs::path unzipped = staging / "unzipped";
    if (auto r = ZipArchive::unpackArchive(archive, unzipped, limits); !r) return r;
    // Measures what lies on disk, where folders made for parents count too, so the number of items
    // can be higher than the number of entries in the archive.
    if (auto r = ZipArchive::measureUnpacked(unzipped, limits.maxUncompressedBytes, limits.maxEntries); !r)
        return r;
    return ZipArchive::checkUnpacked(unzipped);
}

class ZipArchiveTest : public ::testing::Test {
protected:
    // The archive, the staging folder and a folder beside them that hostile entries aim at.
    fs::path archivePath() const { return root_.path() / "Tool.vizivaruzov"; }
    fs::path staging() const { return root_.path() / "staging"; }
    fs::path outside() const { return root_.path() / "outside"; }

    void SetUp() override {
        // The archive is not made here, and "unzipped" is left out because unpackArchive has to
        // create it.
        fs::create_directory(staging());
        fs::create_directory(outside());
    }

    // Nothing was written beside the staging folder and the archive.
    void expectNothingOutside() const {
        // Looks at the names in the root as well, since an entry such as "../../x" would land
        // there and not in "outside". The archive must exist when this is called, as its name is
        // one of the three expected.
        EXPECT_EQ(tree(outside()), std::vector<std::string>{});
        std::vector<std::string> top;
        for (const auto& item : fs::directory_iterator(root_.path()))
            top.push_back(item.path().filename().string());
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"Tool.vizivaruzov", "outside", "staging"}));
    }

    TemporaryFolder root_;
};

// ---- Archive size ------------------------------------------------------------------------------

TEST_F(ZipArchiveTest, ArchiveSizeIsMeasuredInDecimalMegabytes) {
    struct Case {
        std::uintmax_t size;
        std::int64_t limit;
        std::optional<std::int64_t> megabytes; // nothing: passes
    };
    // The error gives the size of the archive, not the limit, cut down to whole megabytes:
    // 25,900,000 bytes give 25 against a limit of 10,000,000, and 1,000 bytes over a limit of 999
    // give 0. A size equal to the limit passes.
    const Case cases[] = {
        {10'000'000, 10'000'000, std::nullopt},
        {10'000'001, 10'000'000, 10},
        {25'900'000, 10'000'000, 25},
        {0, 0, std::nullopt},
        {1'000, 999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        { std::ofstream create(archivePath()); }
        fs::resize_file(archivePath(), c.size); // sparse: no disk used
        const auto result = ZipArchive::checkArchiveSize(archivePath(), c.limit);
        if (c.megabytes)
            EXPECT_TRUE(failsWith(result, zipError("error.zip.fileTooLarge", {*c.megabytes})));
        else
            EXPECT_TRUE(passes(result));
    }
    // A size that cannot be read counts as nothing.
    EXPECT_TRUE(passes(ZipArchive::checkArchiveSize(root_.path() / "missing.vizivaruzov", 0)));
}

// ---- Listing -----------------------------------------------------------------------------------

TEST_F(ZipArchiveTest, ListingRefusesTheFirstUnsafeEntry) {
    struct Case {
        const char* label;
        std::vector<Entry> entries;
        std::optional<ExtensionLoadError> error; // nothing: passes
    };
    // An unsafe path is reported by its full stored name, a link by its last part, so
    // "Tool.zozuvidozi/data" becomes "data". Parts are compared whole: "..hidden", "..." and "b.."
    // pass where ".." is refused. A backslash is refused even with no parent part beside it.
    const std::vector<Case> cases = {
        {"package", {folder("Tool.zozuvidozi/"), file("Tool.zozuvidozi/Config.yaml")}, std::nullopt},
        {"parent at the start", {file("../evil.txt")}, zipError("error.zip.unsafePath", {"../evil.txt"})},
        {"absolute", {file("/etc/x")}, zipError("error.zip.unsafePath", {"/etc/x"})},
        {"parent inside", {file("a/../b")}, zipError("error.zip.unsafePath", {"a/../b"})},
        {"parent at the end", {folder("a/../")}, zipError("error.zip.unsafePath", {"a/../"})},
        {"backslash", {file("a\\b.txt")}, zipError("error.zip.unsafePath", {"a\\b.txt"})},
        {"backslash parent", {file("..\\evil.txt")}, zipError("error.zip.unsafePath", {"..\\evil.txt"})},
        {"two full stops in a longer part",
         {file("..hidden/x"), file("a/.../b"), file("a../b..")},
         std::nullopt},
        {"first unsafe name",
         {file("ok"), file("../one"), file("/two")},
         zipError("error.zip.unsafePath", {"../one"})},
        {"link",
         {file("Tool.zozuvidozi/Config.yaml"), link("Tool.zozuvidozi/data", "/etc")},
         zipError("error.zip.containsSymlink", {"data"})},
        {"link inside hidden folder",
         {link("__MACOSX/._link", "x")},
         zipError("error.zip.containsSymlink", {"._link"})},
        {"link to an outside folder, then an entry through it",
         {link("escape", "/tmp"), file("escape/evil.txt")},
         zipError("error.zip.containsSymlink", {"escape"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeZip(archivePath(), c.entries);
        const auto result = ZipArchive::listArchive(archivePath());
        if (c.error)
            EXPECT_TRUE(failsWith(result, *c.error));
        else
            EXPECT_TRUE(passes(result));
    }
}

TEST_F(ZipArchiveTest, ListingRefusesEntriesThatAreNeitherFileNorFolder) {
    // Types the writer will not make are set in the stored mode, as a hostile archive does, also
    // in an entry that claims to come from a system without such modes (made by 0).
    struct Case {
        const char* label;
        std::uint32_t mode;
        // Names the system that stored the entry, in the upper byte of the "version made by"
        // field; 3 is Unix.
        std::uint8_t madeBy;
        ExtensionLoadError error;
    };
    const Case cases[] = {
        {"character device", S_IFCHR | 0644, 3, zipError("error.zip.unsupportedEntry", {"dev/null"})},
        {"block device", S_IFBLK | 0644, 3, zipError("error.zip.unsupportedEntry", {"dev/null"})},
        {"named pipe", S_IFIFO | 0644, 3, zipError("error.zip.unsupportedEntry", {"dev/null"})},
        {"socket", S_IFSOCK | 0644, 3, zipError("error.zip.unsupportedEntry", {"dev/null"})},
        {"device from another system", S_IFCHR | 0644, 0,
         zipError("error.zip.unsupportedEntry", {"dev/null"})},
        {"link from another system", S_IFLNK | 0777, 0, zipError("error.zip.containsSymlink", {"null"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeZip(archivePath(), {file("ok"), file("dev/null")});
        patchCentralDirectory(archivePath(), [&](std::string& bytes, std::size_t at, std::size_t index) {
            if (index != 1) return;
            // The mode belongs in the upper 16 bits of the external attributes: S_IFCHR | 0644 is
            // 0x21a4 on Linux and is stored as 0x21a40000. Entry 0, "ok", keeps its mode, so the
            // refusal has to come from the second entry.
            put32(bytes, at + 38, c.mode << 16);
            bytes[at + 5] = static_cast<char>(c.madeBy);
        });
        EXPECT_TRUE(failsWith(ZipArchive::listArchive(archivePath()), c.error));
        // Unpacking checks each entry again, so skipping the listing writes no such item either:
        // it refuses the entry, or (pipes and sockets) writes it as a plain file.
        const fs::path unzipped = staging() / "unzipped";
        if (ZipArchive::unpackArchive(archivePath(), unzipped, {}))
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(unzipped / "dev/null")));
        else
            EXPECT_FALSE(fs::exists(unzipped));
        // Clears what a case may have written, or the next unpacking would fail on it. It is no
        // error for remove_all if nothing is there.
        fs::remove_all(unzipped);
    }
}

TEST_F(ZipArchiveTest, ArchivesThatCannotBeReadFailToList) {
    const std::string name = "Tool.vizivaruzov";
    writeZip(archivePath(), {file("Tool.zozuvidozi/Config.yaml", "name: Tool")});
    const std::string whole = *Files::readAll(archivePath());
    // The second case is a bare end record of 22 bytes, a well-formed zip without entries, and is
    // refused all the same. Taking 30 bytes off the end removes that record and the last 8 bytes
    // of the directory. The last case keeps the end record but loses the front half, so the
    // offsets no longer fit.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"no entries", std::string("PK\x05\x06", 4) + std::string(18, '\0')},
        {"not an archive", "name: Tool\n"},
        {"cut short", whole.substr(0, whole.size() - 30)},
        {"directory cut off", whole.substr(whole.size() / 2)},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(Files::writeAtomically(archivePath(), bytes).has_value());
        EXPECT_TRUE(
            failsWith(ZipArchive::listArchive(archivePath()), zipError("error.zip.listFailed", {name})));
        // The staging sequence stops there, before the size summary is asked for.
        EXPECT_TRUE(failsWith(stage(archivePath(), staging()), zipError("error.zip.listFailed", {name})));
        EXPECT_EQ(tree(staging()), std::vector<std::string>{});
    }
    EXPECT_TRUE(failsWith(ZipArchive::listArchive(root_.path()),
                          zipError("error.zip.listFailed", {root_.path().filename().string()})));
}

// ---- Declared size -----------------------------------------------------------------------------

TEST_F(ZipArchiveTest, DeclaredCountAndSizeAreHeldToTheLimits) {
    struct Case {
        const char* label;
        std::size_t files;
        std::uint32_t bytesEach; // declared
        ZipLimits limits;
        std::optional<std::pair<std::int64_t, std::int64_t>> tooLarge; // count, megabytes
    };
    // 2,000 files of 25,000 bytes are exactly 50,000,000 and pass under the default limits. 2,001
    // × 24,975 is 49,974,975, so the count alone refuses it and the error says 49 megabytes. 10 ×
    // 5,000,001 is 50,000,010 and fails on size. The lowered rows allow 1,000 bytes and 2 entries,
    // and their 1,200 bytes show as 0 megabytes.
    const std::vector<Case> cases = {
        {"at both limits", 2'000, 25'000, {}, std::nullopt},
        {"one file too many", 2'001, 24'975, {}, std::pair<std::int64_t, std::int64_t>{2'001, 49}},
        {"one byte too many", 10, 5'000'001, {}, std::pair<std::int64_t, std::int64_t>{10, 50}},
        {"lowered limits", 3, 400, {1'000, 2, 1'000}, std::pair<std::int64_t, std::int64_t>{3, 0}},
        {"lowered size limit", 2, 600, {1'000, 2, 1'000}, std::pair<std::int64_t, std::int64_t>{2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < c.files; ++i)
            entries.push_back(file("Tool.zozuvidozi/f" + std::to_string(i)));
        writeZip(archivePath(), entries);
        // The files really hold one byte each; the rewritten headers give the wanted total without
        // 50 megabytes of data.
        declareSizes(archivePath(), c.bytesEach);
        const auto result = ZipArchive::archiveUncompressedSize(archivePath(), c.limits.maxUncompressedBytes,
                                                                c.limits.maxEntries);
        if (c.tooLarge)
            EXPECT_TRUE(
                failsWith(result, zipError("error.zip.tooLarge", {c.tooLarge->first, c.tooLarge->second})));
        else
            EXPECT_TRUE(passes(result));
    }
}

TEST_F(ZipArchiveTest, DeclaredSizeThatCannotBeReadFailsTheCheck) {
    writeZip(archivePath(), {file("a"), file("b")});
    ASSERT_TRUE(passes(ZipArchive::archiveUncompressedSize(archivePath(), 50'000'000, 2'000)));
    auto bytes = *Files::readAll(archivePath());
    // The end record claims more entries than the directory holds.
    const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    // These are the low bytes of the entry counts for this disk and in total. Both go from 2 to
    // 255, so they still agree with each other, but the directory ends after two entries.
    bytes[end + 8] = bytes[end + 10] = static_cast<char>(0xff);
    ASSERT_TRUE(Files::writeAtomically(archivePath(), bytes).has_value());
    EXPECT_TRUE(failsWith(ZipArchive::archiveUncompressedSize(archivePath(), 50'000'000, 2'000),
                          zipError("error.zip.sizeCheckFailed", {"Tool.vizivaruzov"})));
}

// ---- Unpacking ---------------------------------------------------------------------------------

TEST_F(ZipArchiveTest, UnpackingKeepsTheStoredPathsAndContents) {
    struct Case {
        const char* label;
        std::vector<Entry> entries;
        std::string options;
        std::vector<std::string> tree;
    };
    // Folders need no entry of their own: "lib" and "lib/deep" have none and still appear, made as
    // parents of code.js. A "./" entry stands for the destination itself and adds no item.
    const std::vector<Case> cases = {
        {"package",
         {folder("Tool.zozuvidozi/"), file("Tool.zozuvidozi/Config.yaml", "name: Tool\n"),
          file("Tool.zozuvidozi/lib/deep/code.js", "run()"), file(".hidden", "h"),
          zeros("Tool.zozuvidozi/blob", 100'000)},
         "",
         {".hidden", "Tool.zozuvidozi", "Tool.zozuvidozi/Config.yaml", "Tool.zozuvidozi/blob",
          "Tool.zozuvidozi/lib", "Tool.zozuvidozi/lib/deep", "Tool.zozuvidozi/lib/deep/code.js"}},
        {"zip64 records",
         {file("Tool.zozuvidozi/Config.yaml", "name: Tool\n")},
         "zip:zip64",
         {"Tool.zozuvidozi", "Tool.zozuvidozi/Config.yaml"}},
        {"names in UTF-8 whatever the locale",
         {file("Tool.zozuvidozi/Caf\xc3\xa9 \xed\x95\x9c.txt", "x")},
         "",
         {"Tool.zozuvidozi", "Tool.zozuvidozi/Caf\xc3\xa9 \xed\x95\x9c.txt"}},
        // Which package folder is used is decided after the checks; they pass every folder.
        {"two package folders",
         {file("One.zozuvidozi/Config.yaml"), file("Two.zozuvidozi/Config.yaml")},
         "",
         {"One.zozuvidozi", "One.zozuvidozi/Config.yaml", "Two.zozuvidozi", "Two.zozuvidozi/Config.yaml"}},
        {"no package folder", {file("README.txt")}, "", {"README.txt"}},
        {"a folder entry for the top", {folder("./"), file("README.txt")}, "", {"README.txt"}},
    };
    const fs::path unzipped = staging() / "unzipped";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeZip(archivePath(), c.entries, c.options);
        ASSERT_TRUE(passes(stage(archivePath(), staging())));
        EXPECT_EQ(tree(unzipped), c.tree);
        for (const Entry& entry : c.entries) {
            if (entry.type != Entry::Type::file) continue;
            EXPECT_EQ(fs::file_size(unzipped / entry.name), entry.data.size() + entry.zeros) << entry.name;
        }
        expectNothingOutside();
        fs::remove_all(unzipped);
    }
    // The loop compares sizes, which wrong bytes of the right length would pass, so one archive is
    // unpacked again and its text compared.
    writeZip(archivePath(), {file("Tool.zozuvidozi/Config.yaml", "name: Tool\n")});
    ASSERT_TRUE(passes(stage(archivePath(), staging())));
    EXPECT_EQ(*Files::readAll(unzipped / "Tool.zozuvidozi/Config.yaml"), "name: Tool\n");
}

TEST_F(ZipArchiveTest, UnpackingNeedsANewDestination) {
    writeZip(archivePath(), {file("Config.yaml")});
    fs::create_directory(staging() / "unzipped");
    ASSERT_TRUE(Files::writeAtomically(staging() / "unzipped/keep", "mine").has_value());
    EXPECT_TRUE(failsWith(ZipArchive::unpackArchive(archivePath(), staging() / "unzipped", {}),
                          zipError("error.zip.unpackFailed", {"Tool.vizivaruzov"})));
    // What stood there is left alone.
    EXPECT_EQ(tree(staging()), (std::vector<std::string>{"unzipped", "unzipped/keep"}));
    // The parent folder must exist as well: unpacking creates "unzipped" but not the folders above
    // it.
    EXPECT_TRUE(failsWith(ZipArchive::unpackArchive(archivePath(), staging() / "missing/unzipped", {}),
                          zipError("error.zip.unpackFailed", {"Tool.vizivaruzov"})));
}

TEST_F(ZipArchiveTest, UnpackingStopsAtTheRealSizeWhateverTheArchiveDeclares) {
    // Allows 1,000,000 unpacked bytes, 20 entries and an archive of 10,000,000 bytes.
    const ZipLimits limits{1'000'000, 20, 10'000'000};
    struct Case {
        const char* label;
        std::vector<Entry> entries;
        std::optional<std::uint32_t> declared; // every entry's declared size, when it lies
        ExtensionLoadError error;
    };
    // The 21 files called "same" count as 21 entries although they share one path, and their 21
    // bytes show as 0 megabytes. In the last case each file of 600,000 bytes is under the limit,
    // and it is the running total of 1,200,000 that goes over.
    const std::vector<Case> cases = {
        // Honest bombs are refused on what they declare, before anything is written.
        {"declared size",
         {zeros("bomb", 2'000'000)},
         std::nullopt,
         zipError("error.zip.tooLarge", {std::int64_t{1}, std::int64_t{2}})},
        {"declared entries", std::vector<Entry>(21, file("same")), std::nullopt,
         zipError("error.zip.tooLarge", {std::int64_t{21}, std::int64_t{0}})},
        // An archive that understates its size is stopped while it is unpacked.
        {"real size", {zeros("bomb", 2'000'000)}, 10u, zipError("error.zip.unpackedTooLarge")},
        {"real size over several files",
         {zeros("a", 600'000), zeros("b", 600'000)},
         10u,
         zipError("error.zip.unpackedTooLarge")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeZip(archivePath(), c.entries);
        // Ten bytes per entry are well within the limits, so the declared-size check lets the
        // archive through and the refusal has to come from unpacking.
        if (c.declared) declareSizes(archivePath(), *c.declared);
        EXPECT_TRUE(failsWith(stage(archivePath(), staging(), limits), c.error));
        // Unpacking may already have written something when it stops, so an empty staging folder
        // shows that it removes its own destination on failure.
        EXPECT_EQ(tree(staging()), std::vector<std::string>{});
        expectNothingOutside();
    }
}

TEST_F(ZipArchiveTest, UnpackedFilesHoldWhatWasWrittenWhateverTheArchiveDeclares) {
    struct Case {
        const char* label;
        std::uint32_t declared;
    };
    // Unpacking alone: the declared-size check before it would refuse the first case.
    const Case cases[] = {{"declares more (a sparse file of any size)", 4'000'000'000u},
                          {"declares less", 10}};
    // 4,000,000,000 still fits the 32-bit size field. For Config.yaml the value 10 is the true
    // length, so in the second case the blob alone is understated.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeZip(archivePath(),
                 {zeros("Tool.zozuvidozi/blob", 100'000), file("Tool.zozuvidozi/Config.yaml", "name: Tool")});
        declareSizes(archivePath(), c.declared);
        ASSERT_TRUE(passes(ZipArchive::unpackArchive(archivePath(), staging() / "unzipped", {})));
        // A file stretched to the declared size would show 4,000,000,000 here, and one cut off at
        // it would show 10.
        EXPECT_EQ(fs::file_size(staging() / "unzipped/Tool.zozuvidozi/blob"), 100'000u);
        EXPECT_EQ(*Files::readAll(staging() / "unzipped/Tool.zozuvidozi/Config.yaml"), "name: Tool");
        fs::remove_all(staging() / "unzipped");
    }
}

TEST_F(ZipArchiveTest, UnpackingCountsEntriesAsItGoes) {
    const ZipLimits limits{50'000'000, 20, 10'000'000};
    std::vector<Entry> entries;
    for (int i = 0; i < 21; ++i)
        entries.push_back(file("f" + std::to_string(i)));
    writeZip(archivePath(), entries);
    EXPECT_TRUE(failsWith(ZipArchive::unpackArchive(archivePath(), staging() / "unzipped", limits),
                          zipError("error.zip.unpackedTooLarge")));
    EXPECT_FALSE(fs::exists(staging() / "unzipped"));
    // One entry less makes exactly 20, which passes. The destination of the failed call must be
    // gone by now, or this unpacking would be refused because of it.
    entries.pop_back();
    writeZip(archivePath(), entries);
    EXPECT_TRUE(passes(ZipArchive::unpackArchive(archivePath(), staging() / "unzipped", limits)));
    EXPECT_EQ(tree(staging() / "unzipped").size(), 20u);
}

TEST_F(ZipArchiveTest, HostileEntriesWriteNothingOutsideTheDestination) {
    // Unpacking alone, without the listing before it, still refuses them.
    const std::string outsideFile = (outside() / "evil.txt").string();
    struct Case {
        const char* label;
        std::vector<Entry> entries;
        std::string refusedKey;
    };
    // The first case has a good entry before the bad one, so something may already be written when
    // the refusal comes. The deep path goes down two folders and up three, which ends above the
    // destination. A link is refused for itself, before an entry could go through it.
    const std::vector<Case> cases = {
        {"parent path", {file("ok"), file("../outside/evil.txt")}, "error.zip.unsafePath"},
        {"deep parent path", {file("a/b/../../../outside/evil.txt")}, "error.zip.unsafePath"},
        {"absolute path", {file(outsideFile)}, "error.zip.unsafePath"},
        {"link to an outside folder, then an entry through it",
         {link("escape", outside().string()), file("escape/evil.txt")},
         "error.zip.containsSymlink"},
        {"link to an outside file", {link("evil.txt", outsideFile)}, "error.zip.containsSymlink"},
        {"a file in the destination's place", {file("./.")}, "error.zip.unpackFailed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeZip(archivePath(), c.entries);
        const auto unpacked = ZipArchive::unpackArchive(archivePath(), staging() / "unzipped", {});
        // Ends the test if the archive was accepted, because there is no error to read below in
        // that case.
        ASSERT_FALSE(unpacked.has_value());
        EXPECT_EQ(unpacked.error().key, c.refusedKey);
        EXPECT_FALSE(fs::exists(staging() / "unzipped"));
        // And the whole sequence refuses them at the listing.
        const auto staged = stage(archivePath(), staging());
        ASSERT_FALSE(staged.has_value());
        EXPECT_EQ(staged.error().key, c.refusedKey);
        // The relative paths lead from "unzipped" into the staging folder, to
        // "staging/outside/evil.txt", so staging must be empty as well as the folder beside it.
        EXPECT_EQ(tree(staging()), std::vector<std::string>{});
        expectNothingOutside();
    }
}

TEST_F(ZipArchiveTest, EntryHeadersThatDisagreeWithTheDirectoryAreCheckedAgain) {
    // The directory names a harmless entry; the entry's own header, which extraction reads,
    // names a path outside. The listing passes; unpacking checks the names it really uses.
    writeZip(archivePath(), {file("first.txt"), file("aa/outside/evil.txt", "evil")});
    patchCentralDirectory(archivePath(), [](std::string& bytes, std::size_t at, std::size_t index) {
        // The entry's own header has its name 30 bytes in. Two bytes replace two, "aa" by "..", so
        // lengths and offsets still hold while the directory goes on saying "aa/outside/evil.txt".
        if (index == 1) bytes.replace(get32(bytes, at + 42) + 30, 2, "..");
    });
    ASSERT_TRUE(passes(ZipArchive::listArchive(archivePath())));
    EXPECT_TRUE(failsWith(stage(archivePath(), staging()),
                          zipError("error.zip.unsafePath", {"../outside/evil.txt"})));
    // first.txt was a good entry ahead of the refused one and is gone too: one refusal undoes the
    // whole unpacking.
    EXPECT_EQ(tree(staging()), std::vector<std::string>{});
    expectNothingOutside();
}

// ---- The unpacked tree -------------------------------------------------------------------------

// Makes files (sparse, of the given size) and folders below `root`; a name ending in "/" is a
// folder, "name -> target" a symbolic link.
void makeTree(const fs::path& root, const std::vector<std::pair<std::string, std::uintmax_t>>& items) {
    for (const auto& [name, size] : items) {
        // The arrow is looked for first, so "b -> /dev/zero" makes a link `b` and its size is
        // ignored; 4 is the length of " -> ". The target is stored as text and need not exist,
        // which lets a case make a dangling link.
        const std::size_t arrow = name.find(" -> ");
        if (arrow != std::string::npos) {
            fs::create_directories((root / name.substr(0, arrow)).parent_path());
            fs::create_symlink(name.substr(arrow + 4), root / name.substr(0, arrow));
        } else if (name.back() == '/') {
            fs::create_directories(root / name);
        } else {
            fs::create_directories((root / name).parent_path());
            // The file has to exist before resize_file can extend it. Its size is then set without
            // writing data, so files of 25,000,000 bytes cost little.
            std::ofstream(root / name).close();
            fs::resize_file(root / name, size);
        }
    }
}

TEST_F(ZipArchiveTest, UnpackedTreeIsMeasuredItemByItem) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::uintmax_t>> items;
        ZipLimits limits;
        bool tooLarge;
    };
    // The two big rows hold 50,000,000 bytes and one more, on either side of the default limit.
    // "a", "__MACOSX" and "._a" are three items against a limit of 2. In the last row "c" fills
    // the 1,000 bytes exactly, so one byte counted for the folder or the link would fail it.
    const std::vector<Case> cases = {
        {"within the limits", {{"Tool.zozuvidozi/Config.yaml", 100}, {"Tool.zozuvidozi/lib/", 0}}, {}, false},
        {"exactly the byte limit", {{"a", 25'000'000}, {"b/c", 25'000'000}}, {}, false},
        {"one byte more", {{"a", 25'000'000}, {"b/c", 25'000'001}}, {}, true},
        {"hidden items count", {{"a", 1}, {"__MACOSX/", 0}, {"__MACOSX/._a", 1}}, {1'000, 2, 1'000}, true},
        {"hidden bytes count", {{".a", 600}, {".b", 600}}, {1'000, 10, 1'000}, true},
        {"links and folders add no bytes",
         {{"a/", 0}, {"b -> /dev/zero", 0}, {"c", 1'000}},
         {1'000, 10, 1'000},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path unzipped = staging() / "unzipped";
        makeTree(unzipped, c.items);
        const auto result =
            ZipArchive::measureUnpacked(unzipped, c.limits.maxUncompressedBytes, c.limits.maxEntries);
        if (c.tooLarge)
            EXPECT_TRUE(failsWith(result, zipError("error.zip.unpackedTooLarge")));
        else
            EXPECT_TRUE(passes(result));
        fs::remove_all(unzipped);
    }
}

TEST_F(ZipArchiveTest, FoldersCountAsItemsOfTheUnpackedTree) {
    // 1,500 files in 600 folders, plus the package folder: 2,101 items, whatever the archive
    // declared.
    std::vector<std::pair<std::string, std::uintmax_t>> items;
    for (int folder = 0; folder < 600; ++folder) {
        const std::string name = "Tool.zozuvidozi/d" + std::to_string(folder) + "/";
        items.push_back({name, 0});
        for (int file = 0; file < (folder < 300 ? 3 : 2); ++file)
            items.push_back({name + "f" + std::to_string(file), 1});
    }
    makeTree(staging() / "unzipped", items);
    // The 1,500 files alone would fit in 2,000 items, and their 1,500 bytes are far below the byte
    // limit, so it is the folders that go over.
    EXPECT_TRUE(failsWith(ZipArchive::measureUnpacked(staging() / "unzipped", 50'000'000, 2'000),
                          zipError("error.zip.unpackedTooLarge")));
    // Passing at exactly 2,101 shows that "unzipped" itself is not counted as an item.
    EXPECT_TRUE(passes(ZipArchive::measureUnpacked(staging() / "unzipped", 50'000'000, 2'101)));
}

TEST_F(ZipArchiveTest, SymbolicLinksAnywhereInTheTreeAreRefused) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::uintmax_t>> items;
        std::optional<std::string> link; // the name the error gives; nothing: passes
    };
    // The target makes no difference: an outside folder, a parent inside the tree and a missing
    // name are refused alike, so the check has to look at the link and not follow it. Hidden items
    // such as ".git/HEAD" are no reason to refuse.
    const std::vector<Case> cases = {
        {"plain package",
         {{"Tool.zozuvidozi/Config.yaml", 10}, {"Tool.zozuvidozi/.git/HEAD", 1}},
         std::nullopt},
        {"link at the top", {{"Tool.zozuvidozi -> /etc", 0}}, "Tool.zozuvidozi"},
        {"deep link",
         {{"Tool.zozuvidozi/Config.yaml", 1}, {"Tool.zozuvidozi/a/b/c/data -> ../../..", 0}},
         "data"},
        {"link in a hidden folder",
         {{"__MACOSX/._Tool -> /", 0}, {"Tool.zozuvidozi/Config.yaml", 1}},
         "._Tool"},
        {"dangling link", {{"Tool.zozuvidozi/gone -> missing", 0}}, "gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path unzipped = staging() / "unzipped";
        makeTree(unzipped, c.items);
        const auto result = ZipArchive::checkUnpacked(unzipped);
        if (c.link)
            EXPECT_TRUE(failsWith(result, zipError("error.zip.containsSymlink", {*c.link})));
        else
            EXPECT_TRUE(passes(result));
        fs::remove_all(unzipped);
    }
    // A folder that is not there cannot be walked, and so passes.
    EXPECT_TRUE(passes(ZipArchive::checkUnpacked(staging() / "missing")));
}

// Runs `check` in a child process as a user that cannot read a folder whose permissions are taken
// away (root reads everything); its exit code is the result.
int exitCodeUnprivileged(const std::function<int()>& check) {
    const pid_t child = ::fork();
    // The child ends through _exit, which runs no destructors or exit handlers, so it does not
    // clean up the temporary folders that the parent still uses.
    if (child == 0) {
        // The group goes first: after setuid the process is no longer root and may not change it.
        // 90 is none of the results that the checks return, so a failed switch shows up as an
        // unexpected value.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        ::_exit(check());
    }
    int status = 0;
    // -1 stands for a child that could not be started or waited for, or that did not exit
    // normally. An exit status lies between 0 and 255, so the two cannot be confused.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Whether a user other than the owner can pass through every folder from the root down to
// `folder`.
bool othersCanEnter(const fs::path& folder) {
    // Climbs up to the root, which is its own parent: for /tmp/x it looks at /tmp/x, /tmp and /.
    // One folder that others cannot pass, or that cannot be examined, closes the whole path.
    for (fs::path at = folder;; at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
        if (at == at.parent_path()) return true;
    }
}

TEST_F(ZipArchiveTest, UnreadableFoldersFailTheLinkCheckButNotTheMeasure) {
    // The child that root runs as another user must reach the tree: where the temporary folder is
    // closed to others (a private TMPDIR), the tree goes into the shared /tmp instead.
    std::optional<TemporaryFolder> reachable;
    fs::path base = root_.path();
    // Starts at the parent because the permissions of `base` itself are set further down. Without
    // root the child keeps the test's own user, who can reach the folder anyway.
    if (::geteuid() == 0 && !othersCanEnter(base.parent_path())) {
        if (!othersCanEnter("/tmp"))
            GTEST_SKIP() << "neither " << base.parent_path()
                         << " nor /tmp lets another user through, and root reads every folder";
        // The optional is declared outside this block so that the second folder lives until the
        // end of the test.
        reachable.emplace("velmo-zip-", "/tmp");
        base = reachable->path();
    }
    // The walk goes through the staging folder: let the unprivileged child in.
    const fs::path staged = base / "staging";
    fs::create_directories(staged);
    fs::permissions(base, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(staged, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const fs::path unzipped = staged / "unzipped";
    // The package folder, Config.yaml and "locked" are three items that can be seen; "inner"
    // cannot once its folder is closed. The limit of 4 used for the measure leaves room for them.
    makeTree(unzipped, {{"Tool.zozuvidozi/Config.yaml", 1}, {"Tool.zozuvidozi/locked/inner", 1}});
    for (const fs::path& folder : {unzipped, unzipped / "Tool.zozuvidozi"})
        fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Comes after the tree is made, since nothing could be created inside "locked" later without
    // root's rights. The owner is shut out too, which covers a child that keeps the test's user.
    fs::permissions(unzipped / "Tool.zozuvidozi/locked", fs::perms::none);

    enum : int { passed = 0, unreadable = 1, link = 2, other = 3 };
    // Runs in the child, where a failed EXPECT would not reach the parent's report, so the outcome
    // is reduced to a number for the exit code.
    const auto outcome = [&] {
        const auto result = ZipArchive::checkUnpacked(unzipped);
        if (result) return passed;
        if (result.error().key == "error.zip.containsSymlink") return link;
        // get_if gives null when the argument is not text, and the test of `text` below then leads
        // to `other` instead of reading through it.
        const auto* text = std::get_if<std::string>(&result.error().args.front());
        return result.error().key == "error.zip.unreadableItem" && text &&
                       text->find("locked") != std::string::npos
                   ? unreadable
                   : other;
    };
    EXPECT_EQ(exitCodeUnprivileged(outcome), unreadable);
    // The walk ends at the folder without failing the measure.
    EXPECT_EQ(exitCodeUnprivileged(
                  [&] { return ZipArchive::measureUnpacked(unzipped, 1'000, 4) ? passed : other; }),
              passed);
    // A link met before the unreadable folder decides.
    makeTree(unzipped, {{"Tool.zozuvidozi/a-link -> Config.yaml", 0}});
    // The new link stands beside "locked", which is still closed, so the tree now holds both
    // reasons to refuse and the link is the one expected.
    EXPECT_EQ(exitCodeUnprivileged(outcome), link);
}

} // namespace
} // namespace velmo
