#include "Sync/DirectoryWatcher.h"

#include "Base/Text.h"
#include "Sync/CloudFiles.h"

#include <string>
#include <vector>

namespace velmo {

struct DirectoryWatcher::State {
    std::function<void(const Changes&)> onChange;
    std::string rootPath;
    std::chrono::nanoseconds debounce{};
    TaskQueue* queue = nullptr;
    bool released = false;
    std::unique_ptr<Platform::FileEventStream> stream;
    Changes pending;
    TaskHandle work;
};

namespace {

std::filesystem::path resolved(const std::filesystem::path& root) {
    std::error_code error;
    auto real = std::filesystem::canonical(root, error);
    return error ? root : real;
}

std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

DirectoryWatcher::DirectoryWatcher(std::filesystem::path root, std::chrono::nanoseconds debounce,
                                   TaskQueue& queue, std::function<void(const Changes&)> onChange,
                                   Platform::FileEvents& events)
    : root_(resolved(root)), queue_(queue), events_(events), state_(std::make_shared<State>()) {
    state_->onChange = std::move(onChange);
    state_->rootPath = withoutTrailingSeparator(root_.string());
    state_->debounce = debounce;
    state_->queue = &queue;
}

DirectoryWatcher::~DirectoryWatcher() {
    stop();
    state_->released = true;
}

bool DirectoryWatcher::start() {
    if (state_->stream) return true;
    std::weak_ptr<State> weak = state_;
    state_->stream = events_.watch(root_, queue_, [this, weak](const Platform::FileEventBatch& batch) {
        // The stream ends before the watcher goes, so `this` is alive while the state is.
        if (auto alive = weak.lock()) receive(batch);
    });
    return state_->stream != nullptr;
}

void DirectoryWatcher::stop() {
    if (state_->work.valid()) queue_.cancel(state_->work);
    state_->stream.reset();
}

bool DirectoryWatcher::isRunning() const {
    return state_->stream != nullptr;
}

void DirectoryWatcher::receive(const Platform::FileEventBatch& batch) {
    // The owner may stop and even destroy the watcher from inside onRootLost: from here on only
    // the state is used, and a destroyed watcher hands nothing over.
    std::shared_ptr<State> state = state_;
    if (batch.rootChanged && onRootLost) {
        auto lost = onRootLost;
        lost();
        if (state->released) return;
    }
    Changes found;
    if (batch.overflow) found = {Change::settings, Change::extensions};
    for (const auto& path : batch.paths) {
        if (auto kind = classify(path, state->rootPath)) found.insert(*kind);
    }
    if (found.empty()) return;
    state->pending.insert(found.begin(), found.end());
    if (state->work.valid()) state->queue->cancel(state->work);
    std::weak_ptr<State> weak = state;
    state->work = state->queue->asyncAfter(state->debounce, [weak] {
        auto alive = weak.lock();
        if (!alive || alive->pending.empty()) return;
        Changes taken = std::move(alive->pending);
        alive->pending.clear();
        alive->work = TaskHandle{};
        if (!alive->released) alive->onChange(taken);
    });
}

std::optional<DirectoryWatcher::Change> DirectoryWatcher::classify(std::string_view path,
                                                                   std::string_view root,
                                                                   const ExistenceTest& originalExists) {
    if (!path.starts_with(root)) return std::nullopt;
    std::vector<std::string_view> pieces;
    std::string_view rest = path.substr(root.size());
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        auto piece = rest.substr(0, slash);
        if (!piece.empty()) pieces.push_back(piece);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (pieces.empty()) return std::nullopt;
    for (auto piece : pieces) {
        if (piece.starts_with(".zub-") || piece == ".DS_Store") return std::nullopt;
    }
    const auto first = pieces.front();
    if (first == "settings.json" || first == ".settings.json.icloud") return Change::settings;
    if (first == "Extensions") {
        if (pieces.size() < 2) return Change::extensions;
        auto original = CloudFiles::conflictOriginal(pieces[1]);
        if (!original || !original->ends_with(".zozuvidozi")) return Change::extensions;
        bool exists = false;
        if (originalExists) {
            exists = originalExists(*original);
        } else {
            std::error_code error;
            auto item = std::filesystem::path(std::string(root)) / "Extensions" / *original;
            exists = std::filesystem::exists(item, error);
        }
        return exists ? std::nullopt : std::optional<Change>(Change::extensions);
    }
    if (auto original = CloudFiles::conflictOriginal(first); original && *original == "settings.json") {
        CloudFiles::logConflictOnce(first);
    }
    return std::nullopt;
}

} // namespace velmo
