/*
 * Checks how a store entry, the installed packages and the install records combine into a status,
 * a warning and an update decision. The records map an installed identifier to the shortcode,
 * release and moment of its installation, and the listing date settles cases where the releases
 * differ. Most checks are pure calls on values built by two small helpers; the warning test also
 * changes the process-wide language and has to put it back.
 */
#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"
#include "Storefront/StoreStatus.h"
#include "Support/StoreTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;
using Records = StoreStatuses::Records;

// The moment the entry counts as listed. Records are dated relative to it, so the tests depend on
// the order of the two moments and not on the calendar date.
const Time::SystemTime kListed = Time::SystemTime(std::chrono::seconds(1'700'000'000));

// Uses each id for the first two package arguments and as the end of a made-up path, so "a" gets
// "/x/a" and no two ids share a path.
std::vector<ExtensionPackage> packages(std::initializer_list<std::string> ids) {
    std::vector<ExtensionPackage> result;
    for (const auto& id : ids)
        result.emplace_back(id, id, "/x/" + id);
    return result;
}

StoreEntry entryWith(std::optional<std::string> identifier, const std::string& version = "2.0") {
    auto entry = listedPackage("upper", version, "bytes");
    entry.identifier = std::move(identifier);
    return entry;
}

// Each row checks the status and the identifier together, because they have to agree: notInstalled
// goes with no identifier, and the other statuses name the installed package they were derived
// from.
TEST(StoreStatus, StatusOfAnEntry) {
    struct Case {
        std::string name;
        StoreEntry entry;
        std::vector<ExtensionPackage> installed;
        Records records;
        std::optional<Time::SystemTime> listed;
        StoreStatus status;
        std::optional<std::string> identifier;
    };
    // Dated 100 seconds before the listing on purpose: the matching release 2.0 has to win without
    // a look at the dates.
    const StoreInstallRecord same("upper", "upper@2.0", kListed - 100s);
    const StoreInstallRecord older("upper", "upper@1.0", kListed - 100s);
    const StoreInstallRecord after("upper", "upper@1.0", kListed + 1s);
    // The boundary case: a record dated exactly at the listing still means an update is available,
    // while one second later counts as installed.
    const StoreInstallRecord atListing("upper", "upper@1.0", kListed);
    // A record counts only while its key is among the installed packages, so a record for "a" says
    // nothing once just "b" is installed. In the last row "a" holds the current release from 10
    // seconds before the listing, but "b" was recorded 5 seconds before it; the later record
    // decides, giving an update for "b".
    const std::vector<Case> cases{
        {"same release, whatever the dates",
         entryWith("a"),
         packages({"a"}),
         {{"a", same}},
         kListed,
         StoreStatus::installed,
         "a"},
        {"another release, no listing date",
         entryWith("a"),
         packages({"a"}),
         {{"a", older}},
         std::nullopt,
         StoreStatus::updateAvailable,
         "a"},
        {"another release before the listing",
         entryWith("a"),
         packages({"a"}),
         {{"a", older}},
         kListed,
         StoreStatus::updateAvailable,
         "a"},
        {"installed at the listing's moment",
         entryWith("a"),
         packages({"a"}),
         {{"a", atListing}},
         kListed,
         StoreStatus::updateAvailable,
         "a"},
        {"installed after the listing",
         entryWith("a"),
         packages({"a"}),
         {{"a", after}},
         kListed,
         StoreStatus::installed,
         "a"},
        {"record of a removed extension",
         entryWith("a"),
         packages({"b"}),
         {{"a", same}},
         kListed,
         StoreStatus::notInstalled,
         std::nullopt},
        {"removed record, identifier installed",
         entryWith("b"),
         packages({"b"}),
         {{"a", same}},
         kListed,
         StoreStatus::installedManually,
         "b"},
        {"no identifier, no record",
         entryWith(std::nullopt),
         packages({"upper"}),
         {},
         kListed,
         StoreStatus::notInstalled,
         std::nullopt},
        {"the later of two records decides",
         entryWith(std::nullopt),
         packages({"a", "b"}),
         {{"a", StoreInstallRecord("upper", "upper@2.0", kListed - 10s)},
          {"b", StoreInstallRecord("upper", "upper@1.0", kListed - 5s)}},
         kListed,
         StoreStatus::updateAvailable,
         "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoreStatuses::of(c.entry, c.installed, c.records, c.listed), c.status) << c.name;
        EXPECT_EQ(StoreStatuses::installedIdentifier(c.entry, c.installed, c.records), c.identifier)
            << c.name;
    }
}

// Recording shortcode S under "B" clears two old records: "A", because it held S, and the T
// record, because its key is reused. Without the first removal, two identifiers would claim the
// same store entry.
TEST(StoreStatus, RecordKeepsOneRecordPerShortcode) {
    Records records{{"A", StoreInstallRecord("S", "S@1", kListed)},
                    {"B", StoreInstallRecord("T", "T@1", kListed)}};
    StoreStatuses::record(records, "B", "S", "S@2", kListed + 5s);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.at("B"), StoreInstallRecord("S", "S@2", kListed + 5s));
}

TEST(StoreStatus, IdentifierMismatchWarning) {
    // The localizer is shared by the whole process, so the earlier choice is kept and put back at
    // the end. The checks between use EXPECT and not ASSERT, so a mismatch does not return before
    // the choice is restored.
    const auto previous = Localizer::shared().choice();
    Localizer::shared().setChoice(AppLanguage::en);
    // When the entry names no identifier, the key of the record for its shortcode takes that
    // place, which is how "com.old" gets into the second message. With neither a listed identifier
    // nor a record there is nothing to compare and no warning.
    const Records records{{"com.old", StoreInstallRecord("upper", "upper@1.0", kListed)}};
    EXPECT_EQ(StoreStatuses::identifierMismatch("com.x", entryWith(std::nullopt), {}), std::nullopt);
    EXPECT_EQ(StoreStatuses::identifierMismatch("com.x", entryWith("com.x"), records), std::nullopt);
    EXPECT_EQ(StoreStatuses::identifierMismatch("com.x", entryWith("com.y"), records),
              "The store lists this extension as “com.y”, but the package says “com.x”.");
    EXPECT_EQ(StoreStatuses::identifierMismatch("com.x", entryWith(std::nullopt), records),
              "The store lists this extension as “com.old”, but the package says “com.x”.");
    Localizer::shared().setChoice(previous);
}

TEST(StoreStatus, UpdateDecisionOnAFreshCatalogue) {
    using Kind = StoreStatuses::UpdateDecision::Kind;
    const auto listed = entryWith("a");
    const StoreIndex fresh{kListed, {listed}};
    // Matches the listed 2.0 and so needs no update; the record below differs only in its release.
    const Records current{{"a", StoreInstallRecord("upper", "upper@2.0", kListed - 10s)}};
    const Records older{{"a", StoreInstallRecord("upper", "upper@1.0", kListed - 10s)}};
    struct Case {
        std::string name;
        StoreLoad load;
        std::vector<ExtensionPackage> installed;
        Records records;
        StoreStatuses::UpdateDecision decision;
    };
    // A load error outranks the index that comes with it: the first row has a usable index and an
    // older installation, yet reports a failed refresh. A package without a record has no known
    // release, so it proceeds to the listed entry just as an older one does. Only the proceed rows
    // carry an entry.
    const std::vector<Case> cases{
        {"cached copy with an error",
         {fresh, StoreError::network("x")},
         packages({"a"}),
         older,
         {Kind::refreshFailed, {}}},
        {"no index", {std::nullopt, std::nullopt}, packages({"a"}), older, {Kind::refreshFailed, {}}},
        {"no longer listed",
         {StoreIndex{kListed, {}}, std::nullopt},
         packages({"a"}),
         older,
         {Kind::missing, {}}},
        {"listed version installed", {fresh, std::nullopt}, packages({"a"}), current, {Kind::upToDate, {}}},
        {"older version installed", {fresh, std::nullopt}, packages({"a"}), older, {Kind::proceed, listed}},
        {"installed by hand", {fresh, std::nullopt}, packages({"a"}), {}, {Kind::proceed, listed}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoreStatuses::decideUpdate("upper", c.load, c.installed, c.records), c.decision) << c.name;
}

} // namespace

} // namespace velmo
