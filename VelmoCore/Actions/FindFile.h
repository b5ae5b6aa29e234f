#pragma once

// Finds the file a reference in the selection names (a file name, or a path ending in one): a walk
// of the user's files for that name, whatever its case, cut off after `timeLimit`, whose best
// matches are revealed in the file manager, or a beep when there is none. One search at a time;
// a new one drops the old one without a word.
//
// The walk looks at the folders that are not hidden first and at hidden ones after them, so that
// the user's own files are found within the time limit; it never follows links to folders and
// keeps at most `matchLimit` matches.
//
// Thread contract: `find`, `finish` and `stop` on the main thread, which runs the main queue
// handed in; the walk runs on a thread of its own and hands its end to the main queue. Made with
// std::make_shared, as delayed steps hold it weakly; the queue must outlive it.

#include "Base/Mutex.h"
#include "Base/Queue.h"
#include "Platform/FileRevealer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velmo {

class FileFinder : public std::enable_shared_from_this<FileFinder> {
public:
    struct Environment {
        Platform::FileRevealer& revealer;
        std::function<void()> beep;
        TaskQueue& mainQueue;
        // Where the walk starts: the home folder.
        std::vector<std::filesystem::path> roots;
    };

    static constexpr std::chrono::seconds timeLimit{3};
    static constexpr std::size_t revealLimit = 10;
    static constexpr std::size_t matchLimit = 10000;

    explicit FileFinder(Environment environment);
    // Stops a running walk and waits for its thread.
    ~FileFinder();
    FileFinder(const FileFinder&) = delete;
    FileFinder& operator=(const FileFinder&) = delete;

    // The roots of the program: the user's home folder.
    static std::vector<std::filesystem::path> defaultRoots();

    // Starts a search for the reference; returns at once.
    void find(const std::string& ref);
    // Ends the current search and shows what it found; nothing when no search runs.
    void finish();
    // Drops the current search without showing anything.
    void stop();

private:
    // What one walk shares with its thread.
    struct Walk {
        std::atomic<bool> stopped{false};
        Mutex lock;
        std::vector<std::string> paths GUARDED_BY(lock);
    };

    static void walk(const std::vector<std::filesystem::path>& roots, const std::string& name, Walk& walk);
    void finishIfCurrent(std::uint64_t generation);

    Environment environment_;
    std::shared_ptr<Walk> walk_;
    std::thread walker_;
    std::string ref_;
    TaskHandle timer_;
    std::uint64_t generation_ = 0;
};

} // namespace velmo
