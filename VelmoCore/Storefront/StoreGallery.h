#pragma once

// The store page's gallery filters with their counts, the rule for what a batch may install, one
// batch install run with the figures the page shows, and the result of handing one package to
// the installer. Plain values and pure functions: safe from any thread (the model changes its
// batch on the main thread only).

#include "Store/StoreEntry.h"
#include "Storefront/StoreStatus.h"

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

enum class StoreFilter { all, durador, contrib, installed, updates };

std::string_view rawValue(StoreFilter filter);
std::optional<StoreFilter> storeFilterFromRaw(std::string_view raw);

// What became of handing one downloaded package to the installer.
struct StoreInstallResult {
    enum class Kind { failed, installed, cancelled };
    Kind kind = Kind::cancelled;
    std::string message; // for `failed`

    static StoreInstallResult failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static StoreInstallResult installed() { return {Kind::installed, {}}; }
    static StoreInstallResult cancelled() { return {Kind::cancelled, {}}; }
    friend bool operator==(const StoreInstallResult&, const StoreInstallResult&) = default;
};

namespace StoreGallery {

inline constexpr std::array<StoreFilter, 5> allFilters{StoreFilter::all, StoreFilter::durador,
                                                       StoreFilter::contrib, StoreFilter::installed,
                                                       StoreFilter::updates};
using StatusOf = std::function<StoreStatus(const StoreEntry&)>;

// The category, lower-cased, is "durador contrib".
bool isContrib(const StoreEntry& entry);
bool isInstalled(StoreStatus status);  // anything but notInstalled
bool isSelectable(StoreStatus status); // notInstalled or updateAvailable
bool matches(const StoreEntry& entry, StoreFilter filter, StoreStatus status);
// The kept entries in order; `all` gives the list as it is without asking for statuses.
std::vector<StoreEntry> filter(const std::vector<StoreEntry>& entries, StoreFilter filter,
                               const StatusOf& status);
// Every filter with the number of entries it keeps (0 included).
std::map<StoreFilter, int> counts(const std::vector<StoreEntry>& entries, const StatusOf& status);

} // namespace StoreGallery

// One batch install run: done when every entry has a result, stopped when the user cancelled, or
// aborted by the program with a reason.
class StoreBatch {
public:
    struct Outcome {
        enum class Kind { skipped, failed, installed };
        Kind kind = Kind::skipped;
        std::string text; // the reason or message; empty for a cancelled install

        static Outcome skipped(std::string reason) { return {Kind::skipped, std::move(reason)}; }
        static Outcome failed(std::string message) { return {Kind::failed, std::move(message)}; }
        static Outcome installed() { return {Kind::installed, {}}; }
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };
    struct Result {
        std::string shortcode;
        std::string name; // the entry's own name
        Outcome outcome;
        friend bool operator==(const Result&, const Result&) = default;
    };

    explicit StoreBatch(std::vector<StoreEntry> queue) : queue_(std::move(queue)) {}

    const std::vector<StoreEntry>& queue() const { return queue_; }
    const std::vector<Result>& results() const { return results_; }
    bool cancelRequested() const { return cancelRequested_; }
    const std::optional<std::string>& abortReason() const { return abortReason_; }

    std::size_t total() const { return queue_.size(); }
    std::size_t processed() const { return results_.size(); }
    std::size_t remaining() const { return total() - processed(); }
    // 1-based number of the entry being worked on; never past `total`.
    std::size_t position() const;
    bool isFinished() const;
    // The next entry to install; nothing once finished.
    const StoreEntry* current() const;
    std::size_t succeeded() const;
    std::size_t skipped() const;
    std::vector<Result> failures() const;

    // Records the outcome of the entry at `processed` (also after a cancel); nothing once every
    // entry has one.
    void record(Outcome outcome);
    void cancel() { cancelRequested_ = true; }
    // Stops a running run; a finished one keeps its state (so the first reason stays).
    void abort(std::string reason);

    friend bool operator==(const StoreBatch&, const StoreBatch&) = default;

private:
    std::vector<StoreEntry> queue_;
    std::vector<Result> results_;
    bool cancelRequested_ = false;
    std::optional<std::string> abortReason_;
};

} // namespace velmo
