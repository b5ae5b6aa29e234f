/*
 * Decides which store entries each gallery filter keeps, counts them, and does the bookkeeping of
 * a batch install. Listing and counting share one matching rule, so a filter's count equals the
 * length of its list for the same entries and statuses. A batch leaves its queue as it is and
 * appends results in queue order; the number of results is the index of the next entry, so no
 * separate cursor can drift. A cancel or an abort ends the run without filling in the missing
 * results.
 */
#include "Storefront/StoreGallery.h"

#include "Base/Text.h"

#include <algorithm>

namespace velmo {

namespace {

// Indexed by the enum's numeric value, so the order must follow StoreFilter's declaration: contrib
// is 2 and reads "contrib".
constexpr std::array<std::string_view, 5> kRawValues{"all", "durador", "contrib", "installed", "updates"};

} // namespace

std::string_view rawValue(StoreFilter filter) {
    return kRawValues[static_cast<std::size_t>(filter)];
}

// The comparison is exact, so "Updates" gives nullopt.
std::optional<StoreFilter> storeFilterFromRaw(std::string_view raw) {
    for (const auto filter : StoreGallery::allFilters)
        if (rawValue(filter) == raw) return filter;
    return std::nullopt;
}

namespace StoreGallery {

bool isContrib(const StoreEntry& entry) {
    return entry.category && Text::lowercased(*entry.category) == "durador contrib";
}

bool isInstalled(StoreStatus status) {
    return status != StoreStatus::notInstalled;
}

bool isSelectable(StoreStatus status) {
    return status == StoreStatus::notInstalled || status == StoreStatus::updateAvailable;
}

bool matches(const StoreEntry& entry, StoreFilter filter, StoreStatus status) {
    switch (filter) {
    case StoreFilter::all:
        return true;
    case StoreFilter::durador:
        // Contrib entries are taken out here, so no entry is kept by both this filter and
        // `contrib`.
        return entry.isDurAdor() && !isContrib(entry);
    case StoreFilter::contrib:
        return isContrib(entry);
    case StoreFilter::installed:
        return isInstalled(status);
    case StoreFilter::updates:
        return status == StoreStatus::updateAvailable;
    }
    return false;
}

std::vector<StoreEntry> filter(const std::vector<StoreEntry>& entries, StoreFilter filter,
                               const StatusOf& status) {
    if (filter == StoreFilter::all) return entries;
    std::vector<StoreEntry> kept;
    for (const auto& entry : entries)
        if (matches(entry, filter, status(entry))) kept.push_back(entry);
    return kept;
}

std::map<StoreFilter, int> counts(const std::vector<StoreEntry>& entries, const StatusOf& status) {
    std::map<StoreFilter, int> result;
    for (const auto filter : allFilters)
        result[filter] = 0;
    for (const auto& entry : entries) {
        // Asked once per entry, not once per filter. One entry can raise several counts: a contrib
        // entry with an update counts under all, contrib, installed and updates.
        const auto entryStatus = status(entry);
        for (const auto filter : allFilters)
            if (matches(entry, filter, entryStatus)) ++result[filter];
    }
    return result;
}

} // namespace StoreGallery

std::size_t StoreBatch::position() const {
    // With three entries and one result this gives 2; with three results the cap holds it at 3. An
    // empty queue gives 1.
    if (total() < 2) return 1;
    return std::min(total(), processed() + 1);
}

bool StoreBatch::isFinished() const {
    return processed() >= total() || cancelRequested_ || abortReason_.has_value();
}

const StoreEntry* StoreBatch::current() const {
    // Points into this batch's own queue, so it dies with the batch or its replacement.
    return isFinished() ? nullptr : &queue_[processed()];
}

std::size_t StoreBatch::succeeded() const {
    return static_cast<std::size_t>(std::count_if(results_.begin(), results_.end(), [](const Result& result) {
        return result.outcome.kind == Outcome::Kind::installed;
    }));
}

std::size_t StoreBatch::skipped() const {
    return static_cast<std::size_t>(std::count_if(results_.begin(), results_.end(), [](const Result& result) {
        return result.outcome.kind == Outcome::Kind::skipped;
    }));
}

std::vector<StoreBatch::Result> StoreBatch::failures() const {
    std::vector<Result> failed;
    std::copy_if(results_.begin(), results_.end(), std::back_inserter(failed),
                 [](const Result& result) { return result.outcome.kind == Outcome::Kind::failed; });
    return failed;
}

void StoreBatch::record(Outcome outcome) {
    // Keeps the results from outnumbering the queue; otherwise the unsigned subtraction in
    // `remaining` would wrap.
    if (processed() >= total()) return;
    const auto& entry = queue_[processed()];
    results_.push_back({entry.shortcode, entry.name, std::move(outcome)});
}

void StoreBatch::abort(std::string reason) {
    if (isFinished()) return;
    abortReason_ = std::move(reason);
}

} // namespace velmo
