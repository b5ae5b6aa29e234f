/*
 * Reads, writes, copies, moves and lists files with POSIX calls, and hands failures back as a
 * FileError with the errno code and a path. A write fills a temporary neighbour and renames it
 * over the file, so readers find the old bytes or the new ones. A move refuses a destination that
 * exists: it tries one exclusive rename, then steps that claim the name first, then, across file
 * systems, a copy followed by removal of the source. These steps choose the next one by the error
 * code, so a code is saved before clean-up calls can overwrite errno.
 */
#include "Base/Files.h"

#include "Base/Descriptor.h"
#include "Base/Environment.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
// The kernel's flag bit for renameat2, for C library headers that do not define it.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace velmo {

namespace Files {
namespace {

namespace fs = std::filesystem;

FileError errorFor(int code, const fs::path& path) {
    return FileError{code, std::generic_category().message(code), path};
}

// The result converts to an Expected of any value type, so functions with different results can
// share this one helper.
Unexpected<FileError> failure(int code, const fs::path& path) {
    return unexpected(errorFor(code, path));
}

std::string randomSuffix() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // The range is inclusive and `sizeof` counts the closing NUL: 62 characters give a size of 63
    // and a last index of 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string suffix(8, 'x');
    for (auto& c : suffix)
        c = alphabet[pick(generator)];
    return suffix;
}

int renameNoReplace(const fs::path& source, const fs::path& destination) {
    return static_cast<int>(
        ::syscall(SYS_renameat2, AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE));
}

// Syncing the folder makes a rename inside it last through a crash. It is best effort, since the
// rename already stands when this runs. A bare file name has an empty parent path, which means the
// current folder.
void syncFolder(const fs::path& folder) {
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

void copyTimes(int fd, const struct stat& status) {
    // futimens takes the access time first, then the modification time. Its result is not checked,
    // so times that cannot be set do not fail a copy.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ::futimens(fd, times);
}

// Copies one item and everything below it; every item is created exclusively, so nothing that
// already exists is ever replaced. `createdTop` tells the caller whether `destination` is ours to
// clean up after a failure.
Expected<void, FileError> copyNew(const fs::path& source, const fs::path& destination, bool& createdTop) {
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) return failure(errno, source);

    if (S_ISDIR(status.st_mode)) {
        // Owner-writable while filling it; the source's mode is applied once the contents are in.
        if (::mkdir(destination.c_str(), 0700) != 0) return failure(errno, destination);
        // Set only once mkdir has succeeded: with EEXIST it stays false, and the caller leaves the
        // folder that was already there alone.
        createdTop = true;
        auto entries = contents(source);
        if (!entries) return unexpected(entries.error());
        for (const auto& entry : *entries) {
            // The child's flag is not passed up. When a child fails, the caller removes the whole
            // tree from the top item down.
            bool createdChild = false;
            auto copied = copyNew(entry, destination / entry.filename(), createdChild);
            if (!copied) return copied;
        }
        Descriptor fd(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid()) return failure(errno, destination);
        if (::fchmod(fd.get(), status.st_mode & 07777) != 0) return failure(errno, destination);
        // Times come last, since each child created in the folder changes its modification time.
        copyTimes(fd.get(), status);
        return {};
    }
    if (S_ISLNK(status.st_mode)) {
        // One byte more than the reported size shows whether the link grew in between: a 9-byte
        // target gets 10 bytes of room, and an answer of 10 may have been cut short. Some file
        // systems report size 0, hence PATH_MAX.
        std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1,
                           '\0');
        ssize_t length = ::readlink(source.c_str(), target.data(), target.size());
        if (length < 0) return failure(errno, source);
        if (static_cast<std::size_t>(length) >= target.size()) return failure(ENAMETOOLONG, source);
        target.resize(static_cast<std::size_t>(length));
        if (::symlink(target.c_str(), destination.c_str()) != 0) return failure(errno, destination);
        createdTop = true;
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        ::utimensat(AT_FDCWD, destination.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return {};
    }
    // Sockets, pipes and devices are not copied. One of them anywhere in a folder fails the whole
    // copy.
    if (!S_ISREG(status.st_mode)) return failure(ENOTSUP, source);

    Descriptor input(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!input.valid()) return failure(errno, source);
    // Mode 0600 keeps the contents private to the owner while they are written; the source's own
    // mode follows once all bytes are in.
    Descriptor output(
        ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!output.valid()) return failure(errno, destination);
    createdTop = true;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(input.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failure(errno, source);
        }
        if (got == 0) break;
        auto written =
            writeAll(output.get(), std::string_view(buffer, static_cast<std::size_t>(got)), destination);
        if (!written) return written;
    }
    if (::fchmod(output.get(), status.st_mode & 07777) != 0) return failure(errno, destination);
    copyTimes(output.get(), status);
    // moveByCopy deletes the source after this returns, so the bytes must have reached the disk,
    // and a failed sync or close must count as a failed copy.
    if (::fsync(output.get()) != 0) return failure(errno, destination);
    if (output.close() != 0) return failure(errno, destination);
    return {};
}

} // namespace

namespace detail {

Expected<void, FileError> moveByCopy(const fs::path& source, const fs::path& destination) {
    // A folder copied into itself would never end; rename(2) refuses the same move with EINVAL.
    std::error_code ignored;
    const fs::path from = fs::weakly_canonical(source, ignored);
    const fs::path to = fs::weakly_canonical(destination, ignored);
    // Compares whole path components. Moving /a/b to /a/b/c uses up the source path with "c" left
    // over and is refused, while /a/bc differs at its second name and passes. Equal paths pass
    // too, and the exclusive create in copyNew then fails with EEXIST.
    auto [fromEnd, toAt] = std::mismatch(from.begin(), from.end(), to.begin(), to.end());
    if (!from.empty() && fromEnd == from.end() && toAt != to.end()) return failure(EINVAL, source);

    bool created = false;
    auto copied = copyNew(source, destination, created);
    if (!copied) {
        // Only what this call created is removed; the source has not been touched yet.
        if (created) {
            std::error_code ignored;
            fs::remove_all(destination, ignored);
        }
        return copied;
    }
    std::error_code error;
    fs::remove_all(source, error);
    // The item is complete at the destination; what is left of the source is reported, not undone.
    if (error) return failure(error.value(), source);
    return {};
}

Expected<void, FileError> moveWithoutRenameFlag(const fs::path& source, const fs::path& destination) {
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) return failure(errno, source);

    // Folders cannot have hard links, so they take a way of their own. Moving a folder into itself
    // ends here as well: the new folder is made inside the source, rename answers EINVAL, and the
    // empty folder is removed again.
    if (S_ISDIR(status.st_mode)) {
        // A new empty folder claims the name exclusively; rename(2) may then replace only that folder.
        if (::mkdir(destination.c_str(), 0700) != 0) return failure(errno, destination);
        if (::rename(source.c_str(), destination.c_str()) != 0) {
            int code = errno;
            ::rmdir(destination.c_str());
            return failure(code, source);
        }
        return {};
    }

    // A hard link never replaces anything; the source name goes once the new one stands.
    if (::link(source.c_str(), destination.c_str()) == 0) {
        // For a moment the item has both names. If the old one cannot go, the new one is taken
        // back, so that a failed move leaves the item where it was.
        if (::unlink(source.c_str()) != 0) {
            int code = errno;
            ::unlink(destination.c_str());
            return failure(code, source);
        }
        return {};
    }
    int code = errno;
    // These codes mean that the link cannot be made here, so another way is tried. Others end the
    // attempt: EEXIST because the name is taken, and EXDEV so that moveItem can go on to the copy.
    if (code != EPERM && code != ENOTSUP && code != EMLINK && code != ENOSYS) {
        return failure(code, code == EEXIST ? destination : source);
    }
    // No hard links here: claim the name with an empty file of our own, then rename over it.
    Descriptor claim(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!claim.valid()) return failure(errno, destination);
    claim.close();
    if (::rename(source.c_str(), destination.c_str()) != 0) {
        code = errno;
        ::unlink(destination.c_str());
        return failure(code, source);
    }
    return {};
}

} // namespace detail

// The order of steps carries the promise: bytes, mode, sync and close must all succeed before the
// rename shows the new file under its name. A failure up to and including the rename removes the
// temporary file and leaves the old one as it was.
Expected<void, FileError> writeAtomically(const fs::path& file, std::string_view bytes,
                                          std::optional<mode_t> mode) {
    if (file.filename().empty()) return failure(EISDIR, file);
    const fs::path folder = file.parent_path();

    std::optional<mode_t> finalMode = mode;
    if (!finalMode) {
        struct stat existing {};
        // A replaced file keeps its permission bits, unless the caller gives a mode. When there is
        // no such file, `finalMode` stays empty and fchmod is skipped below.
        if (::stat(file.c_str(), &existing) == 0) finalMode = existing.st_mode & 07777;
    }

    // Created with 0666 so the umask decides the mode of a new file, as for any other new file.
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The temporary file lies in the same folder because rename cannot cross file systems. For
        // "a.json" the name looks like ".a.json.k3TzP0qd.tmp". A name already in use is tried
        // again with a new suffix, up to 100 times; other errors end at once.
        temporary = folder / ("." + file.filename().string() + "." + randomSuffix() + ".tmp");
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return failure(errno, file);
    }
    if (fd < 0) return failure(EEXIST, file);
    Descriptor output(fd);

    // `code` arrives by value, so the unlink cannot change the error that is reported.
    auto abandon = [&](int code) {
        ::unlink(temporary.c_str());
        return failure(code, file);
    };
    if (auto written = writeAll(output.get(), bytes, file); !written) return abandon(written.error().code);
    if (finalMode && ::fchmod(output.get(), *finalMode) != 0) return abandon(errno);
    if (::fsync(output.get()) != 0) return abandon(errno);
    if (output.close() != 0) return abandon(errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) return abandon(errno);
    syncFolder(folder);
    return {};
}

Expected<std::string, FileError> readAll(const fs::path& file) {
    Descriptor input(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input.valid()) return failure(errno, file);
    struct stat status {};
    if (::fstat(input.get(), &status) != 0) return failure(errno, file);
    // Opening a folder for reading succeeds, so it has to be told apart here.
    if (S_ISDIR(status.st_mode)) return failure(EISDIR, file);
    std::string bytes;
    // The size is only a hint: files under /proc report 0, and a file may grow while it is read.
    if (S_ISREG(status.st_mode) && status.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(input.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failure(errno, file);
        }
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// One write may take only part of the bytes: if 60 of 100 go out, the loop goes on with the other
// 40. `file` serves only to name the item in an error. After a failure, some of the bytes may
// already be written.
Expected<void, FileError> writeAll(int descriptor, std::string_view bytes, const fs::path& file) {
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return failure(errno, file);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Expected<void, FileError> moveItem(const fs::path& source, const fs::path& destination) {
    if (renameNoReplace(source, destination) == 0) return {};
    int code = errno;
    if (code == EINVAL || code == ENOSYS) {
        // Either the file system cannot rename without replacing, or the move itself is invalid
        // (a folder into itself); the fallback tells the two apart.
        auto moved = detail::moveWithoutRenameFlag(source, destination);
        // The fallback has removed its claim on the name by the time it reports EXDEV, so the copy
        // finds the destination free.
        if (moved || moved.error().code != EXDEV) return moved;
        code = EXDEV;
    }
    if (code == EXDEV) return detail::moveByCopy(source, destination);
    return failure(code, code == EEXIST || code == ENOTEMPTY ? destination : source);
}

// Moves between two open folders by name, so the folders' own paths are not looked up again. It
// has no copying step: across file systems the EXDEV goes back to the caller.
Expected<void, FileError> moveItemAt(int fromFolder, const std::string& fromName, int toFolder,
                                     const std::string& toName) {
    const fs::path named(toName);
    if (::syscall(SYS_renameat2, fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) ==
        0)
        return {};
    int code = errno;
    if (code != EINVAL && code != ENOSYS) return failure(code, code == EEXIST ? named : fs::path(fromName));

    // The same two ways as in detail::moveWithoutRenameFlag, a claimed folder or a hard link, but
    // a link that cannot be made is an error here.
    struct stat status {};
    if (::fstatat(fromFolder, fromName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return failure(errno, fromName);
    if (S_ISDIR(status.st_mode)) {
        if (::mkdirat(toFolder, toName.c_str(), 0700) != 0) return failure(errno, named);
        if (::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) != 0) {
            code = errno;
            ::unlinkat(toFolder, toName.c_str(), AT_REMOVEDIR);
            return failure(code, fromName);
        }
        return {};
    }
    if (::linkat(fromFolder, fromName.c_str(), toFolder, toName.c_str(), 0) != 0)
        return failure(errno, named);
    if (::unlinkat(fromFolder, fromName.c_str(), 0) != 0) {
        code = errno;
        ::unlinkat(toFolder, toName.c_str(), 0);
        return failure(code, fromName);
    }
    return {};
}

// Walks down one component at a time, opening each from the folder before it without following a
// link, so the result lies below `root` even if names change meanwhile. `root` itself may be a
// link. An empty `relative` gives `root`.
Expected<Descriptor, FileError> openFolderBeneath(const fs::path& root, const fs::path& relative) {
    if (relative.is_absolute()) return failure(EINVAL, relative);
    Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return failure(errno, root);
    fs::path reached = root;
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".") continue;
        // Refused even where it would stay below the root, as in "a/../b".
        if (part == "..") return failure(EINVAL, relative);
        reached /= part;
        Descriptor next(
            ::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            // The kernel answers ENOTDIR for a link as well; the caller learns which it was.
            int code = errno;
            struct stat status {};
            if (code == ENOTDIR && ::fstatat(folder.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode))
                code = ELOOP;
            return failure(code, reached);
        }
        // The move assignment closes the parent, so only one folder stays open from step to step.
        folder = std::move(next);
    }
    return folder;
}

Expected<std::vector<fs::path>, FileError> contents(const fs::path& folder) {
    auto listed = names(folder);
    if (!listed) return unexpected(std::move(listed.error()));
    std::vector<fs::path> entries;
    entries.reserve(listed->size());
    for (const std::string& name : *listed)
        entries.push_back(folder / name);
    return entries;
}

Expected<std::vector<std::string>, FileError> names(const fs::path& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(folder.c_str()), ::closedir);
    if (!stream) return failure(errno, folder);
    std::vector<std::string> listed;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared before each call because the work in between may set it.
        errno = 0;
        const struct dirent* entry = ::readdir(stream.get());
        if (!entry) break;
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") listed.emplace_back(name);
    }
    if (errno != 0) return failure(errno, folder);
    // The folder's own order is arbitrary; sorting by bytes makes the listing repeatable.
    std::sort(listed.begin(), listed.end());
    return listed;
}

// Nanoseconds since 1970, of the target when `item` is a link: 2 seconds and 5 nanoseconds give
// 2000000005. The checked arithmetic gives EOVERFLOW for times more than about 292 years from
// 1970.
Expected<std::int64_t, FileError> modificationTime(const fs::path& item) {
    struct stat status {};
    if (::stat(item.c_str(), &status) != 0) return failure(errno, item);
    std::int64_t nanoseconds = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(status.st_mtim.tv_sec), std::int64_t{1'000'000'000},
                               &nanoseconds) ||
        __builtin_add_overflow(nanoseconds, static_cast<std::int64_t>(status.st_mtim.tv_nsec),
                               &nanoseconds)) {
        return failure(EOVERFLOW, item);
    }
    return nanoseconds;
}

fs::path systemTemporaryFolder() {
    if (auto tmp = Environment::value("TMPDIR"); tmp && !tmp->empty() && fs::path(*tmp).is_absolute())
        return *tmp;
    return "/tmp";
}

Expected<fs::path, FileError> makePrivateTemporaryFolder(std::string_view prefix) {
    // A slash would put the folder somewhere else, and a NUL would cut the pattern off before the
    // six X that mkdtemp replaces.
    if (prefix.find('/') != std::string_view::npos || prefix.find('\0') != std::string_view::npos)
        return failure(EINVAL, fs::path(std::string(prefix)));
    std::string pattern = (systemTemporaryFolder() / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return failure(errno, pattern);
    return fs::path(pattern);
}

Expected<fs::path, FileError> privateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return failure(errno, folder);
    struct stat status;
    // Looks at what really holds the name, since mkdir may have found something there. lstat does
    // not follow a link, so a link is refused even when it leads to a folder of the user's own.
    if (::lstat(folder.c_str(), &status) != 0) return failure(errno, folder);
    if (S_ISLNK(status.st_mode)) return failure(ELOOP, folder);
    if (!S_ISDIR(status.st_mode)) return failure(ENOTDIR, folder);
    if (status.st_uid != ::geteuid()) return failure(EPERM, folder);
    // The umask may have taken bits from a new folder, or an old one may have been opened up.
    if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return failure(errno, folder);
    return folder;
}

Expected<fs::path, FileError> userTemporaryFolder() {
    if (auto runtime = Environment::value("XDG_RUNTIME_DIR"); runtime && fs::path(*runtime).is_absolute())
        return privateFolder(fs::path(*runtime) / "velmo");
    // The user's number keeps users apart in a shared folder: user 1000 gets "velmo-1000". It is
    // the same effective id that privateFolder compares the owner with.
    return privateFolder(systemTemporaryFolder() / ("velmo-" + std::to_string(::geteuid())));
}

} // namespace Files

} // namespace velmo
