// Treats arbitrary bytes as a zipped package and runs every archive check on it, the unpacking
// also on its own as if the listing had passed. What must hold for every input: each check fails
// only with its own keys; the listing and the size check agree on whether the archive can be read;
// a failed unpacking leaves no destination; a successful one leaves only regular files and folders
// inside the destination, within the limits; nothing is ever written anywhere else; and the
// unpacked tree passes the link check.

#include "Base/Files.h"
#include "Base/Text.h"
#include "Library/ZipArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <variant>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

// Small limits keep every run quick; the checks do not depend on their size.
constexpr ZipLimits limits{200'000, 64, 1'000'000};

// One private folder per process: the archive, the staging folder and an empty folder beside it
// that hostile entries aim at ("../outside/...").
const fs::path& workFolder() {
    static const fs::path folder = [] {
        auto made = Files::makePrivateTemporaryFolder("velmo-zip-fuzz-");
        if (!made) std::abort();
        fs::create_directory(*made / "staging");
        fs::create_directory(*made / "outside");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(workFolder(), ignored);
        });
        return *made;
    }();
    return folder;
}

void expectKey(const Expected<void, ExtensionLoadError>& result,
               std::initializer_list<std::string_view> keys) {
    if (result) return;
    const ExtensionLoadError& error = result.error();
    if (error.kind != ExtensionLoadError::Kind::invalid) std::abort();
    for (std::string_view key : keys) {
        if (error.key != key) continue;
        for (const ErrorArg& arg : error.args) {
            if (const auto* text = std::get_if<std::string>(&arg); text && !Text::isValidUTF8(*text))
                std::abort();
        }
        return;
    }
    std::abort();
}

// Regular files and folders only, at most `maxFiles` files holding at most `maxBytes` in all.
void expectPlainTree(const fs::path& folder, std::int64_t maxFiles, std::int64_t maxBytes) {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) std::abort();
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) != 0) std::abort();
        if (S_ISREG(status.st_mode)) {
            ++files;
            bytes += status.st_size;
        } else if (!S_ISDIR(status.st_mode)) {
            std::abort();
        }
    }
    if (error || files > maxFiles || bytes > maxBytes) std::abort();
}

// The work folder holds the archive, the staging folder with at most `unzipped` in it, and the
// untouched empty folder beside them.
void expectNothingElse(bool unzipped) {
    const fs::path& work = workFolder();
    std::size_t top = 0;
    for (const auto& item : fs::directory_iterator(work)) {
        const std::string name = item.path().filename().string();
        if (name != "archive.vizivaruzov" && name != "staging" && name != "outside") std::abort();
        ++top;
    }
    if (top != 3 || !fs::is_empty(work / "outside")) std::abort();
    std::size_t staged = 0;
    for (const auto& item : fs::directory_iterator(work / "staging")) {
        if (item.path().filename() != "unzipped") std::abort();
        ++staged;
    }
    if (staged != (unzipped ? 1u : 0u)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path archive = workFolder() / "archive.vizivaruzov";
    const fs::path destination = workFolder() / "staging" / "unzipped";
    if (!Files::writeAtomically(archive, std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();

    const auto sized = ZipArchive::checkArchiveSize(archive, limits.maxArchiveBytes);
    if (sized.has_value() != (static_cast<std::int64_t>(size) <= limits.maxArchiveBytes)) std::abort();

    const auto listed = ZipArchive::listArchive(archive);
    expectKey(listed, {"error.zip.listFailed", "error.zip.unsafePath", "error.zip.containsSymlink",
                       "error.zip.unsupportedEntry"});
    const auto declared =
        ZipArchive::archiveUncompressedSize(archive, limits.maxUncompressedBytes, limits.maxEntries);
    expectKey(declared, {"error.zip.tooLarge", "error.zip.sizeCheckFailed"});
    const bool unreadable = !listed && listed.error().key == "error.zip.listFailed";
    if (unreadable != (!declared && declared.error().key == "error.zip.sizeCheckFailed")) std::abort();

    const auto unpacked = ZipArchive::unpackArchive(archive, destination, limits);
    expectKey(unpacked, {"error.zip.unpackFailed", "error.zip.unpackedTooLarge", "error.zip.unsafePath",
                         "error.zip.containsSymlink", "error.zip.unsupportedEntry"});
    expectNothingElse(unpacked.has_value());
    if (unpacked) {
        expectPlainTree(destination, limits.maxEntries, limits.maxUncompressedBytes);
        expectKey(ZipArchive::measureUnpacked(destination, limits.maxUncompressedBytes, limits.maxEntries),
                  {"error.zip.unpackedTooLarge"});
        if (!ZipArchive::checkUnpacked(destination)) std::abort();
        std::error_code ignored;
        fs::remove_all(destination, ignored);
    }
    return 0;
}
