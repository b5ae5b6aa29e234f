// Copying extension packages from one "Extensions" folder into another without overwriting, and
// checking that every package meant to arrive reads back there.

#include "Base/Descriptor.h"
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
#include <fcntl.h>
#include <functional>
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

// The code is a parameter because errno lasts only until the next failing call, so callers hand it
// over straight after the call that set it.
FileError copySystemError(int code, const fs::path& path) {
    return FileError{code, std::strerror(code), path};
}

FileError copyFileError(const std::error_code& error, const fs::path& path) {
    return FileError{error.value(), error.message(), path};
}

// Looks at the item's own name only. countItems has to skip by the same leading dot as copyTreeAt,
// or the two counts compared after a copy would differ.
bool isHiddenEntry(const fs::path& item) {
    return item.filename().native().starts_with('.');
}

// Items below the folder that a copy carries (folders, regular files and links; hidden entries and
// what is below them left out); 0 when the walk cannot be made.
std::int64_t countItems(const fs::path& folder) {
    std::error_code error;
    // With no options set, the walk does not enter linked folders, so a link counts as one item,
    // just as the copy makes one link. A folder holding "a.js", ".cache/x" and "lib/b.js" gives 3:
    // "a.js", "lib" and "b.js".
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
    if (error) return 0;
    std::int64_t count = 0;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (isHiddenEntry(it->path())) {
            // Skipping the entry alone would still let the walk go down into a hidden folder and
            // count items the copy leaves out.
            it.disable_recursion_pending();
            continue;
        }
        // The status is that of the link itself, so a link whose target is gone still counts; the
        // copy recreates such a link too.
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
    // Hidden entries are dropped on both sides because a copy never receives them. Otherwise a
    // source with a hidden file would not match its own copy.
    std::erase_if(*namesA, [](const std::string& name) { return name.starts_with('.'); });
    std::erase_if(*namesB, [](const std::string& name) { return name.starts_with('.'); });
    if (*namesA != *namesB) return false;
    for (const std::string& name : *namesA) {
        struct stat statusA {};
        struct stat statusB {};
        if (::lstat((a / name).c_str(), &statusA) != 0 || ::lstat((b / name).c_str(), &statusB) != 0)
            return false;
        // S_IFMT keeps the file type and drops the permission bits, so 0644 against 0600 is no
        // difference, while a link against a regular file is.
        if ((statusA.st_mode & S_IFMT) != (statusB.st_mode & S_IFMT)) return false;
        if (S_ISDIR(statusA.st_mode)) {
            if (!sameTree(a / name, b / name)) return false;
        } else if (S_ISLNK(statusA.st_mode)) {
            std::error_code error;
            if (fs::read_symlink(a / name, error) != fs::read_symlink(b / name, error) || error) return false;
        } else if (S_ISREG(statusA.st_mode)) {
            // Comparing sizes first spares reading both files whole into memory when they cannot
            // be equal.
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
    // Cuts by length without looking at the ending, so the name must carry the package extension:
    // "Foo.zozuvidozi" becomes "Foo".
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
        // What stands between prefix and extension must be digits alone. For base "Foo",
        // "Foo-2.zozuvidozi" leaves "2" and goes on to the comparison, while "Foo-bar.zozuvidozi"
        // leaves "bar" and is passed over.
        const std::string number =
            name.substr(prefix.size(), name.size() - prefix.size() - packageExtension.size());
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        // The name proves nothing by itself, since an unrelated package may be called "Foo-2"; the
        // contents have to match as well.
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

namespace {

// Copies the tree at `from` into a new folder `name` of the open folder `into`. Every item is made
// relative to a descriptor of a folder this copy made itself, and exclusively, so a link standing
// anywhere on the way is never followed. `shown` is the path errors name.
Expected<void, FileError> copyTreeAt(const fs::path& from, int into, const std::string& name,
                                     const fs::path& shown, const std::function<void()>& afterStep) {
    // mkdirat fails when anything already has this name, so the copy never merges into an existing
    // folder. The umask still narrows 0777.
    if (::mkdirat(into, name.c_str(), 0777) != 0) return unexpected(copySystemError(errno, shown));
    // O_NOFOLLOW together with O_DIRECTORY makes the open fail if the new folder has been replaced
    // by a link in the meantime. Everything below is then made through this descriptor, not
    // through the path.
    Descriptor folder(::openat(into, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return unexpected(copySystemError(errno, shown));
    if (afterStep) afterStep();
    auto entries = Files::names(from);
    if (!entries) return unexpected(entries.error());
    for (const std::string& entryName : *entries) {
        if (entryName.starts_with('.')) continue;
        const fs::path entry = from / entryName;
        const fs::path target = shown / entryName;
        struct stat status {};
        if (::lstat(entry.c_str(), &status) != 0) return unexpected(copySystemError(errno, entry));
        if (S_ISDIR(status.st_mode)) {
            if (auto copied = copyTreeAt(entry, folder.get(), entryName, target, afterStep); !copied)
                return copied;
            // The nested call has already run afterStep for the folder and its contents, so the
            // call at the loop's end is skipped.
            continue;
        }
        if (S_ISLNK(status.st_mode)) {
            std::error_code error;
            // The link's text is copied as it stands and its target is neither resolved nor
            // checked, so a relative link inside the package points within the new tree.
            const fs::path link = fs::read_symlink(entry, error);
            if (error) return unexpected(copyFileError(error, entry));
            if (::symlinkat(link.c_str(), folder.get(), entryName.c_str()) != 0)
                return unexpected(copySystemError(errno, target));
        } else if (S_ISREG(status.st_mode)) {
            Descriptor input(::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!input.valid()) return unexpected(copySystemError(errno, entry));
            // The file starts as 0600, which keeps other users out while it is half written; the
            // source's own mode follows after the last byte. O_EXCL refuses a name that is already
            // taken.
            Descriptor output(::openat(folder.get(), entryName.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!output.valid()) return unexpected(copySystemError(errno, target));
            char buffer[65536];
            for (;;) {
                const ssize_t got = ::read(input.get(), buffer, sizeof buffer);
                // A signal that arrived before any byte was read is no failure; the read is simply
                // repeated.
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) return unexpected(copySystemError(errno, entry));
                if (got == 0) break;
                if (auto written = Files::writeAll(
                        output.get(), std::string_view(buffer, static_cast<std::size_t>(got)), target);
                    !written)
                    return unexpected(written.error());
            }
            // fchmod ignores the umask, so the mode arrives exactly: 0100755 & 07777 is 0755.
            // Coming after the writes, it also lets a read-only source file be copied.
            if (::fchmod(output.get(), status.st_mode & 07777) != 0)
                return unexpected(copySystemError(errno, target));
            // Closed by hand because some file systems report a failed write only at close, and
            // the result would be lost if closing were left to the destructor.
            if (output.close() != 0) return unexpected(copySystemError(errno, target));
        } else {
            // Devices, sockets and pipes are no part of a package.
            continue;
        }
        if (afterStep) afterStep();
    }
    return {};
}

// A copy in progress that this machine started: ".zub-commit-", milliseconds, "-", this machine's
// identifier, "-" and a UUID. Another machine's may still be running and stays.
bool isOwnPartialCopy(const std::string& name, const std::string& hostID) {
    constexpr std::string_view prefix = ".zub-commit-";
    if (!name.starts_with(prefix)) return false;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    // This is the index of the first character after the milliseconds. For "1700-HOST-…" it is 4,
    // and dropping 5 characters leaves "HOST-…". Zero means there were no digits, npos that
    // nothing follows them.
    const std::size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos || rest[digits] != '-') return false;
    rest.remove_prefix(digits + 1);
    // The rest is split by length, not by searching for "-", so an identifier that contains dashes
    // itself still works. The 36 is the length of a UUID in text form.
    if (rest.size() != hostID.size() + 1 + 36 || rest[hostID.size()] != '-') return false;
    if (Text::asciiLowercased(std::string(rest.substr(0, hostID.size()))) != Text::asciiLowercased(hostID))
        return false;
    return rest.substr(hostID.size() + 1).find_first_not_of("0123456789ABCDEFabcdef-") ==
           std::string_view::npos;
}

void removeOwnPartialCopies(const fs::path& folder, const std::string& hostID) {
    for (const std::string& name : Files::names(folder).value_or(std::vector<std::string>{})) {
        if (!isOwnPartialCopy(name, hostID)) continue;
        // A folder that cannot be removed is left for a later run; clearing up never fails the
        // copy.
        std::error_code ignored;
        fs::remove_all(folder / name, ignored);
    }
}

} // namespace

Expected<void, FileError> copyTree(const fs::path& from, const fs::path& to) {
    // A bare name such as "Foo" has an empty parent path, which open would reject, so the current
    // folder stands in. The parent must exist and `to` must not. After a failure, whatever was
    // already copied stays for the caller to remove.
    const fs::path parent = to.parent_path().empty() ? fs::path(".") : to.parent_path();
    Descriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return unexpected(copySystemError(errno, parent));
    return copyTreeAt(from, folder.get(), to.filename().string(), to, {});
}

namespace {

// `openError` is why `destinationFolder` could not be opened; such a folder fails the first copy
// that needs it, not a copy of nothing.
Result<> copyPackages(const fs::path& from, const fs::path& to, const Descriptor& destinationFolder,
                      int openError, const std::string& hostID, const Context& context) {
    const ExtensionLibrary destination = libraryOver(to, context);
    std::set<std::string> destinationIdentifiers;
    std::set<std::string> destinationNames;
    for (const auto& [folder, package] : destination.installedPackages()) {
        // A folder that does not read as a package has no identifier, so its name is kept as the
        // only way to recognise it.
        destinationNames.insert(folder.filename().string());
        if (package) destinationIdentifiers.insert(package->identifier);
    }
    std::set<std::string> sourceIdentifiers;
    // Undeclared packages copied under a numbered name read back under that name: they are checked
    // by their new folder instead of by identifier.
    std::map<std::string, fs::path> checkedByFolder;

    for (const auto& [folder, package] : libraryOver(from, context).installedPackages()) {
        const std::string name = folder.filename().string();
        // A package skipped here never enters sourceIdentifiers, so the final check does not
        // report it as missing.
        if (isLinkItem(folder) || !ZipArchive::checkUnpacked(folder)) {
            context.log->write("심볼릭 링크가 있어 복사하지 않습니다: " + name, copyLogSource);
            continue;
        }
        bool undeclared = false;
        if (!package) {
            if (destinationNames.contains(name)) continue;
        } else {
            // Recorded before the decision to skip, so a package the destination already holds
            // must read back at the end as well.
            sourceIdentifiers.insert(package->identifier);
            // An identifier equal to the folder's stem is taken as coming from the folder name, so
            // it changes when the copy gets a numbered name.
            undeclared = package->identifier == stem(name);
            std::optional<fs::path> earlier;
            // The search compares file contents, so it runs only when the identifier is not in the
            // destination yet. Without it, each run would add another numbered copy of the same
            // package.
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
        // Tries "Foo", then "Foo-2", "Foo-3" and so on. symlink_status makes a dangling link count
        // as a taken name.
        for (std::int64_t number = 2; fs::exists(fs::symlink_status(target, probe)); ++number)
            target = to / (stem(name) + "-" + Numbers::decimalText(number) + std::string(packageExtension));

        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(context.clock->now().time_since_epoch())
                .count();
        // isOwnPartialCopy takes this name apart again, so both must change together or leftovers
        // would no longer be recognised. The UUID keeps apart copies begun in the same
        // millisecond.
        const std::string temporaryName = ".zub-commit-" +
                                          Numbers::decimalText(static_cast<std::int64_t>(milliseconds)) +
                                          "-" + hostID + "-" + LibraryUUID::make();
        const fs::path temporary = to / temporaryName;
        // Ends the whole run at the first failure. Packages already moved into place stay, and a
        // later run finds them by identifier and keeps them.
        auto failed = [&](const std::string& reason) {
            std::error_code ignored;
            fs::remove_all(temporary, ignored);
            return unexpected(MigrationError::copyFailed(name + ": " + reason));
        };
        if (!destinationFolder.valid()) return failed(std::strerror(openError));
        if (auto copied =
                copyTreeAt(folder, destinationFolder.get(), temporaryName, temporary, context.afterStep);
            !copied)
            return failed(copied.error().description);
        // Notices items that came or went in the source during the copy. It compares counts, not
        // contents.
        if (countItems(temporary) != countItems(folder)) return failed(std::strerror(EIO));
        // The package gets its real name only once it is complete, so an interruption before this
        // point leaves just the temporary folder, which the next run removes.
        if (auto moved = Files::moveItemAt(destinationFolder.get(), temporaryName, destinationFolder.get(),
                                           target.filename().string());
            !moved)
            return failed(moved.error().description);
        if (context.afterStep) context.afterStep();
        if (package) {
            // A second source folder with the same identifier now counts as present and is
            // skipped, so the first one listed wins.
            destinationIdentifiers.insert(package->identifier);
            if (undeclared && target.filename() != name) checkedByFolder[package->identifier] = target;
        }
    }

    std::set<std::string> arrived;
    std::set<fs::path> readFolders;
    // The destination is read afresh, so the check rests on what can be loaded from there and not
    // on what the loop believes it copied.
    for (const auto& [folder, package] : libraryOver(to, context).installedPackages()) {
        if (!package) continue;
        arrived.insert(package->identifier);
        readFolders.insert(folder);
    }
    std::vector<std::string> missing;
    for (const std::string& identifier : sourceIdentifiers) {
        if (arrived.contains(identifier)) continue;
        // If "Foo" was stored as "Foo-2", it reads back as "Foo-2" and "Foo" is not among the
        // arrived. The remembered folder settles it, provided a package was read from there.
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

Result<> copyPackagesCleanly(const fs::path& from, const fs::path& to, const Descriptor& destination,
                             int openError, const Context& context) {
    const std::string hostID = libraryOver(to, context).hostID();
    // Clears what an interrupted run left behind. It matches any partial copy of this machine,
    // even one still being written, so two runs from one machine into the same folder must not
    // overlap.
    removeOwnPartialCopies(to, hostID);
    auto copied = copyPackages(from, to, destination, openError, hostID, context);
    // Runs after a failure too, because the result is held until the clearing is done.
    removeOwnPartialCopies(to, hostID);
    return copied;
}

} // namespace

Result<> copyExtensions(const fs::path& from, const fs::path& to, const Context& context) {
    (void)VelmoPaths::ensureDirectory(to);
    // The result of making the folder is ignored because a folder that is still missing fails
    // here, and that errno becomes the reason given by the first copy that needs it.
    const Descriptor destination(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return copyPackagesCleanly(from, to, destination, destination.valid() ? 0 : errno, context);
}

Result<> copyExtensions(const fs::path& from, const fs::path& to, const Descriptor& destination,
                        const Context& context) {
    // New items are made through the descriptor, while listing and clearing use the path, so both
    // must refer to the same folder. EBADF is the reason reported if the caller's descriptor is
    // not valid.
    return copyPackagesCleanly(from, to, destination, EBADF, context);
}

} // namespace DataRootMigrator

} // namespace velmo
