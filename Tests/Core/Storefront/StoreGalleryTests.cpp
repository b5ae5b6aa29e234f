/*
 * Checks the catalogue's filter rules and the bookkeeping of an install batch as plain values,
 * without a model, a network or a disk. The filter tests hand in each status themselves, directly
 * or through a callback, so no install records are needed. The batch tests drive a run by hand in
 * the order a caller follows: read current(), record one outcome for it, and repeat until
 * current() is null. They then stop a run early, or call it again after its end, to show which
 * calls still count.
 */
#include "Storefront/StoreGallery.h"
#include "Support/StoreTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// Both optional fields default to nullopt, so a bare entry("d") falls under neither of the two
// filters that look at origin and category.
StoreEntry entry(const std::string& shortcode, std::optional<std::string> origin = std::nullopt,
                 std::optional<std::string> category = std::nullopt) {
    auto made = listedPackage(shortcode, "1.0", "bytes");
    made.origin = std::move(origin);
    made.category = std::move(category);
    return made;
}

TEST(StoreGallery, FiltersFromRawValues) {
    EXPECT_EQ(storeFilterFromRaw("updates"), StoreFilter::updates);
    // Raw values match exactly, capitals included, and unknown text gives nullopt instead of
    // falling back to a default filter.
    EXPECT_EQ(storeFilterFromRaw("Updates"), std::nullopt);
    EXPECT_EQ(storeFilterFromRaw(""), std::nullopt);
    std::vector<std::string_view> raws;
    for (const auto filter : StoreGallery::allFilters)
        raws.push_back(rawValue(filter));
    EXPECT_EQ(raws, (std::vector<std::string_view>{"all", "durador", "contrib", "installed", "updates"}));
}

TEST(StoreGallery, FilterRules) {
    struct Case {
        std::string name;
        StoreEntry entry;
        StoreStatus status;
        // Listed in the order of allFilters, because the loop below collects the passing filters
        // in that order and vectors compare position by position.
        std::vector<StoreFilter> passes;
        bool selectable;
    };
    using F = StoreFilter;
    // The contributed entry shows that durador and contrib exclude each other: its origin alone
    // would put it under durador, but the category moves it to contrib, whatever the capitals. An
    // available update counts as installed and can still be ticked.
    const std::vector<Case> cases{
        {"collection entry", entry("a", "durador"), StoreStatus::notInstalled, {F::all, F::durador}, true},
        {"contributed, any capitals",
         entry("b", "DurAdor", "DurAdor CONTRIB"),
         StoreStatus::notInstalled,
         {F::all, F::contrib},
         true},
        {"no origin", entry("c", std::nullopt, "Text"), StoreStatus::notInstalled, {F::all}, true},
        {"installed by hand", entry("d"), StoreStatus::installedManually, {F::all, F::installed}, false},
        {"update",
         entry("e", "durador"),
         StoreStatus::updateAvailable,
         {F::all, F::durador, F::installed, F::updates},
         true},
        {"up to date", entry("f"), StoreStatus::installed, {F::all, F::installed}, false},
    };
    for (const auto& c : cases) {
        std::vector<StoreFilter> passes;
        for (const auto filter : StoreGallery::allFilters)
            if (StoreGallery::matches(c.entry, filter, c.status)) passes.push_back(filter);
        EXPECT_EQ(passes, c.passes) << c.name;
        EXPECT_EQ(StoreGallery::isSelectable(c.status), c.selectable) << c.name;
    }
}

TEST(StoreGallery, CountsAndFiltering) {
    // Counts how often the code under test asks for a status, which shows when the lookup is
    // skipped.
    int asked = 0;
    const auto status = [&](const StoreEntry& e) {
        ++asked;
        return e.shortcode == "b" ? StoreStatus::updateAvailable : StoreStatus::notInstalled;
    };
    // Every filter has a key even at zero, so a reader of the counts can look one up without
    // checking that it exists.
    const std::map<StoreFilter, int> zero{{StoreFilter::all, 0},
                                          {StoreFilter::durador, 0},
                                          {StoreFilter::contrib, 0},
                                          {StoreFilter::installed, 0},
                                          {StoreFilter::updates, 0}};
    EXPECT_EQ(StoreGallery::counts({}, status), zero);
    auto one = zero;
    one[StoreFilter::all] = one[StoreFilter::durador] = 1;
    EXPECT_EQ(StoreGallery::counts({entry("a", "durador")}, status), one);

    const std::vector<StoreEntry> list{entry("a"), entry("b")};
    // Reset because counts() above uses the same callback.
    asked = 0;
    EXPECT_EQ(StoreGallery::filter(list, StoreFilter::all, status), list);
    // The all filter passes entries without asking for a status; the updates filter below asks
    // once per entry, hence 2.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(StoreGallery::filter(list, StoreFilter::updates, status), std::vector{list[1]});
    EXPECT_EQ(asked, 2);
}

TEST(StoreBatch, FiguresThroughARun) {
    StoreBatch run({entry("a"), entry("b"), entry("c")});
    std::vector<std::size_t> positions, remaining;
    while (run.current()) {
        positions.push_back(run.position());
        remaining.push_back(run.remaining());
        // The argument is evaluated before record() moves on, so current() here is still the entry
        // whose outcome is being stored.
        run.record(run.current()->shortcode == "b" ? StoreBatch::Outcome::failed("no")
                                                   : StoreBatch::Outcome::installed());
    }
    positions.push_back(run.position());
    remaining.push_back(run.remaining());
    // The position counts from 1 and stops at the size: 1, 2, 3 during the run and 3 again after
    // it, while remaining goes on down to 0.
    EXPECT_EQ(positions, (std::vector<std::size_t>{1, 2, 3, 3}));
    EXPECT_EQ(remaining, (std::vector<std::size_t>{3, 2, 1, 0}));
    EXPECT_TRUE(run.isFinished());
    EXPECT_EQ(run.succeeded(), 2u);
    ASSERT_EQ(run.failures().size(), 1u);
    EXPECT_EQ(run.failures().front(), (StoreBatch::Result{"b", "b", StoreBatch::Outcome::failed("no")}));
    // Past the end nothing changes; a finished run keeps no reason.
    run.record(StoreBatch::Outcome::installed());
    run.abort("late");
    EXPECT_EQ(run.processed(), 3u);
    EXPECT_EQ(run.abortReason(), std::nullopt);

    StoreBatch single({entry("a")});
    EXPECT_EQ(single.position(), 1u);
    single.record(StoreBatch::Outcome::installed());
    EXPECT_EQ(single.position(), 1u);
    // An empty batch is finished from the start, so the loop over current() would not run at all.
    EXPECT_TRUE(StoreBatch({}).isFinished());
}

TEST(StoreBatch, CancelAndAbort) {
    StoreBatch cancelled({entry("a"), entry("b")});
    cancelled.cancel();
    // Cancelling hides the next entry at once, although nothing has been processed yet.
    EXPECT_EQ(cancelled.current(), nullptr);
    EXPECT_TRUE(cancelled.isFinished());
    // The install under way when the user stopped is still recorded.
    cancelled.record(StoreBatch::Outcome::skipped("x"));
    EXPECT_EQ(cancelled.processed(), 1u);
    EXPECT_EQ(cancelled.skipped(), 1u);
    // A cancelled run takes no abort reason afterwards, just like a completed one.
    cancelled.abort("blocked");
    EXPECT_EQ(cancelled.abortReason(), std::nullopt);

    StoreBatch aborted({entry("a"), entry("b")});
    aborted.abort("first");
    aborted.abort("second");
    // The first reason is kept; a later abort does not overwrite it.
    EXPECT_EQ(aborted.abortReason(), "first");
    EXPECT_EQ(aborted.current(), nullptr);
}

} // namespace

} // namespace velmo
