/*
 * Runs a name search on a separate thread and brings its result back to the main queue. Starting a
 * search creates a fresh shared record, a timer and the walking thread; the timer and the end of
 * the walk both lead to the same finishing step, and whichever comes first ends the search. A
 * generation number and the presence of the shared record make the later one do nothing. The
 * thread is joined before its results are taken or another search begins.
 */
#include "Actions/FindFile.h"

#include "Base/Environment.h"
#include "Base/Text.h"
#include "Extension/FileRefMatch.h"

#include <deque>

namespace velmo {

namespace {

// Case-insensitive and canonical, as the reference may differ from the name in either.
std::string foldedName(std::string_view name) {
    // ASCII has no composed and decomposed spellings, so lowering the case is enough. Other names
    // are also composed, so that an accented letter matches whether stored as one code point or
    // two.
    if (Text::isASCII(name)) return Text::asciiLowercased(name);
    return Text::nfc(Text::lowercased(name));
}

} // namespace

FileFinder::FileFinder(Environment environment) : environment_(std::move(environment)) {}

FileFinder::~FileFinder() {
    // The thread must be joined here: destroying a std::thread that is still joinable ends the
    // program.
    stop();
}

std::vector<std::filesystem::path> FileFinder::defaultRoots() {
    return {velmo::Environment::homeFolder()};
}

// Goes breadth first through two queues, taking a hidden folder only when no other is waiting.
// With `Docs` and `.config` in a root, all of `Docs` comes before `.config`; an ordinary folder
// found inside `.config` then goes ahead of any other hidden one.
void FileFinder::walk(const std::vector<std::filesystem::path>& roots, const std::string& name, Walk& walk) {
    const std::string wanted = foldedName(name);
    std::deque<std::filesystem::path> folders(roots.begin(), roots.end());
    std::deque<std::filesystem::path> hiddenFolders;
    std::size_t found = 0;
    while (!walk.stopped.load() && found < matchLimit && (!folders.empty() || !hiddenFolders.empty())) {
        auto& queue = folders.empty() ? hiddenFolders : folders;
        auto folder = std::move(queue.front());
        queue.pop_front();
        std::error_code error;
        // A folder that cannot be opened sets `error` and is passed over; an error while advancing
        // ends that folder only.
        std::filesystem::directory_iterator entries(folder, error);
        for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
            // Asked at every entry, so that the main thread's join is not held up by a folder with
            // many entries.
            if (walk.stopped.load()) return;
            const auto& path = entries->path();
            const std::string entryName = path.filename().string();
            if (foldedName(entryName) == wanted) {
                MutexLock held(walk.lock);
                walk.paths.push_back(path.string());
                if (++found >= matchLimit) return;
            }
            std::error_code typeError;
            // is_directory follows links, so links are ruled out separately; one pointing to a
            // parent folder could otherwise keep the walk going round.
            if (entries->is_directory(typeError) && !entries->is_symlink(typeError))
                (entryName.starts_with(".") ? hiddenFolders : folders).push_back(path);
        }
    }
}

void FileFinder::find(const std::string& ref) {
    // Needed before the thread below is assigned, as assigning over a joinable std::thread ends
    // the program.
    stop();
    ref_ = ref;
    const auto generation = ++generation_;
    walk_ = std::make_shared<Walk>();
    // Held weakly so that a waiting timer does not keep the finder alive.
    std::weak_ptr<FileFinder> weak = weak_from_this();
    timer_ = environment_.mainQueue.asyncAfter(timeLimit, [weak, generation] {
        if (auto self = weak.lock()) self->finishIfCurrent(generation);
    });
    walker_ = std::thread([walk = walk_, roots = environment_.roots, name = FileRefMatch::fileName(ref),
                           &queue = environment_.mainQueue, weak, generation] {
        FileFinder::walk(roots, name, *walk);
        // Whoever set the flag is already ending or dropping the search.
        if (walk->stopped.load()) return;
        // Handed to the main queue because finishing joins this very thread, which cannot join
        // itself.
        queue.async([weak, generation] {
            if (auto self = weak.lock()) self->finishIfCurrent(generation);
        });
    });
}

void FileFinder::finishIfCurrent(std::uint64_t generation) {
    // After a second find the number is 2, so a late step carrying 1 is ignored.
    if (generation == generation_) finish();
}

void FileFinder::finish() {
    if (!walk_) return;
    // Keeps the record alive past stop(), which resets the member.
    auto walk = walk_;
    walk->stopped = true;
    // After the join the walk adds no more paths, so the list taken below is final.
    if (walker_.joinable()) walker_.join();
    std::vector<std::string> paths;
    {
        MutexLock held(walk->lock);
        paths = std::move(walk->paths);
    }
    const std::string ref = ref_;
    // Clears the timer and record before anything is shown, so the other finishing step finds no
    // search.
    stop();
    auto best = FileRefMatch::best(paths, ref, revealLimit);
    if (best.empty()) {
        if (environment_.beep) environment_.beep();
    } else {
        environment_.revealer.reveal(best);
    }
}

void FileFinder::stop() {
    if (timer_.valid()) environment_.mainQueue.cancel(timer_);
    timer_ = {};
    // The flag goes up before the join; otherwise the join would wait for the whole walk.
    if (walk_) walk_->stopped = true;
    if (walker_.joinable()) walker_.join();
    walk_.reset();
}

} // namespace velmo
