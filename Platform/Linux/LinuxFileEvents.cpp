/*
 * Turns inotify events for a folder tree into batches of paths posted to a TaskQueue. watch()
 * builds an InotifyStream, whose start() registers the folders and then launches a reader thread.
 * From there run() collects events, take() maps them to paths through the table of watch
 * descriptors, and the finished batch goes to the queue. The handler and the stop flag live in
 * Shared, which the stream and its posted tasks hold together, so a task may outlive the stream.
 */
#include "Platform/Linux/LinuxFileEvents.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace velmo {

namespace Platform {

namespace {

// IN_ONLYDIR makes the registration fail if a folder has been replaced by a file since it was
// seen.
constexpr std::uint32_t folderMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Events that follow one another this closely go into one batch.
constexpr int batchLatencyMs = 20;

struct Shared {
    std::atomic<bool> stopped{false};
    FileEvents::Handler handler;
};

class InotifyStream : public FileEventStream {
public:
    InotifyStream(std::filesystem::path root, TaskQueue& queue, FileEvents::Handler handler)
        : root_(std::move(root)), queue_(queue), shared_(std::make_shared<Shared>()) {
        shared_->handler = std::move(handler);
    }

    ~InotifyStream() override {
        // The flag is set before the wake-up, so the reader finds it whichever check it reaches
        // next. The write is needed because poll waits without a time limit, and the descriptors
        // are closed only after the join because the reader uses them until then. This also cleans
        // up after a start() that failed halfway.
        shared_->stopped = true;
        if (wake_ >= 0) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
        }
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) ::close(fd_);
        if (wake_ >= 0) ::close(wake_);
    }

    bool start() {
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd_ < 0 || wake_ < 0) return false;
        std::error_code error;
        if (!std::filesystem::is_directory(root_, error)) return false;
        // A folder is watched before its contents are walked, here and in addBelow, so a subfolder
        // created meanwhile is found by the walk, reported as an event, or both.
        rootWatch_ = ::inotify_add_watch(fd_, root_.c_str(), folderMask);
        if (rootWatch_ < 0) return false;
        folders_[rootWatch_] = root_;
        if (!addBelow(root_)) return false;
        reader_ = std::thread([this] { run(); });
        return true;
    }

private:
    // Watches every folder below `folder`; false when one could not be watched.
    bool addBelow(const std::filesystem::path& folder) {
        std::error_code error;
        std::filesystem::recursive_directory_iterator walk(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        if (error) return true; // gone again: its removal is reported by its parent
        bool complete = true;
        for (auto end = std::filesystem::recursive_directory_iterator(); walk != end; walk.increment(error)) {
            if (error) break;
            std::error_code kind;
            if (!walk->is_directory(kind) || walk->is_symlink(kind)) continue;
            const int watch = ::inotify_add_watch(fd_, walk->path().c_str(), folderMask);
            if (watch < 0) {
                // Only an exhausted watch limit or lack of memory counts as incomplete. A folder
                // that vanished or may not be read is skipped.
                if (errno == ENOSPC || errno == ENOMEM) complete = false;
                continue;
            }
            folders_[watch] = walk->path();
        }
        return complete;
    }

    void run() {
        // The alignment lets the bytes be read in place as inotify_event records. A record takes
        // at most 272 bytes (16 plus a padded 256-byte name), so 60 of the longest fit in one
        // read.
        alignas(inotify_event) char buffer[16384];
        while (!shared_->stopped) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0 || shared_->stopped) return;
            FileEventBatch batch;
            // Gather what arrives within the latency into one batch.
            do {
                // Reads until the non-blocking descriptor is empty, then waits for a quiet spell.
                // Events at 0, 15 and 30 ms share one batch, which is posted at about 50 ms.
                for (;;) {
                    const ssize_t count = ::read(fd_, buffer, sizeof buffer);
                    if (count <= 0) break;
                    for (ssize_t offset = 0; offset < count;) {
                        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                        take(*event, batch);
                        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    }
                }
                pollfd more[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
                if (::poll(more, 2, batchLatencyMs) <= 0 || more[1].revents != 0) break;
            } while (!shared_->stopped);
            if (batch.paths.empty() && !batch.rootChanged && !batch.overflow) continue;
            // The task captures `shared` and not `this`; if the stream is gone by the time it
            // runs, it finds the flag set and skips the handler.
            queue_.async([shared = shared_, batch = std::move(batch)] {
                if (!shared->stopped) shared->handler(batch);
            });
        }
    }

    void take(const inotify_event& event, FileEventBatch& batch) {
        // An overflow event carries the descriptor -1, which is not in the table, so it has to be
        // tested before the lookup.
        if (event.mask & IN_Q_OVERFLOW) {
            batch.overflow = true;
            return;
        }
        auto folder = folders_.find(event.wd);
        if (folder == folders_.end()) return;
        // The kernel sends this last for a removed watch, so the entry was still there to name the
        // folder when its IN_DELETE_SELF came.
        if (event.mask & IN_IGNORED) {
            folders_.erase(folder);
            return;
        }
        if (event.wd == rootWatch_ && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF))) {
            batch.rootChanged = true;
            return;
        }
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            batch.paths.push_back(folder->second.string());
            return;
        }
        std::filesystem::path path = folder->second;
        if (event.len > 0) path /= event.name;
        batch.paths.push_back(path.string());
        if ((event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
            const int watch = ::inotify_add_watch(fd_, path.c_str(), folderMask);
            if (watch >= 0) {
                // For a folder renamed within the tree, inotify returns the descriptor it already
                // has, so this replaces the old path with the new one. addBelow does the same for
                // the folders inside it.
                folders_[watch] = path;
                if (!addBelow(path)) batch.overflow = true;
            } else if (errno == ENOSPC || errno == ENOMEM) {
                batch.overflow = true;
            }
        }
    }

    std::filesystem::path root_;
    TaskQueue& queue_;
    std::shared_ptr<Shared> shared_;
    int fd_ = -1;
    int wake_ = -1;
    int rootWatch_ = -1;
    // Touched by start() before the reader exists, then by the reader only.
    std::map<int, std::filesystem::path> folders_;
    std::thread reader_;
};

} // namespace

std::unique_ptr<FileEventStream> LinuxFileEvents::watch(const std::filesystem::path& root, TaskQueue& queue,
                                                        Handler handler) {
    auto stream = std::make_unique<InotifyStream>(root, queue, std::move(handler));
    if (!stream->start()) return nullptr;
    return stream;
}

} // namespace Platform

} // namespace velmo
