// Copying extension packages from one "Extensions" folder into another without overwriting, and
// checking that every package meant to arrive reads back there.

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "Base/UUID.h"
#include "DataRoot/DataRootMigrator.h"
#include "Library/ExtensionLibrary.h"
#include "Library/ZipArchive.h"
#include "Locale/L10n.h"
#include "Settings/VelmoPaths.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace velmo {

namespace DataRootMigrator {

namespace fs = std::filesystem;

namespace {

constexpr const char* copyLogSource = "iCloud";

FileError copySystemError(int code, const fs::path& path) {
    return FileError{code, std::strerror(code), path};
}

FileError copyFileError(const std::error_code& error, const fs::path& path) {
    return FileError{error.value(), error.message(), path};
}

bool isHiddenEntry(const fs::path& item) {
    return item.filename().native().starts_with('.');
}

// Items below the folder that a copy carries (folders, regular files and links; hidden entries and
// what is below them left out); 0 when the walk cannot be made.
std::int64_t countItems(const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
    if (error) return 0;
    std::int64_t count = 0;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (isHiddenEntry(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        const auto status = it->symlink_status(error);
        if (error) continue;
        if (fs::is_directory(status) || fs::is_regular_file(status) || fs::is_symlink(status)) ++count;
    }
    return count;
}

// True when both trees hold the same copied items: names, kinds, link targets and file bytes.
bool sameTree(const fs::path& a, const fs::path& b) {
    auto namesA = Files::names(a);
    auto namesB = Files::names(b);
    if (!namesA || !namesB) return false;
    std::erase_if(*namesA, [](const std::string& name) { return name.starts_with('.'); });
    std::erase_if(*namesB, [](const std::string& name) { return name.starts_with('.'); });
    if (*namesA != *namesB) return false;
    for (const std::string& name : *namesA) {
        struct stat statusA {};
        struct stat statusB {};
        if (::lstat((a / name).c_str(), &statusA) != 0 || ::lstat((b / name).c_str(), &statusB) != 0)
            return false;
        if ((statusA.st_mode & S_IFMT) != (statusB.st_mode & S_IFMT)) return false;
        if (S_ISDIR(statusA.st_mode)) {
            if (!sameTree(a / name, b / name)) return false;
        } else if (S_ISLNK(statusA.st_mode)) {
            std::error_code error;
            if (fs::read_symlink(a / name, error) != fs::read_symlink(b / name, error) || error) return false;
        } else if (S_ISREG(statusA.st_mode)) {
            if (statusA.st_size != statusB.st_size) return false;
            auto bytesA = Files::readAll(a / name);
            auto bytesB = Files::readAll(b / name);
            if (!bytesA || !bytesB || *bytesA != *bytesB) return false;
        }
    }
    return true;
}

// The folder name without its package extension.
std::string stem(const std::string& name) {
    return name.substr(0, name.size() - packageExtension.size());
}

// The copy of an undeclared package that an earlier run made under one of its numbered names
// ("Foo-2.zozuvidozi" for "Foo.zozuvidozi"), when the destination holds one.
std::optional<fs::path> numberedCopy(const fs::path& source, const std::string& base,
                                     const fs::path& destination) {
    auto names = Files::names(destination);
    if (!names) return std::nullopt;
    const std::string prefix = base + "-";
    for (const std::string& name : *names) {
        if (!name.starts_with(prefix) || !name.ends_with(packageExtension)) continue;
        const std::string number =
            name.substr(prefix.size(), name.size() - prefix.size() - packageExtension.size());
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        if (sameTree(source, destination / name)) return destination / name;
    }
    return std::nullopt;
}

bool isLinkItem(const fs::path& item) {
    std::error_code error;
    const auto status = fs::symlink_status(item, error);
    return !error && fs::is_symlink(status);
}

ExtensionLibrary libraryOver(const fs::path& folder, const Context& context) {
    ExtensionLibrary library(folder, Files::systemTemporaryFolder(), context.hostID, nullptr);
    library.log = context.log;
    library.clock = context.clock;
    return library;
}

} // namespace

Expected<void, FileError> copyTree(const fs::path& from, const fs::path& to) {
    if (::mkdir(to.c_str(), 0777) != 0) return unexpected(copySystemError(errno, to));
    auto entries = Files::contents(from);
    if (!entries) return unexpected(entries.error());
    for (const fs::path& entry : *entries) {
        if (isHiddenEntry(entry)) continue;
        const fs::path target = to / entry.filename();
        struct stat status {};
        if (::lstat(entry.c_str(), &status) != 0) return unexpected(copySystemError(errno, entry));
        if (S_ISDIR(status.st_mode)) {
            if (auto copied = copyTree(entry, target); !copied) return copied;
        } else if (S_ISLNK(status.st_mode)) {
            std::error_code error;
            const fs::path link = fs::read_symlink(entry, error);
            if (error) return unexpected(copyFileError(error, entry));
            fs::create_symlink(link, target, error);
            if (error) return unexpected(copyFileError(error, target));
        } else if (S_ISREG(status.st_mode)) {
            std::error_code error;
            fs::copy_file(entry, target, fs::copy_options::none, error);
            if (error) return unexpected(copyFileError(error, entry));
        }
        // Devices, sockets and pipes are no part of a package.
    }
    return {};
}

Result<> copyExtensions(const fs::path& from, const fs::path& to, const Context& context) {
    (void)VelmoPaths::ensureDirectory(to);

    const ExtensionLibrary destination = libraryOver(to, context);
    std::set<std::string> destinationIdentifiers;
    std::set<std::string> destinationNames;
    for (const auto& [folder, package] : destination.installedPackages()) {
        destinationNames.insert(folder.filename().string());
        if (package) destinationIdentifiers.insert(package->identifier);
    }
    std::set<std::string> sourceIdentifiers;
    // Undeclared packages copied under a numbered name read back under that name: they are checked
    // by their new folder instead of by identifier.
    std::map<std::string, fs::path> checkedByFolder;
    const std::string hostID = destination.hostID();

    for (const auto& [folder, package] : libraryOver(from, context).installedPackages()) {
        const std::string name = folder.filename().string();
        if (isLinkItem(folder) || !ZipArchive::checkUnpacked(folder)) {
            context.log->write("심볼릭 링크가 있어 복사하지 않습니다: " + name, copyLogSource);
            continue;
        }
        bool undeclared = false;
        if (!package) {
            if (destinationNames.contains(name)) continue;
        } else {
            sourceIdentifiers.insert(package->identifier);
            undeclared = package->identifier == stem(name);
            std::optional<fs::path> earlier;
            if (!destinationIdentifiers.contains(package->identifier) && undeclared)
                earlier = numberedCopy(folder, stem(name), to);
            if (earlier) checkedByFolder[package->identifier] = *earlier;
            if (destinationIdentifiers.contains(package->identifier) || earlier) {
                context.log->write("같은 확장이 이미 있어 대상 쪽을 유지합니다: " + package->identifier,
                                   copyLogSource);
                continue;
            }
        }

        fs::path target = to / name;
        std::error_code probe;
        for (std::int64_t number = 2; fs::exists(fs::symlink_status(target, probe)); ++number)
            target = to / (stem(name) + "-" + Numbers::decimalText(number) + std::string(packageExtension));

        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(context.clock->now().time_since_epoch())
                .count();
        const fs::path temporary =
            to / (".zub-commit-" + Numbers::decimalText(static_cast<std::int64_t>(milliseconds)) + "-" +
                  hostID + "-" + LibraryUUID::make());
        auto failed = [&](const std::string& reason) {
            std::error_code ignored;
            fs::remove_all(temporary, ignored);
            return unexpected(MigrationError::copyFailed(name + ": " + reason));
        };
        if (auto copied = copyTree(folder, temporary); !copied) return failed(copied.error().description);
        if (countItems(temporary) != countItems(folder)) return failed(std::strerror(EIO));
        if (auto moved = Files::moveItem(temporary, target); !moved) return failed(moved.error().description);
        if (package) {
            destinationIdentifiers.insert(package->identifier);
            if (undeclared && target.filename() != name) checkedByFolder[package->identifier] = target;
        }
    }

    std::set<std::string> arrived;
    std::set<fs::path> readFolders;
    for (const auto& [folder, package] : libraryOver(to, context).installedPackages()) {
        if (!package) continue;
        arrived.insert(package->identifier);
        readFolders.insert(folder);
    }
    std::vector<std::string> missing;
    for (const std::string& identifier : sourceIdentifiers) {
        if (arrived.contains(identifier)) continue;
        if (auto copy = checkedByFolder.find(identifier);
            copy != checkedByFolder.end() && readFolders.contains(copy->second))
            continue;
        missing.push_back(identifier);
    }
    if (!missing.empty())
        return unexpected(
            MigrationError::copyFailedWith("error.migrate.verifyFailed", {Text::joined(missing, ", ")}));
    return {};
}

} // namespace DataRootMigrator

} // namespace velmo
